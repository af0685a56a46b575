// The statistics and report methods end to end: the real server on
// loopback over a small fixture, called through TClientRuleClient. Every
// expected figure is worked out here from the fixture rows themselves.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app_server/methods/ServerClock.h"
#include "datapacket/Packet.h"
#include "dbx/Errors.h"
#include "dbx/SqlConnection.h"
#include "server_methods/ProxyClassUnt.h"
#include "tests/support/ServerFixture.h"

namespace tarnwick::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// One client of the fixture. A missing birthday is bound as NULL, and GetGroupByAge is expected to
// put that client in the "unknown" band.
struct ClientRow {
  std::string id, name, shop;
  std::optional<std::string> birthday;
};
// One row of Visits. Amounts are written in whole units and scaled by Raw, so every expected money
// figure below is in the same raw scale that Money reads back.
struct VisitRow {
  std::string checkout, client, shop, time, kind;
  std::optional<std::string> part;
  int64_t yuan;
  int uses;
  // VisitTime has the form "YYYY-MM-DD HH:MM:SS". The first 10 characters are therefore the day
  // and the first 7 the month, and both compare correctly as plain strings.
  std::string Day() const { return time.substr(0, 10); }
  std::string Month() const { return time.substr(0, 7); }
  // Every kind other than "supplement" counts as a served visit. So the "course" row V05 counts as
  // a visit and as consumption.
  bool Served() const { return kind != "supplement"; }
  int64_t Raw() const { return yuan * Currency::kScale; }
};
struct LogRow {
  std::string client, shop, action, op, time;
};

// A, B and D have S1 as home shop and C has S2. C still visits S1 (V08), which separates reports
// keyed on home shop from reports keyed on where the visit happened.
const std::vector<ClientRow> kClients = {
    {"A", "甲", "S1", "1990-03-04"},
    {"B", "乙", "S1", "2010-01-01"},
    {"C", "丙", "S2", std::nullopt},
    {"D", "丁", "S1", "1960-05-05"},
};

// Visit 5 is a session of course K1.
const std::vector<VisitRow> kVisits = {
    {"V01", "A", "S1", "2025-01-05 10:00:00", "consume", "hair", 100, 0},
    {"V02", "A", "S1", "2025-01-05 15:30:00", "consume", "face", 0, 2},
    {"V03", "A", "S1", "2025-01-20 11:00:00", "supplement", std::nullopt, 1000, 0},
    {"V04", "A", "S2", "2025-02-03 09:00:00", "consume", "hair", 200, 0},
    {"V05", "A", "S1", "2025-02-10 12:00:00", "course", "body", 0, 1},
    {"V06", "B", "S1", "2025-01-07 16:00:00", "consume", "hair", 50, 1},
    {"V07", "B", "S1", "2025-02-14 17:00:00", "supplement", std::nullopt, 500, 0},
    {"V08", "C", "S1", "2025-01-05 18:00:00", "consume", "nail", 80, 0},
    {"V09", "C", "S2", "2025-02-01 10:00:00", "consume", "spa", 120, 0},
    {"V10", "D", "S1", "2025-01-10 10:00:00", "consume", "hair", 300, 0},
    {"V11", "A", "S1", "2024-12-20 10:00:00", "supplement", std::nullopt, 2000, 0},
    {"V12", "A", "S1", "2024-12-21 10:00:00", "consume", "face", 150, 0},
    {"V13", "A", "S1", "2025-01-31 23:59:59", "consume", "hair", 10, 0},
};

// The times sit around kToday. One is exactly at the start of a nine-day window, one is a second
// before today's midnight, and one is after today, which no window may include.
const std::vector<LogRow> kLogs = {
    {"A", "S1", "冻结", "admin", "2025-03-10 09:00:00"},      // today
    {"B", "S1", "解冻", "admin", "2025-03-09 23:59:59"},      // yesterday
    {"C", "S2", "挂失", "前台01", "2025-03-01 00:00:00"},     // nine days ago
    {"D", "S1", "修改资料", "admin", "2025-03-11 08:00:00"},  // tomorrow
};
// This takes effect only where ControlLogCountsBackFromToday installs it as the server's current
// date.
constexpr const char* kToday = "2025-03-10";

// Copies the matching rows of kVisits in fixture order. Tests that compare sequences use this
// order as the expected one, e.g. V01, V02, V03, V13 for client A in January.
template <typename Pred>
std::vector<VisitRow> Where(Pred pred) {
  std::vector<VisitRow> out;
  std::copy_if(kVisits.begin(), kVisits.end(), std::back_inserter(out), pred);
  return out;
}

// Both days are inclusive. Days are zero-padded ISO strings, so string comparison follows date
// order, and an inverted range matches nothing.
bool InDays(const VisitRow& v, const std::string& first, const std::string& last) {
  return v.Day() >= first && v.Day() <= last;
}

// Precondition: id is one of the ids in kClients.
const ClientRow& ClientOf(const std::string& id) {
  return *std::find_if(kClients.begin(), kClients.end(),
                       [&](const ClientRow& c) { return c.id == id; });
}

class ReportsTest : public ::testing::Test {
 protected:
  // Seeds the database once for the whole suite. Shops go in first, then clients, visits and
  // courses. The CourseSessions insert looks up V05's AutoID, so it must follow the visit inserts.
  // The client connection opens only after all rows exist.
  static void SetUpTestSuite() {
    server_ = std::make_unique<ServerFixture>();
    auto lease = server_->GetStorage().Acquire();
    server::Database& db = lease.Db();
    db.Exec("INSERT INTO Shops VALUES ('S1', '一店'), ('S2', '二店')");
    auto client =
        db.Prepare("INSERT INTO Clients (ID, Name, ShopID, Birthday) VALUES (?, ?, ?, ?)");
    for (const ClientRow& c : kClients) {
      // Reset lets the single prepared statement be rebound for every row.
      client.Reset();
      client.BindAll(c.id, c.name, c.shop, c.birthday).Run();
    }
    auto visit = db.Prepare(
        "INSERT INTO Visits (CheckOutID, ClientID, ShopID, VisitTime, Kind, Part, Amount, UseCount)"
        " VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    for (const VisitRow& v : kVisits) {
      visit.Reset();
      // Amount is stored in raw scaled form, so Money() can compare it directly with Raw().
      visit.BindAll(v.checkout, v.client, v.shop, v.time, v.kind, v.part, v.Raw(), v.uses).Run();
    }
    // K1 is bought on 2025-01-02, inside January, and K2 on 2024-11-01, before it. Both belong to
    // A at S1, which is why S1's CourseCount is 2. The second statement links V05 as K1's only
    // session, giving 1 used and 9 remaining of 10.
    db.Exec(
        "INSERT INTO Courses (ID, ClientID, ShopID, Name, Part, TotalSessions, Price, CheckDate)"
        " VALUES ('K1', 'A', 'S1', '全身按摩', 'body', 10, 20000000, '2025-01-02'),"
        "        ('K2', 'A', 'S1', '面部护理', 'face', 5, 5000000, '2024-11-01');"
        "INSERT INTO CourseSessions (VisitID, CourseID)"
        " SELECT AutoID, 'K1' FROM Visits WHERE CheckOutID = 'V05';");
    auto log = db.Prepare(
        "INSERT INTO ControlLog (ClientID, ShopID, Action, Operator, LogTime) VALUES (?, ?, ?, ?, "
        "?)");
    for (const LogRow& l : kLogs) {
      log.Reset();
      log.BindAll(l.client, l.shop, l.action, l.op, l.time).Run();
    }

    connection_ = std::make_unique<TSQLConnection>();
    server_->Connect(*connection_);
  }

  // The connection is dropped before the server it talks to.
  static void TearDownTestSuite() {
    connection_.reset();
    server_.reset();
  }

  // Each test builds its own proxy over the one shared connection.
  void SetUp() override {
    proxy_ = std::make_unique<TClientRuleClient>(connection_->DBXConnection());
  }

  // Looks a field up by name. A missing field records a non-fatal failure that names it, so the
  // test keeps reporting its other checks.
  static int Col(const PacketReader& r, std::string_view name) {
    const int f = r.FieldIndex(name);
    EXPECT_GE(f, 0) << "no field " << name;
    return f;
  }
  static std::string Text(const PacketReader& r, size_t row, std::string_view name) {
    return r.DisplayText(row, static_cast<size_t>(Col(r, name)));
  }
  static int64_t Int(const PacketReader& r, size_t row, std::string_view name) {
    return r.Integer(row, static_cast<size_t>(Col(r, name)));
  }
  // Reads the currency column as its raw scaled integer, the same units as VisitRow::Raw, so no
  // rounding enters the comparisons.
  static int64_t Money(const PacketReader& r, size_t row, std::string_view name) {
    return r.CurrencyValue(row, static_cast<size_t>(Col(r, name))).Raw();
  }
  // Returns the display text of one field for every row, in the order the server returned them. It
  // checks both contents and ordering.
  static std::vector<std::string> Column(const PacketReader& r, std::string_view name) {
    std::vector<std::string> out;
    for (size_t row = 0; row < r.RowCount(); ++row) out.push_back(Text(r, row, name));
    return out;
  }

  // One server and one connection for the whole suite.
  static std::unique_ptr<ServerFixture> server_;
  static std::unique_ptr<TSQLConnection> connection_;
  std::unique_ptr<TClientRuleClient> proxy_;
};

std::unique_ptr<ServerFixture> ReportsTest::server_;
std::unique_ptr<TSQLConnection> ReportsTest::connection_;

// For an empty list the sum is 0, the figure expected for empty days and groups.
int64_t SumRaw(const std::vector<VisitRow>& rows) {
  int64_t sum = 0;
  for (const VisitRow& v : rows) sum += v.Raw();
  return sum;
}
int SumUses(const std::vector<VisitRow>& rows) {
  int sum = 0;
  for (const VisitRow& v : rows) sum += v.uses;
  return sum;
}

TEST_F(ReportsTest, VisitAndSupplementCountsPerMonth) {
  PacketReader visits(proxy_->GetVVisitCount("A"));
  // These are client A's served visits per month across all shops. 2024-12 has V12 (1 visit, 150).
  // 2025-01 has V01, V02 and V13 (3 visits, 110, 2 uses). 2025-02 has V04 at S2 and V05 (2 visits,
  // 200, 1 use). The map iterates months in ascending order, which is the row order expected from
  // the server.
  std::map<std::string, std::vector<VisitRow>> by_month;
  for (const VisitRow& v : Where([](auto& v) { return v.client == "A" && v.Served(); })) {
    by_month[v.Month()].push_back(v);
  }
  ASSERT_EQ(visits.RowCount(), by_month.size());
  size_t row = 0;
  for (const auto& [month, rows] : by_month) {
    EXPECT_EQ(Text(visits, row, "Month"), month);
    EXPECT_EQ(Int(visits, row, "VisitCount"), static_cast<int64_t>(rows.size()));
    EXPECT_EQ(Money(visits, row, "Amount"), SumRaw(rows));
    EXPECT_EQ(Int(visits, row, "UseCount"), SumUses(rows));
    ++row;
  }

  PacketReader supplements(proxy_->GetVSupplementCount("A"));
  // A's supplements are V03 (2025-01, 1000) and V11 (2024-12, 2000). The fixture lists V03 first,
  // so sup[1] is December. December is the earliest month and therefore row 0; row 1 is January
  // with one supplement.
  auto sup = Where([](auto& v) { return v.client == "A" && v.kind == "supplement"; });
  ASSERT_EQ(supplements.RowCount(), sup.size());  // one per month in the fixture
  EXPECT_EQ(Text(supplements, 0, "Month"), sup[1].Month());
  EXPECT_EQ(Money(supplements, 0, "Amount"), sup[1].Raw());
  EXPECT_EQ(Int(supplements, 1, "SupplementCount"), 1);
}

TEST_F(ReportsTest, ClientRowsAndDaysOfOneShop) {
  // A at S1 in January gives V01, V02, V03 and V13. V04 is at S2 and V05 is in February, so both
  // stay out. The supplement V03 is included as an ordinary row.
  auto jan = Where([](auto& v) {
    return v.client == "A" && v.shop == "S1" && InDays(v, "2025-01-01", "2025-01-31");
  });
  PacketReader rows(proxy_->GetVByBetweenDate("2025-01-01", "2025-01-31", "S1", "A"));
  std::vector<std::string> expected;
  for (const VisitRow& v : jan) expected.push_back(v.checkout);
  EXPECT_EQ(Column(rows, "CheckOutID"), expected);  // the last second of the end day counts
  // VisitTime comes back as the full date and time, not just the day.
  EXPECT_EQ(Text(rows, 0, "VisitTime"), jan[0].time);

  PacketReader days(proxy_->GetClientOneDay("2025-01-01", "2025-01-31", "S1", "A"));
  // Three days result. 01-05 has two served visits, 100 consumed and 2 uses. 01-20 has only V03,
  // so zero visits but 1000 supplemented. 01-31 has V13, one visit and 10. A day holding only a
  // supplement still gets a row.
  std::map<std::string, std::vector<VisitRow>> by_day;
  for (const VisitRow& v : jan) by_day[v.Day()].push_back(v);
  ASSERT_EQ(days.RowCount(), by_day.size());
  size_t row = 0;
  for (const auto& [day, list] : by_day) {
    auto served = std::count_if(list.begin(), list.end(), [](auto& v) { return v.Served(); });
    int64_t consume = 0, supplement = 0;
    for (const VisitRow& v : list) (v.Served() ? consume : supplement) += v.Raw();
    EXPECT_EQ(Text(days, row, "Day"), day);
    EXPECT_EQ(Int(days, row, "VisitCount"), served);
    EXPECT_EQ(Money(days, row, "ConsumeAmount"), consume);
    EXPECT_EQ(Money(days, row, "SupplementAmount"), supplement);
    EXPECT_EQ(Int(days, row, "UseCount"), SumUses(list));
    ++row;
  }

  PacketReader daily(proxy_->GetClientDailyConsumeReport("2025-01-01", "2025-01-31", "S1", "A"));
  // Supplements are left out, leaving the pairs (01-05, face), (01-05, hair) and (01-31, hair), so
  // three rows. Row 0 being face shows that rows are ordered by day and then by part.
  std::set<std::pair<std::string, std::string>> day_parts;
  for (const VisitRow& v : jan) {
    if (v.Served()) day_parts.insert({v.Day(), v.part.value_or("")});
  }
  ASSERT_EQ(daily.RowCount(), day_parts.size());
  EXPECT_EQ(Text(daily, 0, "Day"), "2025-01-05");
  EXPECT_EQ(Text(daily, 0, "Part"), "face");
  EXPECT_EQ(Int(daily, 0, "UseCount"), 2);

  PacketReader timed(proxy_->GetClientTimeConsumeReport("2025-01-01", "2025-02-28", "S1", "A"));
  // Only V02 (2 uses) and V05 (1 use) have uses in the range, so the expected running totals are 2
  // and then 3.
  auto used = Where([](auto& v) {
    return v.client == "A" && v.shop == "S1" && v.uses > 0 && InDays(v, "2025-01-01", "2025-02-28");
  });
  ASSERT_EQ(timed.RowCount(), used.size());
  int running = 0;
  for (size_t i = 0; i < used.size(); ++i) {
    running += used[i].uses;
    EXPECT_EQ(Text(timed, i, "CheckOutID"), used[i].checkout);
    EXPECT_EQ(Int(timed, i, "RunningUseCount"), running);
  }
}

TEST_F(ReportsTest, CoursesBoughtAndTaken) {
  // This range holds K1's purchase on its CheckDate and V05 as its session. K2 was bought before
  // the range and has no session, so it is absent. Entries come in date order.
  PacketReader unioned(proxy_->GetUnionCourse("2025-01-01", "2025-02-28", "A"));
  EXPECT_THAT(Column(unioned, "Entry"), ElementsAre("buy", "session"));
  EXPECT_THAT(Column(unioned, "Day"), ElementsAre("2025-01-02", "2025-02-10"));
  EXPECT_THAT(Column(unioned, "CourseID"), ElementsAre("K1", "K1"));
  EXPECT_EQ(Money(unioned, 0, "Amount"), 2000 * Currency::kScale);

  // The wider range holds both purchases, ordered by CheckDate: K2 (2024-11-01), then K1
  // (2025-01-02). K1 has the single session V05, so 1 is used and 10 - 1 = 9 remain; K2 has none
  // used.
  PacketReader bought(proxy_->GetVCourseByCheckDate("2024-01-01", "2025-01-31", "A"));
  EXPECT_THAT(Column(bought, "CourseID"), ElementsAre("K2", "K1"));
  EXPECT_EQ(Int(bought, 1, "UsedSessions"), 1);
  EXPECT_EQ(Int(bought, 1, "RemainingSessions"), 9);
  EXPECT_EQ(Int(bought, 0, "UsedSessions"), 0);
}

TEST_F(ReportsTest, GroupingsByPartAndAge) {
  // These are the served S1 visits of every client in January and February: V01, V02, V05, V06,
  // V08, V10 and V13. Grouped by part they give body 1, face 1, nail 1 with 80, and hair 4 visits
  // from A, B and D totalling 460.
  auto served = Where([](auto& v) {
    return v.shop == "S1" && v.Served() && InDays(v, "2025-01-01", "2025-02-28");
  });
  std::map<std::string, std::vector<VisitRow>> by_part;
  for (const VisitRow& v : served) by_part[v.part.value_or("")].push_back(v);
  // An empty part selects every part. Passing "hair" below narrows the result to the single hair
  // row.
  PacketReader parts(proxy_->GetGroupByPart("2025-01-01", "2025-02-28", "", "S1"));
  ASSERT_EQ(parts.RowCount(), by_part.size());
  size_t row = 0;
  for (const auto& [part, list] : by_part) {
    std::set<std::string> clients;
    for (const VisitRow& v : list) clients.insert(v.client);
    EXPECT_EQ(Text(parts, row, "Part"), part);
    EXPECT_EQ(Int(parts, row, "VisitCount"), static_cast<int64_t>(list.size()));
    EXPECT_EQ(Int(parts, row, "ClientCount"), static_cast<int64_t>(clients.size()));
    EXPECT_EQ(Money(parts, row, "Amount"), SumRaw(list));
    ++row;
  }
  PacketReader hair(proxy_->GetGroupByPart("2025-01-01", "2025-02-28", "hair", "S1"));
  ASSERT_EQ(hair.RowCount(), 1u);
  EXPECT_EQ(Money(hair, 0, "Amount"), SumRaw(by_part["hair"]));

  // Expected bands come from the birth year alone, against 2025, the year passed as aNowYear. A
  // (1990) is 35, in "30-39". B (2010) is 15, in "<20". D (1960) is 65, in "60+". C has no
  // birthday. The integer in the key orders the bands: 1 for "<20", 2 to 5 for the decades, 6 for
  // "60+" and 7 for "unknown".
  auto band = [](const ClientRow& c) -> std::pair<int, std::string> {
    if (!c.birthday) return {7, "unknown"};
    const int age = 2025 - std::stoi(c.birthday->substr(0, 4));
    if (age < 20) return {1, "<20"};
    if (age >= 60) return {6, "60+"};
    const int decade = age / 10 * 10;
    return {age / 10, std::to_string(decade) + "-" + std::to_string(decade + 9)};
  };
  std::map<std::pair<int, std::string>, std::vector<VisitRow>> by_band;
  // The expected rows are <20 with V06 and 50, 30-39 with four visits and 110, 60+ with V10 and
  // 300, and unknown with V08 and 80.
  for (const VisitRow& v : served) by_band[band(ClientOf(v.client))].push_back(v);
  PacketReader ages(proxy_->GetGroupByAge("2025-01-01", "2025-02-28", "2025", "S1"));
  ASSERT_EQ(ages.RowCount(), by_band.size());
  row = 0;
  for (const auto& [key, list] : by_band) {
    EXPECT_EQ(Text(ages, row, "AgeGroup"), key.second);
    EXPECT_EQ(Int(ages, row, "VisitCount"), static_cast<int64_t>(list.size()));
    EXPECT_EQ(Money(ages, row, "Amount"), SumRaw(list));
    ++row;
  }
}

TEST_F(ReportsTest, ConsumptionAtAndAwayFromTheShop) {
  // "Mine" means the client's home shop is S1, not where the visit happened. C is therefore left
  // out even though V08 took place at S1.
  auto mine = [](const VisitRow& v) { return ClientOf(v.client).shop == "S1"; };
  auto period = [](const VisitRow& v) {
    return v.Served() && InDays(v, "2025-01-01", "2025-02-28");
  };
  std::map<std::string, std::vector<VisitRow>> at, away;
  // Keys are "client/shop", so the map orders rows by client and then by shop. At S1 this gives A
  // (V01, V02, V05, V13: 110 and 3 uses), B (V06: 50 and 1 use) and D (V10: 300). Away there is
  // only A at S2 with V04, 200.
  for (const VisitRow& v : Where([&](auto& v) { return mine(v) && period(v); })) {
    (v.shop == "S1" ? at : away)[v.client + "/" + v.shop].push_back(v);
  }
  PacketReader is(proxy_->GetVClientConsumeIsShopID("2025-01-01", "2025-02-28", "S1"));
  ASSERT_EQ(is.RowCount(), at.size());
  size_t row = 0;
  for (const auto& [key, list] : at) {
    EXPECT_EQ(Text(is, row, "ClientID"), list[0].client);
    EXPECT_EQ(Money(is, row, "Amount"), SumRaw(list));
    EXPECT_EQ(Int(is, row, "UseCount"), SumUses(list));
    ++row;
  }
  PacketReader not_is(proxy_->GetVClientConsumeNotShopID("2025-01-01", "2025-02-28", "S1"));
  ASSERT_EQ(not_is.RowCount(), away.size());
  EXPECT_EQ(Text(not_is, 0, "ShopID"), "S2");
  EXPECT_EQ(Text(not_is, 0, "ShopName"), "二店");
  EXPECT_EQ(Money(not_is, 0, "Amount"), SumRaw(away.begin()->second));
}

TEST_F(ReportsTest, OutAndSupplementPercentages) {
  // Any kind of visit at S1 counts, supplements included, and so do clients whose home is another
  // shop. January gives A, B, C and D. February gives A (V05) and B (the supplement V07), so 2 of
  // 4 returned and the out percentage is 100 * 2 / 4 = 50.
  auto clients_in = [](const std::string& first, const std::string& last) {
    std::set<std::string> out;
    for (const VisitRow& v : kVisits) {
      if (v.shop == "S1" && InDays(v, first, last)) out.insert(v.client);
    }
    return out;
  };
  const auto before = clients_in("2025-01-01", "2025-01-31");
  const auto after = clients_in("2025-02-01", "2025-02-28");
  size_t returned = 0;
  for (const std::string& c : before) returned += after.count(c);
  PacketReader out(
      proxy_->GetClientOutPercentage("2025-01-01", "2025-01-31", "2025-02-01", "2025-02-28", "S1"));
  ASSERT_EQ(out.RowCount(), 1u);
  EXPECT_EQ(Int(out, 0, "BeforeClients"), static_cast<int64_t>(before.size()));
  EXPECT_EQ(Int(out, 0, "ReturnedClients"), static_cast<int64_t>(returned));
  const size_t f = static_cast<size_t>(Col(out, "OutPercentage"));
  EXPECT_DOUBLE_EQ(out.Float(0, f), 100.0 * (before.size() - returned) / before.size());

  // Only S1's own clients A, B and D form the base. The single January supplement at S1 is A's
  // V03, so the share is 100 * 1 / 3 = 33.33... The 0.005 tolerance accepts a value rounded to two
  // decimals.
  std::set<std::string> own, topped;
  for (const ClientRow& c : kClients) {
    if (c.shop == "S1") own.insert(c.id);
  }
  for (const VisitRow& v : kVisits) {
    if (v.kind == "supplement" && v.shop == "S1" && own.count(v.client) &&
        InDays(v, "2025-01-01", "2025-01-31")) {
      topped.insert(v.client);
    }
  }
  PacketReader sup(proxy_->GetClientSupplePercentage("2025-01-01", "2025-01-31", "S1"));
  ASSERT_EQ(sup.RowCount(), 1u);
  EXPECT_EQ(Int(sup, 0, "ClientCount"), static_cast<int64_t>(own.size()));
  EXPECT_EQ(Int(sup, 0, "SuppleClients"), static_cast<int64_t>(topped.size()));
  EXPECT_NEAR(sup.Float(0, static_cast<size_t>(Col(sup, "SupplePercentage"))),
              100.0 * topped.size() / own.size(), 0.005);

  // An inverted period has no clients to compare: no row at all.
  EXPECT_EQ(
      PacketReader(proxy_->GetClientSupplePercentage("2025-01-31", "2025-01-01", "S1")).RowCount(),
      0u);
}

TEST_F(ReportsTest, EverySingleDayHasOneRowPerDayWithZerosOnEmptyDays) {
  // Every day in the range is listed, even without visits. 01-05 has V01, V02 and V08: 3 visits, 2
  // clients (A and C) and 180. 01-07 has V06 only. 01-04, 01-06 and 01-08 come back as zeros.
  PacketReader days(proxy_->GetEverySingleDay("2025-01-04", "2025-01-08", "S1"));
  EXPECT_THAT(Column(days, "Day"),
              ElementsAre("2025-01-04", "2025-01-05", "2025-01-06", "2025-01-07", "2025-01-08"));
  for (size_t row = 0; row < days.RowCount(); ++row) {
    const std::string day = Text(days, row, "Day");
    auto list = Where([&](auto& v) { return v.shop == "S1" && v.Day() == day && v.Served(); });
    std::set<std::string> clients;
    for (const VisitRow& v : list) clients.insert(v.client);
    EXPECT_EQ(Int(days, row, "VisitCount"), static_cast<int64_t>(list.size())) << day;
    EXPECT_EQ(Int(days, row, "ClientCount"), static_cast<int64_t>(clients.size())) << day;
    EXPECT_EQ(Money(days, row, "ConsumeAmount"), SumRaw(list)) << day;
  }
  // Across a month end and a leap day.
  EXPECT_EQ(PacketReader(proxy_->GetEverySingleDay("2024-02-27", "2024-03-01", "S1")).RowCount(),
            4u);
  // An inverted range gives no rows, and a one-day range gives exactly one.
  EXPECT_EQ(PacketReader(proxy_->GetEverySingleDay("2025-01-08", "2025-01-04", "S1")).RowCount(),
            0u);
  EXPECT_EQ(PacketReader(proxy_->GetEverySingleDay("2025-01-04", "2025-01-04", "S1")).RowCount(),
            1u);
  // A range of over a century is refused with an error instead of producing a row per day.
  EXPECT_THAT([&] { proxy_->GetEverySingleDay("1900-01-01", "2025-01-01", "S1"); },
              ::testing::ThrowsMessage<std::exception>(HasSubstr("ask for a shorter range")));
}

TEST_F(ReportsTest, ShopTotalsMonthlyFeesAndClientStatistics) {
  // S1 holds eight served visits (V01, V02, V05, V06, V08, V10, V12, V13) totalling 690 and three
  // supplements (V03, V07, V11) totalling 3500. SupplementAmount is therefore the difference of
  // the two sums. ClientCount counts the home clients A, B and D, not visitors such as C.
  auto s1 = Where([](auto& v) { return v.shop == "S1"; });
  auto served = Where([](auto& v) { return v.shop == "S1" && v.Served(); });
  PacketReader total(proxy_->GetVTotalDataByShopID("S1"));
  ASSERT_EQ(total.RowCount(), 1u);
  EXPECT_EQ(Text(total, 0, "ShopName"), "一店");
  EXPECT_EQ(Int(total, 0, "ClientCount"), 3);
  EXPECT_EQ(Int(total, 0, "VisitCount"), static_cast<int64_t>(served.size()));
  EXPECT_EQ(Money(total, 0, "ConsumeAmount"), SumRaw(served));
  EXPECT_EQ(Money(total, 0, "SupplementAmount"), SumRaw(s1) - SumRaw(served));
  EXPECT_EQ(Int(total, 0, "CourseCount"), 2);
  // The earliest S1 visit is the December supplement V11, so supplements count towards FirstVisit.
  EXPECT_EQ(Text(total, 0, "FirstVisit"), "2024-12-20 10:00:00");
  // An unknown shop yields no row, not a row of zeros.
  EXPECT_EQ(PacketReader(proxy_->GetVTotalDataByShopID("S9")).RowCount(), 0u);

  std::map<std::string, std::vector<VisitRow>> by_month;
  // Monthly fees include supplements: 2024-12 is 2000 + 150 = 2150, 2025-01 is 1540, and 2025-02
  // is 500 from V07 alone.
  for (const VisitRow& v : s1) by_month[v.Month()].push_back(v);
  PacketReader fees(proxy_->GetMonthFeeDataByShopID("S1"));
  ASSERT_EQ(fees.RowCount(), by_month.size());
  size_t row = 0;
  for (const auto& [month, list] : by_month) {
    EXPECT_EQ(Text(fees, row, "Month"), month);
    EXPECT_EQ(Money(fees, row, "TotalAmount"), SumRaw(list));
    ++row;
  }

  // Every client who visited S1 in January gets a row, including C, whose HomeShopID comes back as
  // S2. LastVisit for A is V13 at 23:59:59, the last entry of A's fixture-ordered list.
  auto jan = Where([](auto& v) { return v.shop == "S1" && InDays(v, "2025-01-01", "2025-01-31"); });
  std::map<std::string, std::vector<VisitRow>> by_client;
  for (const VisitRow& v : jan) by_client[v.client].push_back(v);
  PacketReader stats(proxy_->GetClientStatisticsInfo("2025-01-01", "2025-01-31", "S1"));
  ASSERT_EQ(stats.RowCount(), by_client.size());
  row = 0;
  for (const auto& [client, list] : by_client) {
    EXPECT_EQ(Text(stats, row, "ClientID"), client);
    EXPECT_EQ(Text(stats, row, "HomeShopID"), ClientOf(client).shop);
    EXPECT_EQ(Text(stats, row, "LastVisit"), list.back().time);
    ++row;
  }
}

TEST_F(ReportsTest, UseCountOfAClient) {
  // Use counts span every shop. A has V02 (2) and V05 (1) in the range, so 3. An empty year, an
  // unknown client and an inverted range all yield 0, not an error.
  auto uses = [](const std::string& client, const std::string& first, const std::string& last) {
    return SumUses(Where([&](auto& v) { return v.client == client && InDays(v, first, last); }));
  };
  EXPECT_EQ(proxy_->GetClientUseCountByCurDay("A", "2025-01-01", "2025-02-28"),
            uses("A", "2025-01-01", "2025-02-28"));
  EXPECT_EQ(proxy_->GetClientUseCountByCurDay("A", "2023-01-01", "2023-12-31"), 0);
  EXPECT_EQ(proxy_->GetClientUseCountByCurDay("nobody", "2025-01-01", "2025-02-28"), 0);
  EXPECT_EQ(proxy_->GetClientUseCountByCurDay("A", "2025-02-28", "2025-01-01"), 0);
}

TEST_F(ReportsTest, ControlLogCountsBackFromToday) {
  // Pins the server's "today" to kToday for this test's scope, so the windows below are measured
  // from 2025-03-10.
  server::ScopedServerToday today(kToday);
  struct Case {
    int32_t days;
    std::vector<std::string> times;
  };
  // A window of n days reaches back to today minus n and ends with today. 0 gives only today, 1
  // adds the row a second before midnight, and 9 reaches exactly 2025-03-01 00:00:00. A
  // two-billion-day window returns the same three rows, and D's row dated tomorrow never appears.
  // Rows come in time order.
  for (const Case& c : std::vector<Case>{
           {0, {"2025-03-10 09:00:00"}},
           {1, {"2025-03-09 23:59:59", "2025-03-10 09:00:00"}},
           {9, {"2025-03-01 00:00:00", "2025-03-09 23:59:59", "2025-03-10 09:00:00"}},
           {2'000'000'000, {"2025-03-01 00:00:00", "2025-03-09 23:59:59", "2025-03-10 09:00:00"}},
       }) {
    PacketReader log(proxy_->GetClientControlLogReport(c.days));
    EXPECT_EQ(Column(log, "LogTime"), c.times) << c.days;
  }
  PacketReader log(proxy_->GetClientControlLogReport(0));
  // Name is the client's name taken from Clients, here A's.
  EXPECT_EQ(Text(log, 0, "Name"), "甲");
  EXPECT_EQ(Text(log, 0, "Action"), "冻结");
  // Negative day counts are refused, and the message names the parameter and the value.
  EXPECT_THAT([&] { proxy_->GetClientControlLogReport(-1); },
              ::testing::ThrowsMessage<std::exception>(HasSubstr("aDayCount -1 is negative")));
}

TEST_F(ReportsTest, MonthSettlementCarriesBalancesForward) {
  // Start is inclusive and end is exclusive, matching the check v.time >= end below; both bounds
  // are full date-times.
  const std::string start = "2025-01-01 00:00:00", end = "2025-02-01 00:00:00";
  PacketReader settle(proxy_->GetClientMonthSettlement("S1", start, end));
  std::vector<std::string> expected_ids;
  for (const ClientRow& c : kClients) {
    if (c.shop == "S1") expected_ids.push_back(c.id);
  }
  ASSERT_EQ(Column(settle, "ClientID"), expected_ids);  // all S1 clients have visits before end
  for (size_t row = 0; row < settle.RowCount(); ++row) {
    const std::string id = Text(settle, row, "ClientID");
    // The opening balance sums everything before start, with supplements positive and served
    // visits negative. A opens at 2000 - 150 = 1850, adds 1000 and consumes 110 in January, and
    // closes at 2740. B closes at -50 and D at -300, so balances can go negative. C is absent
    // because its home shop is S2.
    int64_t opening = 0, supplement = 0, consumption = 0;
    for (const VisitRow& v : kVisits) {
      if (v.client != id || v.time >= end) continue;
      const int64_t signed_raw = v.Served() ? -v.Raw() : v.Raw();
      if (v.time < start) {
        opening += signed_raw;
      } else {
        (v.Served() ? consumption : supplement) += v.Raw();
      }
    }
    EXPECT_EQ(Money(settle, row, "OpeningBalance"), opening) << id;
    EXPECT_EQ(Money(settle, row, "Supplement"), supplement) << id;
    EXPECT_EQ(Money(settle, row, "Consumption"), consumption) << id;
    EXPECT_EQ(Money(settle, row, "ClosingBalance"), opening + supplement - consumption) << id;
  }
  // Swapped bounds give an empty result, not an error.
  EXPECT_EQ(PacketReader(proxy_->GetClientMonthSettlement("S1", end, start)).RowCount(), 0u);
}

// Each message names the parameter as the method declares it and quotes the value. Real calendar
// checks apply: month 13 and 30 February are refused even though they fit the digit pattern. A
// slash-separated date, an empty string, a two-digit year, and a date where a date-time is
// required are refused too.
TEST_F(ReportsTest, MalformedTextsAreRefusedNamingTheParameter) {
  struct Case {
    std::function<void()> call;
    std::string message;
  };
  TClientRuleClient& p = *proxy_;
  const std::vector<Case> cases = {
      {[&] { p.GetEverySingleDay("2025-13-01", "2025-01-31", "S1"); },
       "aStartDate '2025-13-01' is not a date of the form YYYY-MM-DD"},
      {[&] { p.GetEverySingleDay("2025-01-01", "2025-02-30", "S1"); },
       "aEndDate '2025-02-30' is not a date of the form YYYY-MM-DD"},
      {[&] { p.GetVByBetweenDate("2025/01/01", "2025-01-31", "S1", "A"); },
       "startDate '2025/01/01' is not a date"},
      {[&] { p.GetClientOneDay("", "2025-01-31", "S1", "A"); }, "aSatrtDate '' is not a date"},
      {[&] { p.GetGroupByAge("2025-01-01", "2025-01-31", "25", "S1"); },
       "aNowYear '25' is not a year of the form YYYY"},
      {[&] { p.GetClientMonthSettlement("S1", "2025-01-01", "2025-02-01 00:00:00"); },
       "aStartDateTime '2025-01-01' is not a date-time of the form YYYY-MM-DD HH:MM:SS"},
      {[&] { p.GetClientOutPercentage("2025-01-01", "2025-01-31", "2025-02-01", "x", "S1"); },
       "aAfterEndDate 'x'"},
  };
  // HasSubstr lets each case check only part of the message, such as the parameter and its quoted
  // value.
  for (const Case& c : cases) {
    EXPECT_THAT(c.call, ::testing::ThrowsMessage<std::exception>(HasSubstr(c.message)));
  }
  // The proxy and the connection stay usable after the refusals.
  EXPECT_EQ(PacketReader(p.GetEverySingleDay("2025-01-01", "2025-01-02", "S1")).RowCount(), 2u);
}

}  // namespace
}  // namespace tarnwick::testing
