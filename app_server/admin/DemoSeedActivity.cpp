/*
 * Seeds a year of activity for clients already in the database. Shop ids and client rows are read
 * back in ID order, the days of the demo year are listed, and each client gets draws for visits,
 * supplements, perhaps one course with sessions, and control-log entries. All writes go through
 * ActivityWriter, which prepares its four inserts once and numbers checkouts across all clients.
 * The generator is seeded from seed XORed with a constant, so its stream differs from the one that
 * made the clients.
 */
#include "app_server/admin/DemoSeedActivity.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "app_server/admin/DemoRandom.h"
#include "app_server/storage/Database.h"

namespace tarnwick::server {
namespace {

constexpr std::array<std::string_view, 5> kParts{"hair", "face", "body", "nail", "spa"};
constexpr std::array<std::string_view, 5> kCourseNames{"护发疗程", "面部护理", "全身按摩",
                                                       "美甲套餐", "水疗套餐"};
constexpr std::array<std::string_view, 5> kActions{"冻结", "解冻", "挂失", "重置密码", "修改资料"};
constexpr std::array<std::string_view, 4> kOperators{"admin", "前台01", "前台02", "店长"};
constexpr std::array<int, 4> kSupplementYuan{500, 1000, 2000, 5000};
constexpr std::array<int, 3> kCourseSessions{6, 10, 12};
constexpr int64_t kYuan = 10000;  // CURRENCY holds ten-thousandths

// Every day of the demo year as "YYYY-MM-DD", in order.
std::vector<std::string> DemoDays() {
  // The list starts at 2024-06-01 and ends when it reaches kDemoActivityLastDay, giving 214 + 151
  // = 365 days. Zero-padded ISO text sorts in date order, which the lower_bound in
  // SeedDemoActivity relies on.
  static constexpr int kDaysIn[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  std::vector<std::string> days;
  int y = 2024, m = 6, d = 1;
  char text[32];
  for (;;) {
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", y, m, d);
    days.emplace_back(text);
    if (days.back() == kDemoActivityLastDay) break;
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    // February gains a day in leap years by the Gregorian rule (divisible by 4, except centuries
    // not divisible by 400).
    if (++d > kDaysIn[m - 1] + (m == 2 && leap ? 1 : 0)) {
      d = 1;
      if (++m > 12) {
        m = 1;
        ++y;
      }
    }
  }
  return days;
}

struct DemoClient {
  std::string id;
  std::string shop;
  std::string created;
};

class ActivityWriter {
 public:
  // Each statement is prepared once here and reset before every reuse.
  explicit ActivityWriter(Database& db)
      : db_(db),
        visit_(db.Prepare(
            "INSERT INTO Visits (CheckOutID, ClientID, ShopID, VisitTime, Kind, Part, Amount, "
            "UseCount) VALUES (?, ?, ?, ?, ?, ?, ?, ?)")),
        course_(db.Prepare(
            "INSERT INTO Courses (ID, ClientID, ShopID, Name, Part, TotalSessions, Price, "
            "CheckDate) VALUES (?, ?, ?, ?, ?, ?, ?, ?)")),
        session_(db.Prepare("INSERT INTO CourseSessions (VisitID, CourseID) VALUES (?, ?)")),
        log_(db.Prepare("INSERT INTO ControlLog (ClientID, ShopID, Action, Operator, LogTime) "
                        "VALUES (?, ?, ?, ?, ?)")) {}

  // Checkout ids run DV000000001, DV000000002 and so on across all clients. An empty part is
  // stored as NULL. The return value is the new Visits rowid, which Session links to a course.
  int64_t Visit(const DemoClient& c, std::string_view shop, const std::string& time,
                std::string_view kind, std::string_view part, int64_t amount, int uses) {
    char checkout[24];
    std::snprintf(checkout, sizeof checkout, "DV%09lld", ++checkouts_);
    visit_.Reset();
    visit_
        .BindAll(std::string_view(checkout), c.id, shop, time, kind,
                 part.empty() ? std::nullopt : std::optional(part), amount, uses)
        .Run();
    return db_.LastInsertRowId();
  }

  void Course(const std::string& id, const DemoClient& c, std::string_view name,
              std::string_view part, int sessions, int64_t price, const std::string& day) {
    course_.Reset();
    course_.BindAll(id, c.id, c.shop, name, part, sessions, price, day).Run();
  }

  void Session(int64_t visit_id, const std::string& course_id) {
    session_.Reset();
    session_.BindAll(visit_id, course_id).Run();
  }

  void Log(const DemoClient& c, std::string_view action, std::string_view op,
           const std::string& time) {
    log_.Reset();
    log_.BindAll(c.id, c.shop, action, op, time).Run();
  }

 private:
  Database& db_;
  Statement visit_, course_, session_, log_;
  long long checkouts_ = 0;
};

// Hours run 09 to 20, minutes and seconds 00 to 59.
std::string TimeOn(const std::string& day, DemoRandom& rng) {
  char text[32];
  std::snprintf(text, sizeof text, "%s %02u:%02u:%02u", day.c_str(), 9 + rng.Below(12),
                rng.Below(60), rng.Below(60));
  return text;
}

}  // namespace

void SeedDemoActivity(Database& db, uint64_t seed) {
  std::vector<std::string> shops;
  {
    Statement stmt = db.Prepare("SELECT ID FROM Shops ORDER BY ID");
    while (stmt.Step()) shops.emplace_back(stmt.Text(0));
  }
  std::vector<DemoClient> clients;
  {
    Statement stmt = db.Prepare("SELECT ID, ShopID, CreateDate FROM Clients ORDER BY ID");
    while (stmt.Step()) {
      clients.push_back(
          {std::string(stmt.Text(0)), std::string(stmt.Text(1)), std::string(stmt.Text(2))});
    }
  }
  // With no shops or no clients nothing is written.
  if (shops.empty() || clients.empty()) return;

  const std::vector<std::string> days = DemoDays();
  ActivityWriter out(db);
  DemoRandom rng(seed ^ 0x5eed'ac71'71e5ULL);
  int course_number = 0;
  for (const DemoClient& c : clients) {
    // Nobody comes before joining; those who joined after the year stay idle.
    const size_t first =
        static_cast<size_t>(std::lower_bound(days.begin(), days.end(), c.created) - days.begin());
    if (first >= days.size()) continue;
    const uint32_t span = static_cast<uint32_t>(days.size() - first);
    // Uniform over the days from first to the end of the year; span is at least 1 because of the
    // check above.
    auto any_day = [&] { return days[first + rng.Below(span)]; };

    // About one client in seven never comes; the rest from twice a year to
    // about every other week.
    const bool dormant = rng.Percent(15);
    // A non-dormant client has 2 to 29 visits.
    const int visits = dormant ? 0 : 2 + static_cast<int>(rng.Below(28));
    for (int v = 0; v < visits; ++v) {
      // 80% of visits are at the home shop; the rest pick any shop, the home shop included.
      const std::string_view shop = rng.Percent(80)
                                        ? std::string_view(c.shop)
                                        : std::string_view(shops[rng.Below(shops.size())]);
      const std::string_view part = kParts[rng.Below(kParts.size())];
      // Three visits in ten are paid with time-card uses instead of money.
      const bool time_card = rng.Percent(30);
      // A paid visit costs 50 to 799 yuan; 120 yuan, for example, is stored as 1,200,000. A
      // time-card visit costs nothing and uses one or two times.
      const int64_t amount = time_card ? 0 : (50 + rng.Below(750)) * kYuan;
      const int uses = time_card ? 1 + static_cast<int>(rng.Below(2)) : 0;
      out.Visit(c, shop, TimeOn(any_day(), rng), "consume", part, amount, uses);
    }
    // Zero to four top-ups, always at the home shop and with no part.
    const int supplements = dormant ? 0 : static_cast<int>(rng.Below(5));
    for (int s = 0; s < supplements; ++s) {
      out.Visit(c, c.shop, TimeOn(any_day(), rng), "supplement", "",
                kSupplementYuan[rng.Below(kSupplementYuan.size())] * kYuan, 0);
    }
    if (!dormant && rng.Percent(20)) {
      char id[24];
      // Course ids run K0000001 upward across all clients. The price is total × (150 to 299 yuan)
      // × kYuan.
      std::snprintf(id, sizeof id, "K%07d", ++course_number);
      const size_t part_index = rng.Below(kParts.size());
      const int total = kCourseSessions[rng.Below(kCourseSessions.size())];
      const size_t bought = first + rng.Below(span);
      out.Course(id, c, kCourseNames[part_index], kParts[part_index], total,
                 total * (150 + rng.Below(150)) * kYuan, days[bought]);
      // Sessions every one to three weeks from the day after buying, until
      // the course or the year runs out.
      size_t day = bought;
      // The first session falls 7 to 21 days after the purchase, never on the purchase day. A
      // course bought late in the year stops at its last day with fewer sessions than total. Each
      // session is a zero-amount, one-use "course" visit linked to the course.
      for (int taken = 0; taken < total; ++taken) {
        day += 7 + rng.Below(15);
        if (day >= days.size()) break;
        const int64_t visit =
            out.Visit(c, c.shop, TimeOn(days[day], rng), "course", kParts[part_index], 0, 1);
        out.Session(visit, id);
      }
    }
    // Control-log entries are drawn for dormant clients too: one to three entries at random times
    // within their span.
    if (rng.Percent(10)) {
      const int entries = 1 + static_cast<int>(rng.Below(3));
      for (int e = 0; e < entries; ++e) {
        out.Log(c, kActions[rng.Below(kActions.size())], kOperators[rng.Below(kOperators.size())],
                TimeOn(any_day(), rng));
      }
    }
  }
}

}  // namespace tarnwick::server
