/*
 * Answers eleven per-client report methods, each registered by name in RegisterReportsMethods.
 * Every handler reads its parameters from the MethodCall, mostly a day range through ReadDayRange.
 * It binds them in order as ?1, ?2 and so on to one SQL statement and sets the rows as the call's
 * result through ReportPacket, which is given the types of the computed columns.
 * GetClientUseCountByCurDay answers one 32-bit number instead of rows. GetClientControlLogReport
 * counts its days back from ServerToday.
 */
#include "app_server/methods/Reports.h"

#include <cstdint>
#include <limits>
#include <string>

#include "app_server/methods/MethodCall.h"
#include "app_server/methods/ReportSupport.h"
#include "app_server/methods/ServerClock.h"
#include "app_server/methods/TextForms.h"
#include "app_server/storage/QueryPacket.h"

// A "visit" below is a Visits row of kind consume or course (the client
// was served); a supplement is a top-up of stored value. Amounts are
// CURRENCY sums, counts Int32.
namespace tarnwick::server {
namespace {

constexpr FieldType kText = FieldType::kText;
constexpr FieldType kInt32 = FieldType::kInt32;
constexpr FieldType kMoney = FieldType::kCurrency;
constexpr FieldType kDate = FieldType::kDate;

// Groups one client's visits by calendar month. The first seven characters of a stored time of the
// form YYYY-MM-DD... give YYYY-MM, which also sorts in time order. A month without visits gives no
// row.
void GetVVisitCount(MethodCall& call) {
  call.SetResult(ReportPacket(
      call.Db(),
      "SELECT substr(VisitTime, 1, 7) AS Month, count(*) AS VisitCount,"
      " sum(Amount) AS Amount, sum(UseCount) AS UseCount"
      " FROM Visits WHERE ClientID = ?1 AND Kind IN ('consume', 'course')"
      " GROUP BY Month ORDER BY Month",
      {{"Month", kText}, {"VisitCount", kInt32}, {"Amount", kMoney}, {"UseCount", kInt32}},
      call.Text("aClientID")));
}

// Uses the same monthly grouping as GetVVisitCount but counts only supplement rows, so there is no
// use count.
void GetVSupplementCount(MethodCall& call) {
  call.SetResult(ReportPacket(
      call.Db(),
      "SELECT substr(VisitTime, 1, 7) AS Month, count(*) AS SupplementCount,"
      " sum(Amount) AS Amount"
      " FROM Visits WHERE ClientID = ?1 AND Kind = 'supplement'"
      " GROUP BY Month ORDER BY Month",
      {{"Month", kText}, {"SupplementCount", kInt32}, {"Amount", kMoney}}, call.Text("aClientID")));
}

// Lists a client's rows of every kind at one shop. Comparing VisitTime with the day after the last
// day keeps the whole last day: a time on that day sorts after the day's bare date text but before
// the next day's. AutoID breaks ties between rows with the same time.
void GetVByBetweenDate(MethodCall& call) {
  const DayRange range = ReadDayRange(call, "startDate", "endDate");
  call.SetResult(ReportPacket(
      call.Db(),
      "SELECT AutoID, CheckOutID, ClientID, ShopID, VisitTime, Kind, Part, Amount, UseCount"
      " FROM Visits WHERE ClientID = ?1 AND ShopID = ?2 AND VisitTime >= ?3 AND VisitTime < ?4"
      " ORDER BY VisitTime, AutoID",
      {}, call.Text("aClientId"), call.Text("aShopId"), range.start, range.end_exclusive));
}

// The LEFT JOINs keep a course visit that has no CourseSessions row, and its CourseID and
// CourseName come back null. Each session row counts as one session, and on the same day 'buy'
// sorts before 'session'.
void GetUnionCourse(MethodCall& call) {
  const DayRange range = ReadDayRange(call, "aStartDate", "aEndDate");
  // Courses bought and sessions taken, in one list by day.
  call.SetResult(ReportPacket(
      call.Db(),
      "SELECT 'buy' AS Entry, CheckDate AS Day, ID AS CourseID, Name AS CourseName, Part, ShopID,"
      "  TotalSessions AS Sessions, Price AS Amount"
      " FROM Courses WHERE ClientID = ?1 AND CheckDate >= ?2 AND CheckDate < ?3"
      " UNION ALL"
      " SELECT 'session', substr(v.VisitTime, 1, 10), c.ID, c.Name, v.Part, v.ShopID, 1, v.Amount"
      " FROM Visits v LEFT JOIN CourseSessions s ON s.VisitID = v.AutoID"
      "  LEFT JOIN Courses c ON c.ID = s.CourseID"
      " WHERE v.ClientID = ?1 AND v.Kind = 'course' AND v.VisitTime >= ?2 AND v.VisitTime < ?3"
      " ORDER BY Day, Entry, CourseID",
      {{"Entry", kText},
       {"Day", kDate},
       {"CourseID", kText},
       {"CourseName", kText},
       {"Part", kText},
       {"ShopID", kText},
       {"Sessions", kInt32},
       {"Amount", kMoney}},
      call.Text("aID"), range.start, range.end_exclusive));
}

// UsedSessions counts a course's sessions over all time. The range only picks courses by
// CheckDate. coalesce gives 0 to a course with no sessions. A course of 10 sessions with 3 taken
// shows RemainingSessions 7.
void GetVCourseByCheckDate(MethodCall& call) {
  const DayRange range = ReadDayRange(call, "aStartDate", "aEndDate");
  call.SetResult(
      ReportPacket(call.Db(),
                   "SELECT c.ID AS CourseID, c.Name AS CourseName, c.Part, c.ShopID, c.CheckDate,"
                   "  c.TotalSessions, c.Price, coalesce(u.Used, 0) AS UsedSessions,"
                   "  c.TotalSessions - coalesce(u.Used, 0) AS RemainingSessions"
                   " FROM Courses c LEFT JOIN"
                   "  (SELECT CourseID, count(*) AS Used FROM CourseSessions GROUP BY CourseID) u"
                   "  ON u.CourseID = c.ID"
                   " WHERE c.ClientID = ?1 AND c.CheckDate >= ?2 AND c.CheckDate < ?3"
                   " ORDER BY c.CheckDate, c.ID",
                   {{"UsedSessions", kInt32}, {"RemainingSessions", kInt32}}, call.Text("aID"),
                   range.start, range.end_exclusive));
}

// In SQLite a comparison is 0 or 1, so sum(Kind <> 'supplement') counts the rows that are not
// supplements. The two amount columns split by the same test, while UseCount sums rows of every
// kind.
void GetClientOneDay(MethodCall& call) {
  const DayRange range = ReadDayRange(call, "aSatrtDate", "aEndDate");
  call.SetResult(ReportPacket(
      call.Db(),
      "SELECT substr(VisitTime, 1, 10) AS Day, sum(Kind <> 'supplement') AS VisitCount,"
      "  sum(CASE WHEN Kind <> 'supplement' THEN Amount ELSE 0 END) AS ConsumeAmount,"
      "  sum(CASE WHEN Kind = 'supplement' THEN Amount ELSE 0 END) AS SupplementAmount,"
      "  sum(UseCount) AS UseCount"
      " FROM Visits WHERE ClientID = ?1 AND ShopID = ?2 AND VisitTime >= ?3 AND VisitTime < ?4"
      " GROUP BY Day ORDER BY Day",
      {{"Day", kDate},
       {"VisitCount", kInt32},
       {"ConsumeAmount", kMoney},
       {"SupplementAmount", kMoney},
       {"UseCount", kInt32}},
      call.Text("aClientId"), call.Text("aShopId"), range.start, range.end_exclusive));
}

void GetClientUseCountByCurDay(MethodCall& call) {
  const DayRange range = ReadDayRange(call, "aStartDate", "aEndDate");
  // An aggregate without GROUP BY always yields one row, and coalesce turns the null sum of no
  // rows into 0, so one Step reads a value. This total covers every kind at every shop.
  Statement stmt = call.Db().Prepare(
      "SELECT coalesce(sum(UseCount), 0) FROM Visits"
      " WHERE ClientID = ?1 AND VisitTime >= ?2 AND VisitTime < ?3");
  stmt.BindAll(call.Text("aClientID"), range.start, range.end_exclusive);
  stmt.Step();
  const int64_t uses = stmt.Int64(0);
  // The sum is 64-bit but the result is sent as Int32, so a total outside that range is refused
  // rather than cut short.
  if (uses > std::numeric_limits<int32_t>::max() || uses < std::numeric_limits<int32_t>::min()) {
    throw MethodError("the use count of client '" + call.Text("aClientID") + "' (" +
                      std::to_string(uses) + ") does not fit a 32-bit result");
  }
  call.SetResult(static_cast<int32_t>(uses));
}

// Using coalesce in both the column and the GROUP BY puts rows with a null Part into the same
// group as rows with an empty Part.
void GetClientDailyConsumeReport(MethodCall& call) {
  const DayRange range = ReadDayRange(call, "aStartDate", "aEndDate");
  call.SetResult(ReportPacket(
      call.Db(),
      "SELECT substr(VisitTime, 1, 10) AS Day, coalesce(Part, '') AS Part, count(*) AS VisitCount,"
      "  sum(Amount) AS Amount, sum(UseCount) AS UseCount"
      " FROM Visits WHERE ClientID = ?1 AND ShopID = ?2 AND VisitTime >= ?3 AND VisitTime < ?4"
      "  AND Kind IN ('consume', 'course')"
      " GROUP BY Day, coalesce(Part, '') ORDER BY Day, Part",
      {{"Day", kDate},
       {"Part", kText},
       {"VisitCount", kInt32},
       {"Amount", kMoney},
       {"UseCount", kInt32}},
      call.Text("aClientId"), call.Text("aShopID"), range.start, range.end_exclusive));
}

// The window sums only the rows left after WHERE, so the running count starts at the range's first
// visit. It uses the output's order, so it reads down the list: uses of 2, 1 and 3 give 2, 3 and
// 6.
void GetClientTimeConsumeReport(MethodCall& call) {
  const DayRange range = ReadDayRange(call, "aStartDate", "aEndDate");
  // Each visit that used the time card, with the uses so far in the range.
  call.SetResult(ReportPacket(
      call.Db(),
      "SELECT VisitTime, CheckOutID, Kind, Part, UseCount,"
      "  sum(UseCount) OVER (ORDER BY VisitTime, AutoID ROWS UNBOUNDED PRECEDING)"
      "   AS RunningUseCount"
      " FROM Visits WHERE ClientID = ?1 AND ShopID = ?2 AND VisitTime >= ?3 AND VisitTime < ?4"
      "  AND UseCount > 0"
      " ORDER BY VisitTime, AutoID",
      {{"RunningUseCount", kInt32}}, call.Text("aClientId"), call.Text("aShopID"), range.start,
      range.end_exclusive));
}

void GetClientControlLogReport(MethodCall& call) {
  const int32_t day_count = call.Int32("aDayCount");
  if (day_count < 0) {
    throw MethodError("aDayCount " + std::to_string(day_count) +
                      " is negative; give 0 for today only or the number of days before today "
                      "to include");
  }
  const int64_t today = ParseDateParam("the server's date", ServerToday());
  constexpr int64_t kFirstDay = -719162;  // 0001-01-01
  // With aDayCount 7 the rows cover eight days, from seven days before today through today. A very
  // large count stops at kFirstDay.
  const int64_t first = today - day_count < kFirstDay ? kFirstDay : today - day_count;
  // The upper bound is the day after today, so entries logged today are kept. The LEFT JOIN keeps
  // log rows whose client is not in Clients, with a null Name.
  call.SetResult(
      ReportPacket(call.Db(),
                   "SELECT l.AutoID, l.LogTime, l.ClientID, c.Name, l.ShopID, l.Action, l.Operator"
                   " FROM ControlLog l LEFT JOIN Clients c ON c.ID = l.ClientID"
                   " WHERE l.LogTime >= ?1 AND l.LogTime < ?2 ORDER BY l.LogTime, l.AutoID",
                   {}, FormatDate(first), FormatDate(today + 1)));
}

// Settles stored value for each client whose home shop is aShopID, using their rows at any shop up
// to the end. Rows before the start make OpeningBalance: supplements add and other kinds subtract.
// Supplements of 500 and spending of 200 before the start, then 100 and 150 in the period, give
// 300 opening and 250 closing. The inner JOIN leaves out clients with no row before the end.
void GetClientMonthSettlement(MethodCall& call) {
  const std::string& start = call.Text("aStartDateTime");
  const std::string& end = call.Text("aEndDateTime");
  // The parsed seconds only decide ?4, and when the end is not after the start the outer WHERE
  // returns no rows. The bound texts themselves are compared as text with VisitTime.
  const int64_t start_s = ParseDateTimeParam("aStartDateTime", start);
  const int64_t end_s = ParseDateTimeParam("aEndDateTime", end);
  // Stored value: supplements add, consumption (consume and course visits)
  // spends. The period is [start, end) so that months chain without overlap.
  call.SetResult(ReportPacket(
      call.Db(),
      "SELECT ClientID, Name, OpeningBalance, Supplement, Consumption,"
      "  OpeningBalance + Supplement - Consumption AS ClosingBalance, VisitCount"
      " FROM (SELECT c.ID AS ClientID, c.Name AS Name,"
      "  sum(CASE WHEN v.VisitTime < ?2 THEN"
      "   (CASE WHEN v.Kind = 'supplement' THEN v.Amount ELSE -v.Amount END) ELSE 0 END)"
      "   AS OpeningBalance,"
      "  sum(CASE WHEN v.VisitTime >= ?2 AND v.Kind = 'supplement' THEN v.Amount ELSE 0 END)"
      "   AS Supplement,"
      "  sum(CASE WHEN v.VisitTime >= ?2 AND v.Kind <> 'supplement' THEN v.Amount ELSE 0 END)"
      "   AS Consumption,"
      "  sum(v.VisitTime >= ?2 AND v.Kind <> 'supplement') AS VisitCount"
      "  FROM Clients c JOIN Visits v ON v.ClientID = c.ID AND v.VisitTime < ?3"
      "  WHERE c.ShopID = ?1 GROUP BY c.ID)"
      " WHERE ?4 ORDER BY ClientID",
      {{"OpeningBalance", kMoney},
       {"Supplement", kMoney},
       {"Consumption", kMoney},
       {"ClosingBalance", kMoney},
       {"VisitCount", kInt32}},
      call.Text("aShopID"), start, end, start_s < end_s));
}

}  // namespace

// Binds each method name to its handler in this file.
void RegisterReportsMethods(Registry& registry) {
  registry.Register("GetVVisitCount", GetVVisitCount);
  registry.Register("GetVByBetweenDate", GetVByBetweenDate);
  registry.Register("GetVSupplementCount", GetVSupplementCount);
  registry.Register("GetUnionCourse", GetUnionCourse);
  registry.Register("GetVCourseByCheckDate", GetVCourseByCheckDate);
  registry.Register("GetClientOneDay", GetClientOneDay);
  registry.Register("GetClientUseCountByCurDay", GetClientUseCountByCurDay);
  registry.Register("GetClientDailyConsumeReport", GetClientDailyConsumeReport);
  registry.Register("GetClientTimeConsumeReport", GetClientTimeConsumeReport);
  registry.Register("GetClientControlLogReport", GetClientControlLogReport);
  registry.Register("GetClientMonthSettlement", GetClientMonthSettlement);
}

}  // namespace tarnwick::server
