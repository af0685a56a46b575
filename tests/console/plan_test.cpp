// The console end to end: the real window driven headless against the
// real application server on loopback, over a real SQLite file.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <memory>
#include <set>
#include <string>

#include "GuiTestMain.h"
#include "ScratchDir.h"
#include "Unit5.h"
#include "app_server/admin/DemoSeed.h"
#include "app_server/storage/Database.h"
#include "datapacket/Packet.h"
#include "tests/support/ServerFixture.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Ticks that advance by a fixed step per reading, from a chosen start.
class SteppingTicks : public TickSource {
 public:
  // The first reading is start, and each later reading adds step, wrapping modulo 2^32 as unsigned
  // arithmetic does.
  SteppingTicks(uint32_t start, uint32_t step) : next_(start), step_(step) {}
  uint32_t TickCount() override {
    const uint32_t now = next_;
    next_ += step_;
    return now;
  }

 private:
  uint32_t next_;
  uint32_t step_;
};

// Returns whatever letter was last stored, so a test can change the window's next draw by
// assigning letter.
class FixedLetter : public LetterSource {
 public:
  explicit FixedLetter(char letter) : letter(letter) {}
  char DrawLetter() override { return letter; }
  char letter;
};

// The number of demo clients seeded, which is also the row count the GetAll plan is expected to
// show.
constexpr int kClients = 300;

class PlanTest : public ::testing::Test {
 protected:
  // One server and one seeded database are shared by every test of the suite, and seeding happens
  // once, through a storage lease, before the first test.
  static void SetUpTestSuite() {
    server_ = std::make_unique<tarnwick::testing::ServerFixture>();
    auto lease = server_->GetStorage().Acquire();
    tarnwick::server::SeedDemo(lease.Db(), {.clients = kClients, .shops = 3});
  }
  static void TearDownTestSuite() { server_.reset(); }

  void SetUp() override {
    // A test may leave the shared server stopped, so each test starts it again when needed; the
    // reporter is cleared so that each test sees only its own reports.
    if (!server_->Running()) server_->Start();
    Reporter().messages.clear();
  }

  // Builds the window with the shared letter source and, when one is given, a replacement tick
  // source, then fills the four connection fields from the fixture; nothing connects until a test
  // clicks BitBtn3.
  std::unique_ptr<TForm5> Start(std::shared_ptr<TickSource> ticks = nullptr) {
    ConsoleEnvironment environment;
    if (ticks) environment.ticks = std::move(ticks);
    environment.letters = letter_;
    auto form = std::make_unique<TForm5>(std::move(environment));
    form->LabeledEdit1->setText(QString::fromStdString(server_->Host()));
    form->LabeledEdit2->setText(QString::fromStdString(server_->PortText()));
    form->LabeledEdit3->setText(QString::fromStdString(server_->User()));
    form->LabeledEdit4->setText(QString::fromStdString(server_->Password()));
    return form;
  }

  // The log's lines without their date and time.
  static QStringList Messages(const TForm5& form) {
    QStringList messages;
    for (const QString& line : form.mmoLog->toPlainText().split('\n', Qt::SkipEmptyParts)) {
      messages << line.section(' ', -1);  // the time stamp holds blanks; messages here hold none
    }
    return messages;
  }

  // Counts the matching clients straight from the database, giving the row count the letter plan
  // should show for letter.
  static int ClientsWhoseLettersStartWith(char letter) {
    auto lease = server_->GetStorage().Acquire();
    auto stmt = lease.Db().Prepare("SELECT count(*) FROM Clients WHERE substr(NameABC, 1, 1) = ?");
    stmt.BindAll(std::string(1, letter));
    stmt.Step();
    return static_cast<int>(stmt.Int64(0));
  }

  ScratchDir scratch_;
  // Shared with the window, so assigning letter_->letter takes effect at the window's next draw.
  std::shared_ptr<FixedLetter> letter_ = std::make_shared<FixedLetter>('W');
  static std::unique_ptr<tarnwick::testing::ServerFixture> server_;
};

std::unique_ptr<tarnwick::testing::ServerFixture> PlanTest::server_;

TEST_F(PlanTest, ConnectAndDisconnectFollowTheStateTable) {
  const auto form = Start();
  form->BitBtn4Click();  // closed: nothing to close
  form->BitBtn3Click();  // closed -> open
  ASSERT_TRUE(form->SQLConnection1.Connected());
  const uint64_t first_session = form->SQLConnection1.SessionHandle();
  form->BitBtn3Click();  // open -> open on a new session, one line only
  EXPECT_TRUE(form->SQLConnection1.Connected());
  EXPECT_NE(form->SQLConnection1.SessionHandle(), first_session);
  EXPECT_EQ(form->SQLConnection1.Params().Count(), 10u);  // entries replaced, not duplicated
  form->BitBtn4Click();                                   // open -> closed
  EXPECT_FALSE(form->SQLConnection1.Connected());
  // Four lines: the close while already closed still logs, each of the two connects logs exactly
  // one line, and the final close logs again.
  EXPECT_THAT(Messages(*form), ElementsAre("断开", "连接成功", "连接成功", "断开"));
}

TEST_F(PlanTest, FailedConnectsLogTheMessageRightAfterThePrefixAndLeaveTheConsoleClosed) {
  const auto form = Start();
  form->BitBtn3Click();
  ASSERT_TRUE(form->SQLConnection1.Connected());

  form->LabeledEdit4->setText("wrong password");
  form->BitBtn3Click();  // open, fails: the old connection is not restored
  EXPECT_FALSE(form->SQLConnection1.Connected());
  form->LabeledEdit4->setText(QString::fromStdString(server_->Password()));
  form->LabeledEdit2->setText("abc");
  form->BitBtn3Click();
  EXPECT_FALSE(form->SQLConnection1.Connected());
  form->BitBtn4Click();

  const QStringList lines = form->mmoLog->toPlainText().split('\n');
  // Four lines: the first connect, the two failed connects and the close.
  ASSERT_EQ(lines.size(), 4);
  // The fixed prefix is four characters long, so index 4 of this slice is the first character of
  // the server's own message.
  const QString refused = lines[1].mid(lines[1].indexOf("连接失败"));
  EXPECT_THAT(refused.toStdString(), StartsWith("连接失败"));
  EXPECT_NE(refused.at(4), ' ');  // no separator before the server's text
  EXPECT_THAT(lines[2].toStdString(), HasSubstr("连接失败'abc' is not a valid integer value"));
  EXPECT_THAT(lines[3].toStdString(), ::testing::EndsWith(" 断开"));
}

TEST_F(PlanTest, AnEmptyFieldRemovesItsEntryAndALaterValueIsAppendedAtTheEnd) {
  const auto form = Start();
  form->LabeledEdit3->setText("");
  form->BitBtn3Click();  // no user name: refused by the server
  EXPECT_FALSE(form->SQLConnection1.Connected());
  // An empty field removes the User_Name entry from Params entirely instead of keeping it with an
  // empty value.
  EXPECT_EQ(form->SQLConnection1.Params().IndexOfName("User_Name"), -1);
  form->LabeledEdit3->setText(QString::fromStdString(server_->User()));
  form->BitBtn3Click();
  EXPECT_TRUE(form->SQLConnection1.Connected());
  const TStringList& params = form->SQLConnection1.Params();
  // Once re-added, User_Name sits last, after Password at index 8, and the count is back to 10.
  ASSERT_EQ(params.Count(), 10u);
  EXPECT_EQ(params.Name(8), "Password");
  EXPECT_EQ(params.Name(9), "User_Name");
}

TEST_F(PlanTest, EachPlanCallsItsMethodShowsItsRowsAndLogsOneTimeLine) {
  const auto form = Start();
  // Fatal mode aborts the test on any model consistency violation while each run resets the model.
  QAbstractItemModelTester tester(&form->dsMain,
                                  QAbstractItemModelTester::FailureReportingMode::Fatal);
  form->BitBtn3Click();

  form->RadioGroup1->SetItemIndex(0);  // GetAll
  form->BitBtn5Click();
  EXPECT_EQ(form->dsMain.rowCount(), kClients);

  form->RadioGroup1->SetItemIndex(1);  // GetByNamePhoneMoveTelNameABC with the drawn letter
  form->BitBtn5Click();
  EXPECT_EQ(form->dsMain.rowCount(), ClientsWhoseLettersStartWith('W'));
  const int letters_column = form->cdsMain.FieldIndex("NameABC");
  ASSERT_GE(letters_column, 0);
  for (int row = 0; row < form->dsMain.rowCount(); ++row) {
    EXPECT_TRUE(form->dsMain.index(row, letters_column).data().toString().startsWith('W'));
  }

  // Index -1 is checked against the letter query, so an unselected plan behaves like the letter
  // plan; the letter is switched to 'Z' so that this run is checked against a new draw and not the
  // earlier 'W'.
  form->RadioGroup1->SetItemIndex(-1);  // no plan selected: the fast plan
  letter_->letter = 'Z';
  form->BitBtn5Click();
  EXPECT_EQ(form->dsMain.rowCount(), ClientsWhoseLettersStartWith('Z'));

  const QStringList messages = Messages(*form);
  // One connect line plus one time line for each of the three runs.
  ASSERT_EQ(messages.size(), 4);
  EXPECT_EQ(messages[0], "连接成功");
  for (int i = 1; i < 4; ++i)
    EXPECT_TRUE(QRegularExpression("^方案耗时\\d+ms$").match(messages[i]).hasMatch());
}

TEST_F(PlanTest, AFailedRunIsLoggedAndALaterSuccessfulRunShowsRowsAgain) {
  const auto form = Start();
  form->RadioGroup1->SetItemIndex(0);
  form->BitBtn3Click();
  // The console still believes it is connected, so the next Process fails. The failure logs the
  // exception line followed by a time line, and nothing reaches the error handler.
  server_->Stop();
  EXPECT_FALSE(form->Process());
  EXPECT_EQ(form->dsMain.rowCount(), 0);  // left closed, shown empty
  server_->Start();
  form->BitBtn3Click();
  EXPECT_TRUE(form->Process());
  EXPECT_EQ(form->dsMain.rowCount(), kClients);
  const QStringList messages = Messages(*form);
  // In order: connect, exception, time, connect, time.
  ASSERT_EQ(messages.size(), 5);
  EXPECT_EQ(messages[1], "----发生异常,暂停测试----");
  EXPECT_TRUE(messages[2].startsWith("方案耗时"));
  EXPECT_EQ(messages[3], "连接成功");
  EXPECT_TRUE(messages[4].startsWith("方案耗时"));
  EXPECT_TRUE(Reporter().messages.empty());
}

TEST_F(PlanTest, ElapsedTimeSurvivesAWrapOfTheTickCounter) {
  // Readings: 0xFFFFFFF0 at the start, 0x10 at the end: 32 ms.
  const auto form = Start(std::make_shared<SteppingTicks>(0xFFFFFFF0u, 0x20u));
  form->BitBtn3Click();
  EXPECT_TRUE(form->Process());
  EXPECT_EQ(Messages(*form).last(), "方案耗时32ms");
}

TEST_F(PlanTest, StartBeforeConnectStopsAfterOneInterval) {
  const auto form = Start();
  form->SpinEdit1->setValue(10);
  form->BitBtn1Click();
  EXPECT_TRUE(form->Timer1.Enabled());
  // Without a connection the first tick's run throws. The wait polls for up to 5 seconds for
  // exactly one report, after which the timer is found off, so that failure disarms it.
  QTRY_COMPARE_WITH_TIMEOUT(Reporter().messages.size(), size_t{1}, 5000);
  EXPECT_EQ(Reporter().messages[0],
            "Connection cannot be nil.  Make sure the connection has been opened.");
  EXPECT_FALSE(form->Timer1.Enabled());
  EXPECT_THAT(Messages(*form), ElementsAre("开始方案"));
}

TEST_F(PlanTest, ATimedLoopRunsUntilARunFails) {
  const auto form = Start();
  form->BitBtn3Click();
  form->SpinEdit1->setValue(1);
  int runs = 0;
  QObject::connect(&form->Timer1, &PlanTimer::Tick, [&] {
    // Runs after the tick's run; so the third run finds the server gone.
    if (++runs == 2) server_->Stop();
  });
  form->BitBtn1Click();
  // The loop ends only when the timer disarms itself; the 10-second bound keeps a run that never
  // fails from hanging the suite.
  QTRY_VERIFY_WITH_TIMEOUT(!form->Timer1.Enabled(), 10000);
  EXPECT_EQ(runs, 3);
  const QStringList messages = Messages(*form);
  // In order: connect, start, two time lines, then the failed third run's exception line and its
  // time line.
  ASSERT_EQ(messages.size(), 6);
  EXPECT_EQ(messages[1], "开始方案");
  EXPECT_TRUE(messages[2].startsWith("方案耗时"));
  EXPECT_TRUE(messages[3].startsWith("方案耗时"));
  EXPECT_EQ(messages[4], "----发生异常,暂停测试----");
  EXPECT_TRUE(messages[5].startsWith("方案耗时"));
}

TEST_F(PlanTest, StopWhenNotArmedStillLogs) {
  const auto form = Start();
  // Stop with no timer running changes nothing but still writes its line.
  form->BitBtn2Click();
  EXPECT_FALSE(form->Timer1.Enabled());
  EXPECT_THAT(Messages(*form), ElementsAre("方案停止"));
}

TEST_F(PlanTest, ClicksHandledInsideARunActInTheMiddleOfIt) {
  const auto form = Start();
  form->BitBtn3Click();
  // The long interval keeps the real timer from ticking during the test, so every run below is
  // driven by direct calls.
  form->SpinEdit1->setValue(100000);
  form->BitBtn1Click();

  // "Stop" during a timed run disarms, but the successful run re-arms.
  QTimer::singleShot(0, form.get(), [&] { form->BitBtn2Click(); });
  form->Timer1Timer();
  EXPECT_TRUE(form->Timer1.Enabled());

  // "Test" inside a run finishes before the outer run makes its call.
  QTimer::singleShot(0, form.get(), [&] { form->BitBtn5Click(); });
  EXPECT_TRUE(form->Process());

  // "Conn" inside a run replaces the connection under the run's proxy:
  // that run fails instead of using it, and the next run works.
  QTimer::singleShot(0, form.get(), [&] { form->BitBtn3Click(); });
  EXPECT_FALSE(form->Process());
  EXPECT_TRUE(form->Process());

  // mid(2) drops the first connect line and the start line, and the rest must follow the order of
  // the three scenarios above.
  EXPECT_THAT(Messages(*form).mid(2).join(',').toStdString(),
              ::testing::MatchesRegex(
                  "方案停止,方案耗时[0-9]+ms,方案耗时[0-9]+ms,方案耗时[0-9]+ms,"
                  "连接成功,----发生异常,暂停测试----,方案耗时[0-9]+ms,方案耗时[0-9]+ms"));
}

// Draws at most 5000 letters and stops early once all 26 have appeared; any letter still missing
// after that fails the test.
TEST(LetterDraw, EveryCapitalLetterComesUpOverManyDraws) {
  SystemLetterSource letters;
  std::set<char> seen;
  for (int i = 0; i < 5000 && seen.size() < 26; ++i) {
    const char letter = letters.DrawLetter();
    ASSERT_TRUE(letter >= 'A' && letter <= 'Z') << letter;
    seen.insert(letter);
  }
  EXPECT_EQ(seen.size(), 26u);
}

// Checks that interval 0 leaves the timer enabled but silent, a negative interval reads back as 0,
// a positive one ticks within 2 seconds, and disabling stops ticks over the next 60 ms.
TEST(PlanTimerRules, IntervalsFollowTheTimerRules) {
  PlanTimer timer;
  QSignalSpy ticks(&timer, &PlanTimer::Tick);
  timer.SetEnabled(true);
  timer.SetInterval(0);  // armed, never ticks
  QTest::qWait(50);
  EXPECT_EQ(ticks.count(), 0);
  timer.SetInterval(-5);
  EXPECT_EQ(timer.Interval(), 0u);
  timer.SetInterval(20);
  EXPECT_TRUE(ticks.wait(2000));
  timer.SetEnabled(false);
  const int seen = ticks.count();
  QTest::qWait(60);
  EXPECT_EQ(ticks.count(), seen);
}

}  // namespace
