// The console window driven headless: its definition, the settings file
// across starts, the log, the default error handler and the way it ends.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <csignal>

#include "GuiTestMain.h"
#include "LogLine.h"
#include "PasswordProtection.h"
#include "ScratchDir.h"
#include "TerminationSignals.h"
#include "Unit5.h"

namespace {

// Always returns the moment it was built with, so that log stamps can be predicted.
class FixedClock : public Clock {
 public:
  explicit FixedClock(QDateTime now) : now_(std::move(now)) {}
  QDateTime Now() const override { return now_; }

 private:
  QDateTime now_;
};

class WindowTest : public ::testing::Test {
 protected:
  // TearDown asserts that nothing reached the error handler, so a test that expects reports must
  // clear them itself before it ends.
  void SetUp() override { Reporter().messages.clear(); }
  void TearDown() override { EXPECT_THAT(Reporter().messages, ::testing::IsEmpty()); }

  // Uses the default environment, in which the settings file is Tarnwick.ini in the working
  // directory, as the tests below rely on.
  static std::unique_ptr<TForm5> Start() { return std::make_unique<TForm5>(ConsoleEnvironment{}); }

  ScratchDir dir_;
};

// Buttons, group boxes (including the radio group, whose caption is read through this branch) and
// labels give their visible text; other widgets give an empty string, which the rows with ""
// expect.
QString Caption(const QWidget* w) {
  if (auto* b = qobject_cast<const QAbstractButton*>(w)) return b->text();
  if (auto* g = qobject_cast<const QGroupBox*>(w)) return g->title();
  if (auto* l = qobject_cast<const QLabel*>(w)) return l->text();
  return {};
}

TEST_F(WindowTest, ControlsMatchTheDefinition) {
  const auto form = Start();
  EXPECT_EQ(form->windowTitle(), QString::fromUtf8("Tarnwick工具"));
  EXPECT_EQ(form->size(), QSize(937, 657));
  struct Row {
    const char* name;
    const char* kind;
    const char* caption;
    QRect rect;
  };
  // Each row names a child by its objectName and gives the class it must inherit (so subclasses
  // pass), its caption, and its geometry relative to its parent.
  const Row rows[] = {
      {"LabeledEdit1", "QLineEdit", "", {40, 64, 241, 21}},
      {"LabeledEdit1Label", "QLabel", "IP", {40, 48, 10, 13}},
      {"LabeledEdit2", "QLineEdit", "", {40, 120, 241, 21}},
      {"LabeledEdit2Label", "QLabel", "Port", {40, 104, 20, 13}},
      {"LabeledEdit3", "QLineEdit", "", {40, 176, 241, 21}},
      {"LabeledEdit3Label", "QLabel", "User", {40, 160, 22, 13}},
      {"LabeledEdit4", "QLineEdit", "", {40, 232, 241, 21}},
      {"LabeledEdit4Label", "QLabel", "Pass", {40, 216, 22, 13}},
      {"BitBtn1", "QPushButton", "Start", {328, 62, 75, 25}},
      {"BitBtn2", "QPushButton", "Stop", {328, 118, 75, 25}},
      {"BitBtn3", "QPushButton", "Conn", {328, 174, 75, 25}},
      {"BitBtn4", "QPushButton", "disConn", {328, 230, 75, 25}},
      {"BitBtn5", "QPushButton", "Test", {328, 286, 75, 25}},
      {"GroupBox1", "QGroupBox", "data", {0, 408, 937, 249}},
      {"grdData", "QTableView", "", {5, 18, 927, 226}},
      {"GroupBox2", "QGroupBox", "log", {442, 0, 495, 408}},
      {"mmoLog", "QPlainTextEdit", "", {5, 18, 485, 385}},
      {"RadioGroup1", "TRadioGroup", "方案", {48, 328, 233, 49}},
      {"RadioGroup1Item0", "QRadioButton", "耗时方案", {8, 20, 105, 20}},
      {"RadioGroup1Item1", "QRadioButton", "快速方案", {120, 20, 105, 20}},
      {"SpinEdit1", "QSpinBox", "", {85, 272, 60, 22}},
      {"Label1", "QLabel", "间隔", {48, 275, 24, 13}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto* w = form->findChild<QWidget*>(row.name);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->inherits(row.kind));
    EXPECT_EQ(Caption(w), QString::fromUtf8(row.caption));
    EXPECT_EQ(w->geometry(), row.rect);
  }
  EXPECT_EQ(form->mmoLog->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(form->mmoLog->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_FALSE(form->mmoLog->isReadOnly());
  // The spin box accepts the full int range, which lets intervals such as -7 and INT_MAX
  // round-trip below.
  EXPECT_EQ(form->SpinEdit1->minimum(), std::numeric_limits<int>::min());
  EXPECT_EQ(form->SpinEdit1->maximum(), std::numeric_limits<int>::max());
}

TEST_F(WindowTest, FirstStartWithoutFilesShowsTheDefinitionsValues) {
  const auto form = Start();
  EXPECT_EQ(form->LabeledEdit1->text(), "");
  EXPECT_EQ(form->LabeledEdit2->text(), "888");
  EXPECT_EQ(form->LabeledEdit3->text(), "");
  EXPECT_EQ(form->LabeledEdit4->text(), "");
  EXPECT_EQ(form->RadioGroup1->ItemIndex(), 1);
  EXPECT_TRUE(form->RadioGroup1Item1->isChecked());
  EXPECT_EQ(form->SpinEdit1->value(), 500);
  EXPECT_TRUE(form->mmoLog->toPlainText().isEmpty());
  // Building the window alone writes no settings file.
  EXPECT_FALSE(std::filesystem::exists("Tarnwick.ini"));
}

TEST_F(WindowTest, ValuesComeBackAtTheNextStartFromTheSameDirectory) {
  struct Values {
    QString ip, port, user, pass;
    int plan, interval;
  };
  // The cases cover escapes in every text field, plan index -1, a negative interval and the
  // largest int.
  const Values cases[] = {
      {"10.1.2.3", "18888", "0123456789abcdef", "fedcba9876543210", 0, 250},
      {"a\\b\nc\td", "\\", "line1\nline2", "p\\a\ts\ns", -1, -7},
      {"", "", QString::fromUtf8("用户"), "", 1, std::numeric_limits<int>::max()},
  };
  for (const Values& v : cases) {
    SCOPED_TRACE(v.ip.toStdString());
    {
      const auto form = Start();
      form->LabeledEdit1->setText(v.ip);
      form->LabeledEdit2->setText(v.port);
      form->LabeledEdit3->setText(v.user);
      form->LabeledEdit4->setText(v.pass);
      form->RadioGroup1->SetItemIndex(v.plan);
      form->SpinEdit1->setValue(v.interval);
    }
    const auto form = Start();
    EXPECT_EQ(form->LabeledEdit1->text(), v.ip);
    EXPECT_EQ(form->LabeledEdit2->text(), v.port);
    EXPECT_EQ(form->LabeledEdit3->text(), v.user);
    EXPECT_EQ(form->LabeledEdit4->text(), v.pass);
    EXPECT_EQ(form->RadioGroup1->ItemIndex(), v.plan);
    EXPECT_EQ(form->SpinEdit1->value(), v.interval);
  }
}

TEST_F(WindowTest, AnotherDirectoryStartsFromTheDefinitionAndGetsItsOwnFile) {
  {
    const auto form = Start();
    form->LabeledEdit2->setText("1234");
  }
  // A working directory without a settings file starts from the defaults, and closing that window
  // creates the directory's own file.
  std::filesystem::create_directory(dir_.root() / "elsewhere");
  std::filesystem::current_path(dir_.root() / "elsewhere");
  {
    const auto form = Start();
    EXPECT_EQ(form->LabeledEdit2->text(), "888");
  }
  EXPECT_TRUE(std::filesystem::exists(dir_.root() / "elsewhere" / "Tarnwick.ini"));
}

TEST_F(WindowTest, PasswordIsSavedOnlyProtectedThoughAClearOneIsStillRead) {
  ScratchDir::Write("Tarnwick.ini",
                    "[Main]\r\nVersion=2\r\n"
                    "[LabeledEdit4: TcxPropertiesStoreComponent]\r\nText=\"clear-secret-42\"\r\n");
  { EXPECT_EQ(Start()->LabeledEdit4->text(), "clear-secret-42"); }
  const std::string saved = ScratchDir::Read("Tarnwick.ini");
  EXPECT_EQ(saved.find("clear-secret-42"), std::string::npos);
  EXPECT_NE(saved.find("[LabeledEdit4: TcxPropertiesStoreComponent]\nText=\"sodium:"),
            std::string::npos);
  // The protected entry reads back as the same text.
  EXPECT_EQ(Start()->LabeledEdit4->text(), "clear-secret-42");
}

TEST_F(WindowTest, PasswordShowsAsStars) {
  const auto form = Start();
  form->LabeledEdit4->setText("abcd");
  // The field is in password echo mode, so it shows one star for each character.
  EXPECT_EQ(form->LabeledEdit4->displayText(), "****");
}

TEST_F(WindowTest, UndecryptablePasswordKeepsItsDefaultAndTheRestIsRestored) {
  ScratchDir::Write(dir_.user_config() / "deployment.ini",
                    "[Defaults]\nPassword=from-deployment\n");
  // A key kept in another folder seals text that this user's key cannot open.
  PasswordProtector other_user(dir_.root() / "other-user");
  const std::string foreign = other_user.Protect("theirs").toStdString();
  for (const std::string& entry : {foreign, std::string("sodium:damaged")}) {
    SCOPED_TRACE(entry);
    ScratchDir::Write("Tarnwick.ini",
                      "[Main]\nVersion=2\n[LabeledEdit1: TcxPropertiesStoreComponent]\n"
                      "Text=\"host\"\n[LabeledEdit4: TcxPropertiesStoreComponent]\nText=\"" +
                          entry + "\"\n[SpinEdit1: TcxPropertiesStoreComponent]\nValue=42\n");
    const auto form = Start();
    EXPECT_EQ(form->LabeledEdit1->text(), "host");
    // An entry that cannot be opened leaves the deployment default in the field, while the file's
    // other entries are still restored.
    EXPECT_EQ(form->LabeledEdit4->text(), "from-deployment");
    EXPECT_EQ(form->SpinEdit1->value(), 42);
  }
}

TEST_F(WindowTest, SaveThatCannotBeWrittenEndsQuietlyAndKeepsTheOldFile) {
  ScratchDir::Write(dir_.root() / "not-a-dir", "");
  ConsoleEnvironment env;
  env.settings_file = dir_.root() / "not-a-dir" / "Tarnwick.ini";
  // The save fails because the file's parent is a regular file, and closing the window must
  // swallow that failure.
  EXPECT_NO_THROW(std::make_unique<TForm5>(env).reset());

  // An old file survives a save whose key cannot be made.
  ScratchDir::Write("Tarnwick.ini", "[LabeledEdit1: TcxPropertiesStoreComponent]\nText=\"old\"\n");
  // Pointing the configuration folder under a file makes key creation fail, so the whole save is
  // dropped and the old file stays byte for byte.
  setenv("XDG_CONFIG_HOME", (dir_.root() / "not-a-dir" / "config").c_str(), 1);
  {
    const auto form = Start();
    EXPECT_EQ(form->LabeledEdit1->text(), "old");
    form->LabeledEdit1->setText("new");
  }
  EXPECT_EQ(ScratchDir::Read("Tarnwick.ini"),
            "[LabeledEdit1: TcxPropertiesStoreComponent]\nText=\"old\"\n");
}

// Three starts: system defaults fill the fields; in a fresh folder the user's deployment file
// replaces them whole; back in the work folder, the saved settings file overrides both.
TEST_F(WindowTest, DeploymentDefaultsStartTheFieldsAndTheSettingsFileOverridesThem) {
  ScratchDir::Write(dir_.system_config() / "deployment.ini",
                    "[Defaults]\nHostName=127.0.0.1\nPort=18888\nUserName=0123456789abcdef\n"
                    "Password=fedcba9876543210\n");
  {
    const auto form = Start();
    EXPECT_EQ(form->LabeledEdit1->text(), "127.0.0.1");
    EXPECT_EQ(form->LabeledEdit2->text(), "18888");
    EXPECT_EQ(form->LabeledEdit3->text(), "0123456789abcdef");
    EXPECT_EQ(form->LabeledEdit4->text(), "fedcba9876543210");
    form->LabeledEdit1->setText("192.168.0.9");
  }
  ScratchDir::Write(dir_.user_config() / "deployment.ini", "[Defaults]\nUserName=aaaa\n");
  std::filesystem::create_directory(dir_.root() / "fresh");
  {
    std::filesystem::current_path(dir_.root() / "fresh");
    const auto form = Start();  // the user's file wins; absent keys start empty
    EXPECT_EQ(form->LabeledEdit1->text(), "");
    EXPECT_EQ(form->LabeledEdit2->text(), "888");
    EXPECT_EQ(form->LabeledEdit3->text(), "aaaa");
  }
  std::filesystem::current_path(dir_.work());
  const auto form = Start();  // the saved file overrides every default
  EXPECT_EQ(form->LabeledEdit1->text(), "192.168.0.9");
  EXPECT_EQ(form->LabeledEdit3->text(), "0123456789abcdef");
}

TEST_F(WindowTest, LogAppendsStampedLinesInCallOrder) {
  const QDateTime afternoon(QDate(2024, 3, 5), QTime(14, 7, 9));
  const QDateTime midnight(QDate(2024, 3, 6), QTime(0, 0, 0));
  const QLocale locale = QLocale::system();
  // The expected stamp is the system locale's short date, a blank, then its long time.
  const QString stamp = locale.toString(afternoon.date(), QLocale::ShortFormat) + " " +
                        locale.toString(afternoon.time(), QLocale::LongFormat);
  {
    ConsoleEnvironment env;
    env.clock = std::make_shared<FixedClock>(afternoon);
    TForm5 form(env);
    // An empty message still yields the stamp followed by a single blank.
    form.Log("");
    form.Log(QString::fromUtf8("连接成功"));
    EXPECT_EQ(form.mmoLog->toPlainText(),
              stamp + " \n" + stamp + " " + QString::fromUtf8("连接成功"));
  }
  ConsoleEnvironment env;
  env.clock = std::make_shared<FixedClock>(midnight);
  TForm5 form(env);
  // Text typed by hand is kept, and the new line is appended after it; at exactly 00:00:00 the
  // expected line holds the date alone before the message.
  form.mmoLog->setPlainText("typed by hand");
  form.Log("x");
  EXPECT_EQ(form.mmoLog->toPlainText(),
            "typed by hand\n" + locale.toString(midnight.date(), QLocale::ShortFormat) + " x");
}

TEST_F(WindowTest, TabOrderRunsThroughTheControlsInTheDefinedOrder) {
  const auto form = Start();
  const QStringList expected = {"LabeledEdit1", "LabeledEdit2", "LabeledEdit3", "LabeledEdit4",
                                "BitBtn1",      "BitBtn2",      "BitBtn3",      "BitBtn4",
                                "grdData",      "mmoLog",       "BitBtn5",      "RadioGroup1",
                                "SpinEdit1"};
  QStringList seen;
  QWidget* w = form->LabeledEdit1;
  // Walks the focus chain from LabeledEdit1 for at most 200 steps, collecting each expected widget
  // that takes tab focus; radio items count as their group, and a name repeated back to back is
  // taken once.
  for (int step = 0; step < 200 && seen.size() < expected.size(); ++step) {
    QString name = w->objectName();
    if (name.startsWith("RadioGroup1Item")) name = "RadioGroup1";
    if ((w->focusPolicy() & Qt::TabFocus) && expected.contains(name) &&
        (seen.isEmpty() || seen.back() != name)) {
      seen.push_back(name);
    }
    w = w->nextInFocusChain();
  }
  EXPECT_EQ(seen, expected);
}

TEST_F(WindowTest, BoxesFollowTheWindowEdges) {
  const auto form = Start();
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  // Worked from the 1200x800 size: GroupBox1 keeps height 249 at the bottom (800 - 249 = 551)
  // across the full width, and grdData widens to 1200 - 10. GroupBox2 stays 495 wide at the right
  // (1200 - 495 = 705) with height 551, and mmoLog is 551 - 23 = 528 high. BitBtn1 does not move.
  form->resize(1200, 800);
  QCoreApplication::processEvents();
  EXPECT_EQ(form->GroupBox1->geometry(), QRect(0, 551, 1200, 249));
  EXPECT_EQ(form->grdData->geometry(), QRect(5, 18, 1190, 226));
  EXPECT_EQ(form->GroupBox2->geometry(), QRect(705, 0, 495, 551));
  EXPECT_EQ(form->mmoLog->geometry(), QRect(5, 18, 485, 528));
  EXPECT_EQ(form->BitBtn1->geometry(), QRect(328, 62, 75, 25));
}

TEST_F(WindowTest, EscapedExceptionIsReportedAndTheProgramGoesOn) {
  // "Test" before "Conn": making the proxy fails outside the run's guard,
  // so the error handler reports it and the log stays empty.
  const auto form = Start();
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  const QString kNoConnection =
      "Connection cannot be nil.  Make sure the connection has been opened.";
  // Real clicks go through Qt's event dispatch, so the escaping exception reaches the
  // application's error handler; the queued throw below takes the same path.
  QTest::mouseClick(form->BitBtn5, Qt::LeftButton);
  QTimer::singleShot(0, [] { throw std::logic_error("from a timer"); });
  // qWait runs the event loop, so the queued throwing lambda executes before the second click.
  QTest::qWait(20);
  QTest::mouseClick(form->BitBtn5, Qt::LeftButton);
  EXPECT_THAT(Reporter().messages,
              ::testing::ElementsAre(kNoConnection, "from a timer", kNoConnection));
  EXPECT_TRUE(form->mmoLog->toPlainText().isEmpty());
  // Cleared so that the check in TearDown passes after the reports expected here.
  Reporter().messages.clear();
}

TEST_F(WindowTest, TerminationSignalsArriveInTheEventLoop) {
  TerminationSignals termination;
  QSignalSpy spy(&termination, &TerminationSignals::Requested);
  // raise delivers each signal at once, but Requested is emitted later from the event loop, so the
  // spy has to wait.
  std::raise(SIGTERM);
  std::raise(SIGINT);
  ASSERT_TRUE(spy.wait(5000));
  // The second emission may come in a later pass of the event loop, so a short extra wait covers
  // it.
  if (spy.count() < 2) spy.wait(1000);
  ASSERT_EQ(spy.count(), 2);
  // Emissions keep the order in which the signals were raised.
  EXPECT_EQ(spy.at(0).at(0).toInt(), SIGTERM);
  EXPECT_EQ(spy.at(1).at(0).toInt(), SIGINT);
}

}  // namespace
