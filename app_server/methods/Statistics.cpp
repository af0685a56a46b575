/*
 * Answers ten shop-wide statistics methods, registered by name in RegisterStatisticsMethods. Most
 * handlers read a day range with ReadDayRange and bind the shop ID, the range's start and the day
 * after its end into one SQL statement run through ReportPacket. A query that aggregates without
 * GROUP BY always gives one row. For that reason some of them bind a flag for a non-empty range
 * into WHERE or HAVING, so that an empty range gives no row. GetEverySingleDay builds its calendar
 * with a recursive query and refuses long ranges.
 */
#include "app_server/methods/Statistics.h"

#include <string>

#include "app_server/methods/MethodCall.h"
#include "app_server/methods/ReportSupport.h"
#include "app_server/methods/TextForms.h"
#include "app_server/storage/QueryPacket.h"

// A "visit" below is a Visits row of kind consume or course (the client
// was served); a supplement is a top-up of stored value. Ranges of days
// include both ends; an end before the start gives no rows.
namespace tarnwick::server {
namespace {

constexpr FieldType kText = FieldType::kText;
constexpr FieldType kInt32 = FieldType::kInt32;
constexpr FieldType kMoney = FieldType::kCurrency;
constexpr FieldType kDate = FieldType::kDate;
constexpr FieldType kDateTime = FieldType::kDateTime;
constexpr FieldType kFloat = FieldType::kFloat;

// GetEverySingleDay answers one row per day; ten years of rows is far
// more than a report needs and keeps one call from building millions.
constexpr int64_t kMaxEveryDayRange = 3660;

// A non-empty aPart keeps only that part, so it gives at most one row, and rows with a null Part
// drop out. With an empty aPart those rows group under ''. ClientCount counts each client once per
// part.
void GetGroupByPart(MethodCall& call) {
  const DayRange range = ReadDayRange(call, "aStartDate", "aEndDate");
  // An empty aPart groups every part.
  call.SetResult(ReportPacket(
      call.Db(),
      "SELECT coalesce(Part, '') AS Part, count(*) AS VisitCount,"
      "  count(DISTINCT ClientID) AS ClientCount, sum(Amount) AS Amount, sum(UseCount) AS UseCount"
      " FROM Visits WHERE ShopID = ?1 AND VisitTime >= ?2 AND VisitTime < ?3"
      "  AND Kind IN ('consume', 'course') AND (?4 = '' OR Part = ?4)"
      " GROUP BY coalesce(Part, '') ORDER BY Part",
      {{"Part", kText},
       {"VisitCount", kInt32},
       {"ClientCount", kInt32},
       {"Amount", kMoney},
       {"UseCount", kInt32}},
      call.Text("aShopID"), range.start, range.end_exclusive, call.Text("aPart")));
}

// Age is a year difference taken from the first four characters of Birthday. A client born in year
// Y, with aNowYear Y+35, is 35 and falls in band 3, '30-39'. Bands are numbered so that ORDER BY
// Band sorts youngest first and 'unknown' last, which sorting the labels as text would not do. A
// band without visits gives no row.
void GetGroupByAge(MethodCall& call) {
  const DayRange range = ReadDayRange(call, "aStartDate", "aEndDate");
  const int now_year = ParseYearParam("aNowYear", call.Text("aNowYear"));
  // Age is the age reached in aNowYear; no birthday, or one after that
  // year, is "unknown".
  call.SetResult(ReportPacket(
      call.Db(),
      "WITH aged AS ("
      "  SELECT v.ClientID, v.Amount, v.UseCount,"
      "   CASE WHEN c.Birthday IS NULL THEN NULL"
      "    ELSE ?4 - CAST(substr(c.Birthday, 1, 4) AS INTEGER) END AS Age"
      "  FROM Visits v JOIN Clients c ON c.ID = v.ClientID"
      "  WHERE v.ShopID = ?1 AND v.VisitTime >= ?2 AND v.VisitTime < ?3"
      "   AND v.Kind IN ('consume', 'course')),"
      " banded AS ("
      "  SELECT ClientID, Amount, UseCount,"
      "   CASE WHEN Age IS NULL OR Age < 0 THEN 7 WHEN Age < 20 THEN 1 WHEN Age < 30 THEN 2"
      "    WHEN Age < 40 THEN 3 WHEN Age < 50 THEN 4 WHEN Age < 60 THEN 5 ELSE 6 END AS Band"
      "  FROM aged)"
      " SELECT CASE Band WHEN 1 THEN '<20' WHEN 2 THEN '20-29' WHEN 3 THEN '30-39'"
      "   WHEN 4 THEN '40-49' WHEN 5 THEN '50-59' WHEN 6 THEN '60+' ELSE 'unknown' END AS AgeGroup,"
      "  count(DISTINCT ClientID) AS ClientCount, count(*) AS VisitCount,"
      "  sum(Amount) AS Amount, sum(UseCount) AS UseCount"
      " FROM banded GROUP BY Band ORDER BY Band",
      {{"AgeGroup", kText},
       {"ClientCount", kInt32},
       {"VisitCount", kInt32},
       {"Amount", kMoney},
       {"UseCount", kInt32}},
      call.Text("aShopID"), range.start, range.end_exclusive, now_year));
}

// A before client counts as returned when EXISTS finds one of their rows at the shop in the after
// period. coalesce turns the null sum over no clients into 0. With 40 before and 30 returned,
// OutClients is 10 and OutPercentage is 25.0. WHERE ?6 drops the single aggregate row when either
// range is empty.
void GetClientOutPercentage(MethodCall& call) {
  const DayRange before = ReadDayRange(call, "aBeforStartDate", "aBeforEndDate");
  const DayRange after = ReadDayRange(call, "aAfterStartDate", "aAfterEndDate");
  // Clients who came to the shop (any kind of visit) in the before period
  // and not in the after period, as a share of those who came before.
  call.SetResult(ReportPacket(
      call.Db(),
      "SELECT BeforeClients, ReturnedClients, BeforeClients - ReturnedClients AS OutClients,"
      "  CASE WHEN BeforeClients = 0 THEN 0.0"
      "   ELSE round(100.0 * (BeforeClients - ReturnedClients) / BeforeClients, 2) END"
      "   AS OutPercentage"
      " FROM (SELECT count(*) AS BeforeClients,"
      // "+a.ShopID" keeps the probe on the client's own index: one short
      // range per client instead of the shop's whole after period.
      "  coalesce(sum(EXISTS (SELECT 1 FROM Visits a WHERE a.ClientID = b.ClientID"
      "   AND +a.ShopID = ?1 AND a.VisitTime >= ?4 AND a.VisitTime < ?5)), 0) AS ReturnedClients"
      "  FROM (SELECT DISTINCT ClientID FROM Visits"
      "   WHERE ShopID = ?1 AND VisitTime >= ?2 AND VisitTime < ?3) b)"
      " WHERE ?6",
      {{"BeforeClients", kInt32},
       {"ReturnedClients", kInt32},
       {"OutClients", kInt32},
       {"OutPercentage", kFloat}},
      call.Text("aShopId"), before.start, before.end_exclusive, after.start, after.end_exclusive,
      !before.Empty() && !after.Empty()));
}

// The inner query sums each client's top-ups, so the LEFT JOIN keeps one row per home client.
// count(*) counts them all and count(s.ClientID) counts only those who topped up, so 30 of 200
// gives 15.0. HAVING ?4 removes the single row when the period is empty.
void GetClientSupplePercentage(MethodCall& call) {
  const DayRange period = ReadDayRange(call, "aBeforStartDate", "aBeforEndDate");
  // The shop's own clients, and those of them who topped up at the shop
  // in the period.
  call.SetResult(ReportPacket(
      call.Db(),
      "SELECT count(*) AS ClientCount, count(s.ClientID) AS SuppleClients,"
      "  coalesce(sum(s.Amount), 0) AS SupplementAmount,"
      "  CASE WHEN count(*) = 0 THEN 0.0"
      "   ELSE round(100.0 * count(s.ClientID) / count(*), 2) END AS SupplePercentage"
      " FROM Clients c LEFT JOIN"
      "  (SELECT ClientID, sum(Amount) AS Amount FROM Visits"
      "   WHERE ShopID = ?1 AND Kind = 'supplement' AND VisitTime >= ?2 AND VisitTime < ?3"
      "   GROUP BY ClientID) s ON s.ClientID = c.ID"
      " WHERE c.ShopID = ?1 HAVING ?4",
      {{"ClientCount", kInt32},
       {"SuppleClients", kInt32},
       {"SupplementAmount", kMoney},
       {"SupplePercentage", kFloat}},
      call.Text("aShopId"), period.start, period.end_exclusive, !period.Empty()));
}

// Both the visit and the client's home shop must be aShopID, so visits by other shops' clients are
// left out.
void GetVClientConsumeIsShopID(MethodCall& call) {
  const DayRange range = ReadDayRange(call, "aStartDate", "aEndDate");
  // The shop's own clients served at the shop.
  call.SetResult(ReportPacket(
      call.Db(),
      "SELECT v.ClientID, c.Name, count(*) AS VisitCount, sum(v.Amount) AS Amount,"
      "  sum(v.UseCount) AS UseCount"
      " FROM Visits v JOIN Clients c ON c.ID = v.ClientID"
      " WHERE v.ShopID = ?1 AND c.ShopID = ?1 AND v.VisitTime >= ?2 AND v.VisitTime < ?3"
      "  AND v.Kind IN ('consume', 'course')"
      " GROUP BY v.ClientID ORDER BY v.ClientID",
      {{"VisitCount", kInt32}, {"Amount", kMoney}, {"UseCount", kInt32}}, call.Text("aShopID"),
      range.start, range.end_exclusive));
}

// The inner join with Shops needs a Shops row for the visited shop. Only visits away from the
// client's home shop count.
void GetVClientConsumeNotShopID(MethodCall& call) {
  const DayRange range = ReadDayRange(call, "aStartDate", "aEndDate");
  // The shop's own clients served at other shops, one row per client and shop.
  call.SetResult(ReportPacket(
      call.Db(),
      "SELECT v.ClientID, c.Name, v.ShopID, s.Name AS ShopName, count(*) AS VisitCount,"
      "  sum(v.Amount) AS Amount, sum(v.UseCount) AS UseCount"
      " FROM Clients c JOIN Visits v ON v.ClientID = c.ID JOIN Shops s ON s.ID = v.ShopID"
      " WHERE c.ShopID = ?1 AND v.ShopID <> ?1 AND v.VisitTime >= ?2 AND v.VisitTime < ?3"
      "  AND v.Kind IN ('consume', 'course')"
      " GROUP BY v.ClientID, v.ShopID ORDER BY v.ClientID, v.ShopID",
      {{"VisitCount", kInt32}, {"Amount", kMoney}, {"UseCount", kInt32}}, call.Text("aShopID"),
      range.start, range.end_exclusive));
}

void GetEverySingleDay(MethodCall& call) {
  const DayRange range = ReadDayRange(call, "aStartDate", "aEndDate");
  // The span counts the days after the first. A span of 3659 means 3660 days and passes, while
  // 3660 is refused. An empty range gives a negative span and passes, and the seed's ?2 <= ?3 then
  // yields no days.
  if (range.last_day - range.first_day >= kMaxEveryDayRange) {
    throw MethodError("the range " + range.start + " to " + range.end + " holds more than " +
                      std::to_string(kMaxEveryDayRange) + " days; ask for a shorter range");
  }
  // Binds ?1 to the shop, and ?2 and ?3 to the first and last day for the calendar. The calendar
  // steps one day at a time with date() and compares days as text until it reaches the last day.
  // ?4, the day after the last, bounds the visits. The LEFT JOIN with coalesce gives each day
  // without visits a row of zeros.
  call.SetResult(ReportPacket(
      call.Db(),
      "WITH RECURSIVE days(Day) AS ("
      "  SELECT ?2 WHERE ?2 <= ?3"
      "  UNION ALL SELECT date(Day, '+1 day') FROM days WHERE Day < ?3),"
      " totals AS ("
      "  SELECT substr(VisitTime, 1, 10) AS Day, sum(Kind <> 'supplement') AS VisitCount,"
      "   count(DISTINCT ClientID) AS ClientCount,"
      "   sum(CASE WHEN Kind <> 'supplement' THEN Amount ELSE 0 END) AS ConsumeAmount,"
      "   sum(CASE WHEN Kind = 'supplement' THEN Amount ELSE 0 END) AS SupplementAmount,"
      "   sum(UseCount) AS UseCount"
      "  FROM Visits WHERE ShopID = ?1 AND VisitTime >= ?2 AND VisitTime < ?4 GROUP BY 1)"
      " SELECT d.Day AS Day, coalesce(t.VisitCount, 0) AS VisitCount,"
      "  coalesce(t.ClientCount, 0) AS ClientCount,"
      "  coalesce(t.ConsumeAmount, 0) AS ConsumeAmount,"
      "  coalesce(t.SupplementAmount, 0) AS SupplementAmount,"
      "  coalesce(t.UseCount, 0) AS UseCount"
      " FROM days d LEFT JOIN totals t ON t.Day = d.Day ORDER BY d.Day",
      {{"Day", kDate},
       {"VisitCount", kInt32},
       {"ClientCount", kInt32},
       {"ConsumeAmount", kMoney},
       {"SupplementAmount", kMoney},
       {"UseCount", kInt32}},
      call.Text("aShopID"), range.start, range.end, range.end_exclusive));
}

// Correlated subqueries count clients and courses, so the visit join does not multiply those
// counts. The LEFT JOIN keeps a shop with no visits: coalesce makes its sums 0, while FirstVisit
// and LastVisit stay null. The totals cover all time.
void GetVTotalDataByShopID(MethodCall& call) {
  // One row for a known shop, none for an unknown one.
  call.SetResult(ReportPacket(
      call.Db(),
      "SELECT s.ID AS ShopID, s.Name AS ShopName,"
      "  (SELECT count(*) FROM Clients WHERE ShopID = s.ID) AS ClientCount,"
      "  count(DISTINCT v.ClientID) AS ActiveClients,"
      "  coalesce(sum(v.Kind <> 'supplement'), 0) AS VisitCount,"
      "  coalesce(sum(CASE WHEN v.Kind <> 'supplement' THEN v.Amount ELSE 0 END), 0)"
      "   AS ConsumeAmount,"
      "  coalesce(sum(CASE WHEN v.Kind = 'supplement' THEN v.Amount ELSE 0 END), 0)"
      "   AS SupplementAmount,"
      "  coalesce(sum(v.UseCount), 0) AS UseCount,"
      "  (SELECT count(*) FROM Courses WHERE ShopID = s.ID) AS CourseCount,"
      "  min(v.VisitTime) AS FirstVisit, max(v.VisitTime) AS LastVisit"
      " FROM Shops s LEFT JOIN Visits v ON v.ShopID = s.ID WHERE s.ID = ?1 GROUP BY s.ID",
      {{"ClientCount", kInt32},
       {"ActiveClients", kInt32},
       {"VisitCount", kInt32},
       {"ConsumeAmount", kMoney},
       {"SupplementAmount", kMoney},
       {"UseCount", kInt32},
       {"CourseCount", kInt32},
       {"FirstVisit", kDateTime},
       {"LastVisit", kDateTime}},
      call.Text("aShopID")));
}

// Each row is either a supplement or not, so TotalAmount equals ConsumeAmount plus
// SupplementAmount for the month. There is no range, so every month the shop has rows for is
// returned.
void GetMonthFeeDataByShopID(MethodCall& call) {
  call.SetResult(ReportPacket(
      call.Db(),
      "SELECT substr(VisitTime, 1, 7) AS Month, sum(Kind <> 'supplement') AS VisitCount,"
      "  sum(CASE WHEN Kind <> 'supplement' THEN Amount ELSE 0 END) AS ConsumeAmount,"
      "  sum(CASE WHEN Kind = 'supplement' THEN Amount ELSE 0 END) AS SupplementAmount,"
      "  sum(Amount) AS TotalAmount"
      " FROM Visits WHERE ShopID = ?1 GROUP BY Month ORDER BY Month",
      {{"Month", kText},
       {"VisitCount", kInt32},
       {"ConsumeAmount", kMoney},
       {"SupplementAmount", kMoney},
       {"TotalAmount", kMoney}},
      call.Text("aShopID")));
}

// Rows of every kind count, so a client who only topped up appears with VisitCount 0. HomeShopID
// may differ from aShopID. Visits whose client is not in Clients drop out of the inner join.
void GetClientStatisticsInfo(MethodCall& call) {
  const DayRange range = ReadDayRange(call, "aStartDate", "aEndDate");
  // Every client with any visit at the shop in the range.
  call.SetResult(ReportPacket(
      call.Db(),
      "SELECT v.ClientID, c.Name, c.CardType, c.ShopID AS HomeShopID,"
      "  sum(v.Kind <> 'supplement') AS VisitCount,"
      "  sum(CASE WHEN v.Kind <> 'supplement' THEN v.Amount ELSE 0 END) AS ConsumeAmount,"
      "  sum(CASE WHEN v.Kind = 'supplement' THEN v.Amount ELSE 0 END) AS SupplementAmount,"
      "  sum(v.UseCount) AS UseCount, min(v.VisitTime) AS FirstVisit,"
      "  max(v.VisitTime) AS LastVisit"
      " FROM Visits v JOIN Clients c ON c.ID = v.ClientID"
      " WHERE v.ShopID = ?1 AND v.VisitTime >= ?2 AND v.VisitTime < ?3"
      " GROUP BY v.ClientID ORDER BY v.ClientID",
      {{"VisitCount", kInt32},
       {"ConsumeAmount", kMoney},
       {"SupplementAmount", kMoney},
       {"UseCount", kInt32},
       {"FirstVisit", kDateTime},
       {"LastVisit", kDateTime}},
      call.Text("aShopID"), range.start, range.end_exclusive));
}

}  // namespace

// Binds each method name to its handler in this file.
void RegisterStatisticsMethods(Registry& registry) {
  registry.Register("GetGroupByPart", GetGroupByPart);
  registry.Register("GetGroupByAge", GetGroupByAge);
  registry.Register("GetClientOutPercentage", GetClientOutPercentage);
  registry.Register("GetClientSupplePercentage", GetClientSupplePercentage);
  registry.Register("GetVClientConsumeIsShopID", GetVClientConsumeIsShopID);
  registry.Register("GetVClientConsumeNotShopID", GetVClientConsumeNotShopID);
  registry.Register("GetEverySingleDay", GetEverySingleDay);
  registry.Register("GetVTotalDataByShopID", GetVTotalDataByShopID);
  registry.Register("GetMonthFeeDataByShopID", GetMonthFeeDataByShopID);
  registry.Register("GetClientStatisticsInfo", GetClientStatisticsInfo);
}

}  // namespace tarnwick::server
