// The reminder, time-card, balance and points methods end to end: the real
// server on loopback over a small fixture, called through TClientRuleClient.
// Expected rows and sums are worked out here from the fixture rows.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app_server/admin/DemoSeed.h"
#include "app_server/methods/ServerClock.h"
#include "app_server/storage/Storage.h"
#include "datapacket/ClientDataSet.h"
#include "datapacket/Packet.h"
#include "dbx/Errors.h"
#include "dbx/SqlConnection.h"
#include "server_methods/ProxyClassUnt.h"
#include "tests/app_server/TempDir.h"
#include "tests/support/ServerFixture.h"

namespace tarnwick::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Installed as the server's today in SetUpTestSuite; every day count and due check below is
// measured against it.
constexpr char kToday[] = "2025-03-10";

struct ClientRow {
  std::string id, shop;
  std::optional<std::string> move_tel;
  std::string state;
  std::optional<std::string> birthday, lunar, card_type;
};
// Shop S1 holds A, B, C and E; S2 holds D, F, G and P. B has no mobile and C has state "1", which
// is what makes each of them unreachable in the count tests. kClients.size(), 8, is also the
// expected client total later on.
const std::vector<ClientRow> kClients = {
    {"A", "S1", "13800000001", "0", "1990-12-28", "01-03", "金卡"},
    {"B", "S1", std::nullopt, "0", "1985-01-04", std::nullopt, "金卡"},
    {"C", "S1", "13800000003", "1", "2000-06-15", "12-27", "银卡"},
    {"D", "S2", "13800000004", "0", "1991-12-30", std::nullopt, std::nullopt},
    {"E", "S1", "13800000005", "0", std::nullopt, std::nullopt, std::nullopt},
    {"F", "S2", "13800000006", "0", std::nullopt, std::nullopt, std::nullopt},
    {"G", "S2", "13800000007", "0", std::nullopt, std::nullopt, std::nullopt},
    {"P", "S2", "13800000008", "0", std::nullopt, std::nullopt, std::nullopt},
};

struct VisitRow {
  std::string checkout, client, shop, time, kind;
  int64_t yuan;
  // Currency holds amounts scaled by kScale. The fixture's own notes (5,005,000 is 500.5 and 1 is
  // 0.0001) give a scale of 10,000, so 100 yuan is 1,000,000 raw.
  int64_t Raw() const { return yuan * Currency::kScale; }
};
// Only "consume" rows count as consumption and feed points; "supplement" rows are top-ups. V6 and
// V7 split E's activity between S1 and S2.
const std::vector<VisitRow> kVisits = {
    {"V1", "A", "S1", "2025-01-05 10:00:00", "consume", 100},
    {"V2", "A", "S1", "2025-02-20 10:00:00", "consume", 50},
    {"V3", "B", "S1", "2025-01-10 09:00:00", "consume", 30},
    {"V4", "C", "S1", "2024-12-01 09:00:00", "consume", 20},
    {"V5", "A", "S1", "2025-02-01 12:00:00", "supplement", 500},
    {"V6", "E", "S1", "2025-01-15 12:00:00", "supplement", 200},
    {"V7", "E", "S2", "2025-01-20 12:00:00", "consume", 80},
    {"V8", "D", "S2", "2025-02-25 12:00:00", "consume", 10},
};

struct AmountRow {
  std::string client, shop;
  int64_t amount_raw, frozen_raw;
};
// Spendable money is Amount minus FrozenAmount: A has 5,005,000 − 1,000,000 = 4,005,000, B has 0
// and G has 3. F has no row until OnlyIDToMeneySave creates one.
const std::vector<AmountRow> kAmounts = {
    {"A", "S1", 5'005'000, 1'000'000},  // 500.5, 100 frozen
    {"B", "S1", 100'000, 100'000},      // all of it frozen
    {"E", "S1", 2'000'000, 0},         {"D", "S2", 300'000, 0}, {"G", "S2", 30'000, 0},  // 3
};

// Server, connection and data are shared by the whole suite, so writes from one test stay visible
// to later ones. Tests run in file order, so the zero-amount delete runs while exactly one zero
// row exists, before OnlyIDToMeneySave brings G to 0.
class CardsTest : public ::testing::Test {
 protected:
  // The fixed today is installed before the server starts. The fixture rows are then written
  // straight through a storage lease, and only after that is the client connection opened.
  static void SetUpTestSuite() {
    today_ = std::make_unique<server::ScopedServerToday>(kToday);
    server_ = std::make_unique<ServerFixture>();
    auto lease = server_->GetStorage().Acquire();
    server::Database& db = lease.Db();
    db.Exec("INSERT INTO Shops VALUES ('S1', '一店'), ('S2', '二店')");
    auto client = db.Prepare(
        "INSERT INTO Clients (ID, Name, ShopID, MoveTel, State, Birthday, LunarBirthday, CardType)"
        " VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    // Reset clears the previous row's bindings so one prepared statement can insert every row.
    for (const ClientRow& c : kClients) {
      client.Reset();
      // Names are "客" plus the id, so A's ClientName is "客A".
      client
          .BindAll(c.id, "客" + c.id, c.shop, c.move_tel, c.state, c.birthday, c.lunar, c.card_type)
          .Run();
    }
    auto visit = db.Prepare(
        "INSERT INTO Visits (CheckOutID, ClientID, ShopID, VisitTime, Kind, Amount)"
        " VALUES (?, ?, ?, ?, ?, ?)");
    for (const VisitRow& v : kVisits) {
      visit.Reset();
      visit.BindAll(v.checkout, v.client, v.shop, v.time, v.kind, v.Raw()).Run();
    }
    auto amount = db.Prepare(
        "INSERT INTO MemberAmount (ClientID, ShopID, Amount, FrozenAmount) VALUES (?, ?, ?, ?)");
    for (const AmountRow& a : kAmounts) {
      amount.Reset();
      amount.BindAll(a.client, a.shop, a.amount_raw, a.frozen_raw).Run();
    }
    // Seen from 03-10: commemoration #1 (03-12, remind 3 days) and #3 (04-01, remind 30 days) are
    // due; #2 is not due until 03-17 and #4 has passed. Remaining uses of each time card are Total
    // − Used: T1 7, T2 0, T3 5 but ended 03-01, T4 4, T5 6.
    db.Exec(R"sql(
      INSERT INTO Commemorations (AutoID, ClientID, Name, Date, RemindDays, Notes) VALUES
        (1, 'A', '结婚纪念日', '2025-03-12', 3, NULL),
        (2, 'A', '生日宴', '2025-03-20', 3, '订蛋糕'),
        (3, 'B', '开业纪念', '2025-04-01', 30, NULL),
        (4, 'C', '入会纪念', '2025-03-05', 10, NULL);
      INSERT INTO MemberByTime (ID, ClientID, ShopID, CardType, TotalTimes, UsedTimes,
                                StartDate, EndDate, CheckOutID, Price, State) VALUES
        ('T1', 'A', 'S1', '护理10次', 10, 3, '2025-01-01', '2025-06-30', 'CO1', 10000000, '0'),
        ('T2', 'A', 'S1', '洗发20次', 20, 20, '2024-01-01', '2025-03-15', 'CO1', 5000000, '0'),
        ('T3', 'B', 'S1', '水疗5次', 5, 0, '2024-06-01', '2025-03-01', 'CO2', 3000000, '0'),
        ('T4', 'D', 'S2', '美甲5次', 5, 1, '2025-01-01', '2025-12-31', 'CO3', 2000000, '0'),
        ('T5', 'C', 'S1', '面护8次', 8, 2, '2025-01-01', '2025-03-20', 'CO4', 4000000, '0');
    )sql");

    // A single connection serves all tests; SetUp builds a fresh proxy on it for each test.
    connection_ = std::make_unique<TSQLConnection>();
    server_->Connect(*connection_);
  }

  // Torn down in reverse order of creation: the connection before the server, and the server
  // before the today override.
  static void TearDownTestSuite() {
    connection_.reset();
    server_.reset();
    today_.reset();
  }

  void SetUp() override {
    proxy_ = std::make_unique<TClientRuleClient>(connection_->DBXConnection());
  }

  // FieldIndex gives -1 for a missing field; the EXPECT records a failure naming that field.
  static size_t Col(const PacketReader& r, std::string_view name) {
    const int index = r.FieldIndex(name);
    EXPECT_GE(index, 0) << name;
    return static_cast<size_t>(index);
  }
  // Collects the column's display text row by row in packet order, so comparisons also check the
  // row order.
  static std::vector<std::string> Column(const DataPacket& packet, std::string_view name) {
    PacketReader r(packet);
    std::vector<std::string> out;
    for (size_t row = 0; row < r.RowCount(); ++row) out.push_back(r.DisplayText(row, Col(r, name)));
    return out;
  }
  static int64_t Raw(const PacketReader& r, size_t row, std::string_view name) {
    return r.CurrencyValue(row, Col(r, name)).Raw();
  }
  // Reads the first column of the first row directly from storage through its own lease, bypassing
  // the server methods; a query with no rows records a failure.
  static int64_t Scalar(std::string_view sql) {
    auto lease = server_->GetStorage().Acquire();
    auto stmt = lease.Db().Prepare(sql);
    EXPECT_TRUE(stmt.Step()) << sql;
    return stmt.Int64(0);
  }
  static void Exec(std::string_view sql) { server_->GetStorage().Acquire().Db().Exec(sql); }

  static std::unique_ptr<server::ScopedServerToday> today_;
  static std::unique_ptr<ServerFixture> server_;
  static std::unique_ptr<TSQLConnection> connection_;
  std::unique_ptr<TClientRuleClient> proxy_;
};

std::unique_ptr<server::ScopedServerToday> CardsTest::today_;
std::unique_ptr<ServerFixture> CardsTest::server_;
std::unique_ptr<TSQLConnection> CardsTest::connection_;

// ---- birthdays -------------------------------------------------------------

TEST_F(CardsTest, BirthdaysBySolarAndLunarRangesAcrossTheNewYear) {
  // Case 1 wraps the year: 12-25..01-05 catches A (12-28) and B (01-04), while D (12-30) is in S2;
  // only A is reachable because B has no mobile. Case 2 catches A (lunar 01-03) and C (lunar
  // 12-27), but C has state "1". Case 3 is the union of solar C (06-15) and lunar A. Case 4 misses
  // B by one day.
  struct Case {
    std::string solar_start, solar_end, lunar_start, lunar_end;
    std::vector<std::string> ids;  // of shop S1
    int32_t reachable;             // normal state and a mobile
  } cases[] = {
      {"12-25", "01-05", "", "", {"A", "B"}, 1},  // wraps; D is in S2
      {"", "", "12-20", "01-05", {"A", "C"}, 1},  // lunar only; C is frozen
      {"06-01", "06-30", "01-01", "01-10", {"A", "C"}, 1},
      {"01-05", "01-05", "", "", {}, 0},
      {"", "", "", "", {}, 0},  // neither calendar
  };
  for (const Case& c : cases) {
    // Labels any failure with the ranges of the case that produced it.
    SCOPED_TRACE(c.solar_start + ".." + c.solar_end + " / " + c.lunar_start + ".." + c.lunar_end);
    const DataPacket list =
        proxy_->GetVBirthDayAwoke(c.solar_start, c.solar_end, c.lunar_start, c.lunar_end, "S1");
    EXPECT_EQ(Column(list, "ID"), c.ids);
    EXPECT_EQ(proxy_->GetVBirthDayAwokeCount(c.solar_start, c.solar_end, c.lunar_start, c.lunar_end,
                                             "S1"),
              static_cast<int32_t>(c.ids.size()));
    EXPECT_EQ(proxy_->GetAWokeVBirthDayAwokeCount(c.solar_start, c.solar_end, c.lunar_start,
                                                  c.lunar_end, "S1"),
              c.reachable);
  }
  // The first row of the year-wrap case is A, whose shop S1 supplies the ShopName.
  PacketReader r(proxy_->GetVBirthDayAwoke("12-25", "01-05", "", "", "S1"));
  EXPECT_EQ(r.DisplayText(0, Col(r, "ShopName")), "一店");
}

// Refused values: month 13, the nonexistent 02-30, an end left empty while a start is given, the
// unpadded "1-5", and a lunar day 31, since a lunar month has at most 30 days.
TEST_F(CardsTest, BadMonthDaysAreRefusedNamingTheParameter) {
  struct Case {
    std::string a, b, c, d, message;
  } cases[] = {
      {"13-01", "01-05", "", "", "aStartMmDd '13-01' is not a month-day of the form MM-DD"},
      {"02-30", "03-01", "", "", "aStartMmDd '02-30'"},
      {"01-01", "", "", "", "aEndMmDd is empty"},
      {"", "", "01-01", "1-5", "aLunaryEndMmDd '1-5' is not a lunar month-day"},
      {"", "", "01-31", "02-01", "aLunaryStartMmDd '01-31'"},
  };
  for (const Case& c : cases) {
    try {
      proxy_->GetVBirthDayAwoke(c.a, c.b, c.c, c.d, "S1");
      // Reached only when the call returns instead of throwing.
      ADD_FAILURE() << "accepted " << c.message;
    } catch (const Exception& e) {
      EXPECT_THAT(e.what(), HasSubstr(c.message));
    }
  }
}

// ---- not come, consumption counts ------------------------------------------

TEST_F(CardsTest, ClientsWhoHaveNotComeSinceARangeOfLastVisits) {
  // Last visits of S1's clients: A 02-20, B 01-10, C 2024-12-01, E 01-20 (at S2).
  PacketReader r(proxy_->GetNotComeDaysByClient("2025-01-01", "2025-01-31", "S1"));
  // Last visits in 01-01..01-31 belong to B (01-10) and E (01-20, at S2, which still counts). A
  // (02-20) and C (2024-12-01) fall outside the range.
  ASSERT_EQ(r.RowCount(), 2u);
  EXPECT_EQ(r.DisplayText(0, Col(r, "ID")), "B");
  // 21 days left of January, plus 28 of February, plus 10 of March gives 59; for E, 11 + 28 + 10
  // gives 49.
  EXPECT_EQ(r.Integer(0, Col(r, "NotComeDays")), 59);  // 01-10 .. 03-10
  EXPECT_EQ(r.DisplayText(0, Col(r, "LastVisit")), "2025-01-10 09:00:00");
  EXPECT_EQ(r.DisplayText(1, Col(r, "ID")), "E");
  EXPECT_EQ(r.Integer(1, Col(r, "NotComeDays")), 49);
  EXPECT_EQ(proxy_->GetNotComeDaysByClientCount("2025-01-01", "2025-01-31", "S1"), 2);
  // B has no mobile, so only E counts as reachable.
  EXPECT_EQ(proxy_->GetAworkNotComeDaysByClientCount("2025-01-01", "2025-01-31", "S1"), 1);

  // A reversed range gives an empty result rather than an error, but an unpadded date is refused.
  EXPECT_EQ(
      PacketReader(proxy_->GetNotComeDaysByClient("2025-03-01", "2025-02-01", "S1")).RowCount(),
      0u);
  EXPECT_EQ(proxy_->GetNotComeDaysByClientCount("2025-03-01", "2025-02-01", "S1"), 0);
  EXPECT_THROW(proxy_->GetNotComeDaysByClientCount("2025-1-1", "2025-02-01", "S1"), Exception);
}

TEST_F(CardsTest, ConsumptionCountsAtOneShopInARange) {
  // At S1 within the range, A has two consumptions (V1 and V2; the top-up V5 does not count) and B
  // has one. With a minimum of 0, only clients with at least one consumption appear.
  PacketReader two(proxy_->GetAwokeVByBetweenDate("S1", "2025-01-01", "2025-02-28", 2));
  ASSERT_EQ(two.RowCount(), 1u);
  EXPECT_EQ(two.DisplayText(0, Col(two, "ClientID")), "A");
  EXPECT_EQ(two.Integer(0, Col(two, "ConsumeCount")), 2);
  // 100 + 50 yuan, which is 1,500,000 raw.
  EXPECT_EQ(Raw(two, 0, "ConsumeAmount"), kVisits[0].Raw() + kVisits[1].Raw());
  EXPECT_EQ(Column(proxy_->GetAwokeVByBetweenDate("S1", "2025-01-01", "2025-02-28", 0), "ClientID"),
            (std::vector<std::string>{"A", "B"}));
  try {
    proxy_->GetAwokeVByBetweenDate("S1", "2025-01-01", "2025-02-28", -1);
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_THAT(e.what(), HasSubstr("aConsumeCount -1"));
  }
}

// ---- commemoration days ----------------------------------------------------

TEST_F(CardsTest, CommemorationsByClientByDateAndDueToday) {
  // Listed by client in AutoID order; an unknown client yields an empty list rather than an error.
  EXPECT_THAT(Column(proxy_->GetCommemoratebyclientid("A"), "AutoID"), ElementsAre("1", "2"));
  EXPECT_THAT(Column(proxy_->GetCommemoratebyclientid("nobody"), "AutoID"), IsEmpty());
  // Ordered by Date: #4 on 03-05, #1 on 03-12, #2 on 03-20. #3 on 04-01 lies outside the range.
  EXPECT_THAT(Column(proxy_->GetCommemoratebyDate("2025-03-01", "2025-03-31"), "AutoID"),
              ElementsAre("4", "1", "2"));
  // Due on 03-10: #1 (03-12, 3 days ahead) and #3 (04-01, 30 days ahead);
  // #4 has passed and #2 is still 10 days off.
  EXPECT_THAT(Column(proxy_->GetAwokeCommemoratebyDate("2025-03-01", "2025-04-30"), "AutoID"),
              ElementsAre("1", "3"));
  EXPECT_THAT(Column(proxy_->GetCommemoratebyDate("2025-04-30", "2025-03-01"), "AutoID"),
              IsEmpty());
}

// The delta carries three changes: the edit of AutoID 11's Notes, the delete of AutoID 10, and one
// insert. The reply counts all three, and AutoID 11 survives ahead of the new row.
TEST_F(CardsTest, SaveCommemorateAppliesADeltaAllOrNothing) {
  Exec(
      "INSERT INTO Commemorations (AutoID, ClientID, Name, Date) VALUES"
      " (10, 'E', '旧', '2025-05-01'), (11, 'E', '改', '2025-06-01')");
  TClientDataSet data;
  data.SetData(proxy_->GetCommemoratebyclientid("E"));
  data.Open();
  ASSERT_EQ(data.RecordCount(), 2u);
  data.SetFieldText(1, static_cast<size_t>(data.FieldIndex("Notes")), "改过");
  data.DeleteRecord(0);
  const size_t added = data.AppendRecord();
  data.SetFieldText(added, static_cast<size_t>(data.FieldIndex("ClientID")), "E");
  data.SetFieldText(added, static_cast<size_t>(data.FieldIndex("Name")), "新");
  data.SetFieldText(added, static_cast<size_t>(data.FieldIndex("Date")), "2025-07-01");
  data.SetFieldText(added, static_cast<size_t>(data.FieldIndex("RemindDays")), "5");

  int32_t errors = -1;
  std::string message;
  proxy_->SaveCommemorate(data.Delta(), errors, message);
  EXPECT_EQ(errors, 0);
  EXPECT_EQ(message, "3 changes saved");
  PacketReader r(proxy_->GetCommemoratebyclientid("E"));
  ASSERT_EQ(r.RowCount(), 2u);
  EXPECT_EQ(r.DisplayText(0, Col(r, "AutoID")), "11");
  EXPECT_EQ(r.DisplayText(0, Col(r, "Notes")), "改过");
  EXPECT_EQ(r.DisplayText(1, Col(r, "Name")), "新");
  EXPECT_EQ(r.Integer(1, Col(r, "RemindDays")), 5);

  // A row without a date and one of an unknown client fail; the good row
  // is not kept either.
  TClientDataSet bad;
  bad.SetData(proxy_->GetCommemoratebyclientid("E"));
  bad.Open();
  // Appends a good row, a row with an empty date, and a row for an unknown client; rows are
  // numbered from 1 in the error message.
  for (auto [client, date] :
       {std::pair{"E", "2025-08-01"}, std::pair{"E", ""}, std::pair{"nobody", "2025-08-02"}}) {
    const size_t row = bad.AppendRecord();
    bad.SetFieldText(row, static_cast<size_t>(bad.FieldIndex("ClientID")), client);
    bad.SetFieldText(row, static_cast<size_t>(bad.FieldIndex("Name")), "x");
    bad.SetFieldText(row, static_cast<size_t>(bad.FieldIndex("Date")), date);
  }
  proxy_->SaveCommemorate(bad.Delta(), errors, message);
  EXPECT_EQ(errors, 2);
  EXPECT_THAT(message, HasSubstr("nothing was saved"));
  EXPECT_THAT(message, HasSubstr("row 2: Date '' is not a date of the form YYYY-MM-DD"));
  EXPECT_THAT(message, HasSubstr("row 3: client 'nobody' does not exist"));
  EXPECT_EQ(Scalar("SELECT count(*) FROM Commemorations WHERE ClientID = 'E'"), 2);
}

TEST_F(CardsTest, DeleteCommemorateByAutoId) {
  Exec(
      "INSERT INTO Commemorations (AutoID, ClientID, Name, Date) VALUES (20, 'F', 'x', "
      "'2025-05-01')");
  std::string message;
  // The second delete of the same id reports false with a not-exist message instead of throwing.
  EXPECT_TRUE(proxy_->DeleteCommemorateByAutoId("20", message));
  EXPECT_EQ(message, "commemoration 20 deleted");
  EXPECT_FALSE(proxy_->DeleteCommemorateByAutoId("20", message));
  EXPECT_EQ(message, "commemoration 20 does not exist");
}

// On a refused argument the call throws, the message comes back emptied, and the error count is
// left untouched. The final count shows that fixture commemorations 1 to 4 all remain, so "1 OR
// 1=1" deleted nothing.
TEST_F(CardsTest, FailedCallsLeaveTheMessageEmpty) {
  std::string message = "stale";
  try {
    proxy_->DeleteCommemorateByAutoId("1 OR 1=1", message);
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_THAT(e.what(), HasSubstr("aAutoId '1 OR 1=1' is not a whole number"));
  }
  EXPECT_EQ(message, "");
  int32_t errors = 7;
  message = "stale";
  EXPECT_THROW(proxy_->SaveCommemorate(DataPacket::Null(), errors, message), Exception);
  EXPECT_EQ(errors, 7);
  EXPECT_EQ(message, "");
  EXPECT_EQ(Scalar("SELECT count(*) FROM Commemorations WHERE AutoID <= 4"), 4);
}

// ---- maturities and time cards ----------------------------------------------

TEST_F(CardsTest, MaturitiesInARangeAndThoseStillWorthARemind) {
  // Cards ending in March, ordered by EndDate: T3 (03-01), T2 (03-15), T5 (03-20). Row 2 is T5,
  // with 8 − 2 = 6 uses left. T1 and T4 end later.
  PacketReader all(proxy_->GetClientMaturebyDate("2025-03-01", "2025-03-31"));
  EXPECT_THAT(Column(proxy_->GetClientMaturebyDate("2025-03-01", "2025-03-31"), "ID"),
              ElementsAre("T3", "T2", "T5"));
  EXPECT_EQ(all.Integer(2, Col(all, "RemainTimes")), 6);
  // T3 has passed on 03-10, T2 is used up.
  EXPECT_THAT(Column(proxy_->GetAwokeClientMaturebyDate("2025-03-01", "2025-03-31"), "ID"),
              ElementsAre("T5"));
}

TEST_F(CardsTest, TimeCardsByIdIdsCheckOutAndShop) {
  // The plain table carries no client name; the view adds ClientName, ShopName and RemainTimes (10
  // − 3 = 7). A Price of 10,000,000 raw is 1,000.
  PacketReader one(proxy_->GetMemberByTimeByID("T1"));
  ASSERT_EQ(one.RowCount(), 1u);
  EXPECT_EQ(one.FieldIndex("ClientName"), -1);
  EXPECT_EQ(Raw(one, 0, "Price"), 10'000'000);
  PacketReader v(proxy_->GetVMemberByTimeByID("T1"));
  EXPECT_EQ(v.DisplayText(0, Col(v, "ClientName")), "客A");
  EXPECT_EQ(v.DisplayText(0, Col(v, "ShopName")), "一店");
  EXPECT_EQ(v.Integer(0, Col(v, "RemainTimes")), 7);
  EXPECT_EQ(PacketReader(proxy_->GetMemberByTimeByID("T9")).RowCount(), 0u);

  // Ids are trimmed, the unknown T9 is dropped, and the result comes back as T1, T4 rather than in
  // input order. An empty entry anywhere is refused, including a blank left by trimming after the
  // last comma.
  EXPECT_THAT(Column(proxy_->GetMemberByTimeByIDs(" T4 ,T1,T9"), "ID"), ElementsAre("T1", "T4"));
  for (const char* bad : {"T1,,T4", "", "T1, "}) {
    try {
      proxy_->GetMemberByTimeByIDs(bad);
      ADD_FAILURE() << bad;
    } catch (const Exception& e) {
      EXPECT_THAT(e.what(), HasSubstr("holds an empty id"));
    }
  }
  EXPECT_THAT(Column(proxy_->GetMemberByTimeByCheckOutID("CO1"), "ID"), ElementsAre("T1", "T2"));
  EXPECT_THAT(Column(proxy_->GetVMemberByTimeAll(), "ID"),
              ElementsAre("T1", "T2", "T3", "T4", "T5"));
  // With false, the used-up T2 and the ended T3 drop out, leaving T1 and T5.
  EXPECT_THAT(Column(proxy_->GetVMenberByTimeDataByShopID("S1", true), "ID"),
              ElementsAre("T1", "T2", "T3", "T5"));
  EXPECT_THAT(Column(proxy_->GetVMenberByTimeDataByShopID("S1", false), "ID"),
              ElementsAre("T1", "T5"));
}

// ---- stored value ------------------------------------------------------------

TEST_F(CardsTest, MemberAmountsAndTheMoneyThatCanBeSpent) {
  PacketReader can(proxy_->GetCancostmoneyByID("A"));
  ASSERT_EQ(can.RowCount(), 1u);
  EXPECT_EQ(Raw(can, 0, "CanCostMoney"), 4'005'000);
  EXPECT_EQ(PacketReader(proxy_->GetCancostmoneyByID("nobody")).RowCount(), 0u);
  PacketReader plain(proxy_->GetMemberAmountByID("A"));
  // The plain record has five fields; the view below adds names, card type and spendable money.
  EXPECT_EQ(plain.Fields().size(), 5u);
  EXPECT_EQ(Raw(plain, 0, "Amount"), 5'005'000);
  PacketReader v(proxy_->GetVMemberAmountByID("A"));
  EXPECT_EQ(v.DisplayText(0, Col(v, "ClientName")), "客A");
  EXPECT_EQ(v.DisplayText(0, Col(v, "CardType")), "金卡");
  EXPECT_EQ(Raw(v, 0, "CanCostMoney"), 4'005'000);
  // Compared with the live count, because other tests add and delete MemberAmount rows.
  EXPECT_EQ(static_cast<int64_t>(PacketReader(proxy_->GetVMemberAmount()).RowCount()),
            Scalar("SELECT count(*) FROM MemberAmount"));
}

// S1 holders active in the range are A (V1, V2, V5), B (V3) and E (V6 at S1, V7 at S2). Amount is
// 7,105,000, frozen is 1,100,000, top-ups are 700 yuan and consumption is 260 yuan, all in raw
// units.
TEST_F(CardsTest, CanCostMoneyInfoAndItsTotalsAgree) {
  const std::string start = "2025-01-01", end = "2025-02-28";
  // Holders of S1 with a top-up or consumption in the range, at any shop.
  std::vector<std::string> ids;
  int64_t amount = 0, frozen = 0, supplement = 0, consume = 0;
  for (const AmountRow& a : kAmounts) {
    if (a.shop != "S1") continue;
    bool active = false;
    for (const VisitRow& v : kVisits) {
      // Compares only the date part; YYYY-MM-DD strings sort in date order.
      if (v.client != a.client || v.time.substr(0, 10) < start || v.time.substr(0, 10) > end) {
        continue;
      }
      active = true;
      (v.kind == "supplement" ? supplement : consume) += v.Raw();
    }
    if (!active) continue;
    ids.push_back(a.client);
    amount += a.amount_raw;
    frozen += a.frozen_raw;
  }
  PacketReader info(proxy_->GetCanCostMoneyInfo(start, end, "S1"));
  EXPECT_EQ(Column(proxy_->GetCanCostMoneyInfo(start, end, "S1"), "ClientID"), ids);
  PacketReader total(proxy_->GetCanCostMoneyTotalInfo(start, end, "S1"));
  ASSERT_EQ(total.RowCount(), 1u);
  EXPECT_EQ(total.Integer(0, Col(total, "ClientCount")), static_cast<int64_t>(info.RowCount()));
  EXPECT_EQ(Raw(total, 0, "Amount"), amount);
  EXPECT_EQ(Raw(total, 0, "FrozenAmount"), frozen);
  EXPECT_EQ(Raw(total, 0, "CanCostMoney"), amount - frozen);
  EXPECT_EQ(Raw(total, 0, "Supplement"), supplement);
  EXPECT_EQ(Raw(total, 0, "Consume"), consume);

  // A reversed range leaves the total with no row at all, not a row of zeros.
  EXPECT_EQ(PacketReader(proxy_->GetCanCostMoneyInfo(end, start, "S1")).RowCount(), 0u);
  EXPECT_EQ(PacketReader(proxy_->GetCanCostMoneyTotalInfo(end, start, "S1")).RowCount(), 0u);
  EXPECT_THROW(proxy_->GetCanCostMoneyInfo("2025-13-01", end, "S1"), Exception);
}

TEST_F(CardsTest, DeleteMemberAmountIsZeroKeepsEveryOtherRow) {
  // Gives C a zero balance, the only zero row at this point in the run.
  Exec(
      "INSERT INTO MemberAmount (ClientID, ShopID, Amount, FrozenAmount) VALUES ('C', 'S1', 0, 0)");
  const int64_t before = Scalar("SELECT count(*) FROM MemberAmount");
  std::string message;
  EXPECT_TRUE(proxy_->DeleteMemberAmountIsZero(message));
  EXPECT_EQ(message, "1 member amounts of zero deleted");
  EXPECT_EQ(Scalar("SELECT count(*) FROM MemberAmount"), before - 1);
  EXPECT_EQ(Scalar("SELECT count(*) FROM MemberAmount WHERE ClientID = 'C'"), 0);
}

TEST_F(CardsTest, OnlyIDToMeneySaveIsAllOrNothing) {
  // G may spend only 3, nobody is not a client, and "broken" has no "=". F is valid but is left
  // unsaved because the batch is all or nothing. The call rewrites each item in place with its
  // result.
  auto items = std::make_shared<TStringList>(TStringList{"F=100.25", "G=-5", "nobody=1", "broken"});
  EXPECT_FALSE(proxy_->OnlyIDToMeneySave(items));
  ASSERT_NE(items, nullptr);
  EXPECT_THAT(
      items->Items(),
      ElementsAre("F=ERROR:not saved, another item failed", "G=ERROR:only 3 can be spent",
                  "nobody=ERROR:no such client", "broken=ERROR:not of the form ClientID=Amount"));
  EXPECT_EQ(Scalar("SELECT count(*) FROM MemberAmount WHERE ClientID = 'F'"), 0);

  // F becomes 1,002,500 − 2,501 = 999,999 raw (99.9999) and G becomes 3 − 3 = 0. Each item reports
  // the balance after it; F's new row goes to F's shop, S2.
  items = std::make_shared<TStringList>(TStringList{"F=100.25", "F=-0.2501", "G=-3"});
  EXPECT_TRUE(proxy_->OnlyIDToMeneySave(items));
  ASSERT_NE(items, nullptr);
  EXPECT_THAT(items->Items(), ElementsAre("F=100.25", "F=99.9999", "G=0"));
  EXPECT_EQ(Scalar("SELECT Amount FROM MemberAmount WHERE ClientID = 'F'"), 999'999);
  EXPECT_EQ(Scalar("SELECT ShopID = 'S2' FROM MemberAmount WHERE ClientID = 'F'"), 1);
}

TEST_F(CardsTest, OnlyIDToMeneySaveNullInGivesNullBack) {
  std::shared_ptr<TStringList> items;
  // A null list returns false and stays null.
  EXPECT_FALSE(proxy_->OnlyIDToMeneySave(items));
  EXPECT_EQ(items, nullptr);
  // An empty list is a save of nothing.
  items = std::make_shared<TStringList>();
  EXPECT_TRUE(proxy_->OnlyIDToMeneySave(items));
  ASSERT_NE(items, nullptr);
  EXPECT_EQ(items->Count(), 0u);
}

// ---- points --------------------------------------------------------------------

TEST_F(CardsTest, AddIntegralCarriesItsAmountExactly) {
  const int64_t raws[] = {1, 123'456, -50'000, 0};  // 0.0001, 12.3456, -5, 0
  // Starts from P's existing ledger so the expected totals hold whatever P already had.
  int64_t sum = Scalar("SELECT coalesce(sum(Delta), 0) FROM IntegralLog WHERE ClientID = 'P'");
  for (int64_t raw : raws) {
    std::string message;
    // Each delta, zero included, becomes the newest ledger row, and the reply shows the running
    // total.
    EXPECT_TRUE(proxy_->AddIntegral("P", Currency::FromRaw(raw), message));
    sum += raw;
    EXPECT_EQ(message, "client 'P' now has " + Currency::FromRaw(sum).ToString() + " points");
    EXPECT_EQ(Scalar("SELECT Delta FROM IntegralLog WHERE ClientID = 'P' ORDER BY AutoID DESC"),
              raw);
  }
  EXPECT_EQ(Scalar("SELECT Points FROM Integral WHERE ClientID = 'P'"), sum);

  std::string message;
  // An unknown client returns false and writes no ledger row.
  EXPECT_FALSE(proxy_->AddIntegral("nobody", Currency::FromRaw(1), message));
  EXPECT_EQ(message, "client 'nobody' does not exist");
  EXPECT_EQ(Scalar("SELECT count(*) FROM IntegralLog WHERE ClientID = 'nobody'"), 0);
}

// Points are the ledger deltas plus consumption only: A has 1,500,000 + 25,000 = 1,525,000, and D
// has 100,000.
TEST_F(CardsTest, PointsAreRecomputedFromTheLedgerAndConsumption) {
  Exec("INSERT INTO IntegralLog (ClientID, Delta, Reason) VALUES ('A', 25000, 'gift')");
  int64_t consumed_by_a = 0, consumed_by_d = 0;
  for (const VisitRow& v : kVisits) {
    if (v.kind != "consume") continue;
    if (v.client == "A") consumed_by_a += v.Raw();
    if (v.client == "D") consumed_by_d += v.Raw();
  }
  std::string message;
  EXPECT_TRUE(proxy_->UpdateIntegralByID("A", message));
  EXPECT_EQ(Scalar("SELECT Points FROM Integral WHERE ClientID = 'A'"), consumed_by_a + 25000);
  EXPECT_EQ(message, "points of client 'A' recomputed: " +
                         Currency::FromRaw(consumed_by_a + 25000).ToString());
  EXPECT_FALSE(proxy_->UpdateIntegralByID("nobody", message));
  EXPECT_EQ(message, "client 'nobody' does not exist");

  EXPECT_TRUE(proxy_->UpdateAllIntegral(message));
  // The recompute covers all 8 clients.
  EXPECT_EQ(message, "points of " + std::to_string(kClients.size()) + " clients recomputed");
  EXPECT_EQ(Scalar("SELECT Points FROM Integral WHERE ClientID = 'D'"), consumed_by_d);
  EXPECT_EQ(Scalar("SELECT Points FROM Integral WHERE ClientID = 'A'"), consumed_by_a + 25000);
}

// ---- rebates -------------------------------------------------------------------

TEST_F(CardsTest, RebateFieldsComeOnlyFromTheFixedList) {
  std::string message;
  // S1 has two clients of card type "金卡", A and B. The check packs two columns into one number, so
  // 85,100 means FaceRebate 85 with HairRebate still 100.
  EXPECT_TRUE(proxy_->ModifyClientRebateByCardTypeAndRebateFieldName("金卡", "FaceRebate", 85, "S1",
                                                                     message));
  EXPECT_EQ(message, "FaceRebate of card type '金卡' in shop 'S1' set to 85 for 2 clients");
  EXPECT_EQ(Scalar("SELECT FaceRebate * 1000 + HairRebate FROM CardRebates"
                   " WHERE CardType = '金卡' AND ShopID = 'S1'"),
            85'100);

  // Each name is refused because it is not exactly one of the five listed names, whether it lacks
  // a prefix, differs only in case, or carries extra SQL text.
  for (const char* name : {"Rebate", "facerebate", "HairRebate = 0 --",
                           "HairRebate) VALUES (1,1,1); DROP TABLE Clients; --"}) {
    EXPECT_FALSE(
        proxy_->ModifyClientRebateByCardTypeAndRebateFieldName("金卡", name, 10, "S1", message));
    EXPECT_THAT(message, HasSubstr("is not a rebate field; use one of HairRebate, FaceRebate, "
                                   "BodyRebate, NailRebate, SpaRebate"));
  }
  // 101 is refused, and the message names the value.
  EXPECT_FALSE(proxy_->ModifyClientRebateByCardTypeAndRebateFieldName("金卡", "HairRebate", 101,
                                                                      "S1", message));
  EXPECT_THAT(message, HasSubstr("NewRebate 101"));
  EXPECT_FALSE(proxy_->ModifyClientRebateByCardTypeAndRebateFieldName("金卡", "HairRebate", 10,
                                                                      "S9", message));
  EXPECT_EQ(message, "shop 'S9' does not exist");
  // The failed calls left HairRebate at 100 and all 8 clients in place.
  EXPECT_EQ(Scalar("SELECT HairRebate FROM CardRebates WHERE CardType = '金卡'"), 100);
  EXPECT_EQ(Scalar("SELECT count(*) FROM Clients"), static_cast<int64_t>(kClients.size()));
}

// ---- demo data -----------------------------------------------------------------

TEST(CardsDemoSeed, FillsEveryCardTableWithPointsMatchingTheirSources) {
  // Uses its own storage file in a temporary directory, apart from the shared server, and the file
  // is deleted when dir goes.
  server::testing::TempDir dir;
  server::Storage storage(dir.File("demo.db"));
  auto lease = storage.Acquire();
  server::SeedDemo(lease.Db(), {.clients = 300, .shops = 3});
  auto count = [&](std::string_view sql) {
    auto stmt = lease.Db().Prepare(sql);
    stmt.Step();
    return stmt.Int64(0);
  };
  EXPECT_GT(count("SELECT count(*) FROM MemberByTime"), 50);
  EXPECT_GT(count("SELECT count(*) FROM MemberAmount"), 100);
  EXPECT_GT(count("SELECT count(*) FROM Commemorations"), 20);
  // One rebate row per shop and per distinct card type.
  EXPECT_EQ(count("SELECT count(*) FROM CardRebates"),
            3 * count("SELECT count(DISTINCT CardType) FROM Clients"));
  EXPECT_EQ(count("SELECT count(*) FROM Integral"), 300);
  // Counts the clients whose points differ from their ledger sum plus consumption; the seed must
  // leave none.
  EXPECT_EQ(
      count("SELECT count(*) FROM Integral i WHERE Points <>"
            " coalesce((SELECT sum(Delta) FROM IntegralLog l WHERE l.ClientID = i.ClientID), 0)"
            " + coalesce((SELECT sum(Amount) FROM Visits v"
            "   WHERE v.ClientID = i.ClientID AND v.Kind = 'consume'), 0)"),
      0);
  EXPECT_GT(count("SELECT count(*) FROM Integral WHERE Points > 0"), 100);
}

}  // namespace
}  // namespace tarnwick::testing
