/*
 * Serves the reminder methods. These cover birthdays in a month-day range on the solar or lunar
 * calendar, clients with enough consumptions between two days, clients by the date of their last
 * visit, commemoration days, and time cards by end date. Each method returns either a packet or a
 * row count. The count methods reuse the list SQL, and the reachable variants wrap it to keep only
 * normal-state clients with a mobile number. Commemorations can also be edited: SaveCommemorate
 * applies a delta's inserted, modified and deleted rows, all or none, in one transaction. Inputs
 * are checked before any query runs.
 */
#include "app_server/methods/Reminders.h"

#include <optional>
#include <string>
#include <vector>

#include "app_server/methods/CardsQuery.h"
#include "app_server/methods/MethodCall.h"
#include "app_server/methods/ServerClock.h"
#include "app_server/methods/TextForms.h"
#include "datapacket/Packet.h"

namespace tarnwick::server {
namespace {

// A month-day range on one calendar; nullopt when both ends are empty (the
// calendar is not used). A range whose start lies after its end wraps over
// the year's end.
using MonthDayRange = std::optional<std::pair<std::string, std::string>>;

// Both text parameters must have been sent, and an empty text means that end is unused. The parse
// calls only check the texts and their results are dropped, so the range keeps the texts exactly
// as sent.
MonthDayRange ReadRange(const MethodCall& call, std::string_view start_name,
                        std::string_view end_name, bool lunar) {
  const std::string& start = call.Text(start_name);
  const std::string& end = call.Text(end_name);
  if (start.empty() && end.empty()) return std::nullopt;
  if (start.empty() || end.empty()) {
    // With aStartMmDd set and aEndMmDd empty, the message begins "aEndMmDd is empty while
    // aStartMmDd is set".
    throw MethodError(std::string(start.empty() ? start_name : end_name) + " is empty while " +
                      std::string(start.empty() ? end_name : start_name) +
                      " is set; give both ends of the range or leave both empty");
  }
  if (lunar) {
    ParseLunarMonthDayParam(start_name, start);
    ParseLunarMonthDayParam(end_name, end);
  } else {
    ParseMonthDayParam(start_name, start);
    ParseMonthDayParam(end_name, end);
  }
  return std::make_pair(start, end);
}

// ?1 shop, ?2/?3 solar range, ?4/?5 lunar range (null: calendar unused).
constexpr std::string_view kBirthdaySql =
    "SELECT c.ID, c.Name, c.NameABC, c.Phone, c.MoveTel, c.ShopID, s.Name AS ShopName,"
    " c.CardType, c.State, c.Birthday, c.LunarBirthday, c.Gender"
    " FROM Clients c JOIN Shops s ON s.ID = c.ShopID"
    " WHERE c.ShopID = ?1 AND ("
    "  (?2 IS NOT NULL AND c.Birthday IS NOT NULL AND CASE WHEN ?2 <= ?3"
    "    THEN substr(c.Birthday, 6, 5) BETWEEN ?2 AND ?3"
    "    ELSE substr(c.Birthday, 6, 5) >= ?2 OR substr(c.Birthday, 6, 5) <= ?3 END)"
    "  OR (?4 IS NOT NULL AND c.LunarBirthday IS NOT NULL AND CASE WHEN ?4 <= ?5"
    "    THEN c.LunarBirthday BETWEEN ?4 AND ?5"
    "    ELSE c.LunarBirthday >= ?4 OR c.LunarBirthday <= ?5 END))"
    " ORDER BY c.ID";

// Clients a reminder can reach: normal state and a mobile number.
constexpr std::string_view kReachable = " WHERE State = '0' AND coalesce(MoveTel, '') <> ''";

// An unset optional binds as null, which turns off that calendar's leg of kBirthdaySql through its
// IS NOT NULL test. With both calendars unset, no client matches.
struct BirthdayArgs {
  std::string shop;
  std::optional<std::string> solar_start, solar_end, lunar_start, lunar_end;
};

BirthdayArgs ReadBirthdayArgs(const MethodCall& call) {
  BirthdayArgs args;
  args.shop = call.Text("aShopID");
  // Both calendars are read and checked even when only one is used, so a half-set lunar range
  // fails the call.
  if (auto solar = ReadRange(call, "aStartMmDd", "aEndMmDd", false)) {
    args.solar_start = solar->first;
    args.solar_end = solar->second;
  }
  if (auto lunar = ReadRange(call, "aLunaryStartMmDd", "aLunaryEndMmDd", true)) {
    args.lunar_start = lunar->first;
    args.lunar_end = lunar->second;
  }
  return args;
}

// substr(c.Birthday, 6, 5) takes the month-day out of a year-month-day value. A start after its
// end, such as late December to early January, is matched through the ELSE branch. The lunar leg
// compares the whole LunarBirthday value.
void GetVBirthDayAwoke(MethodCall& call) {
  const BirthdayArgs a = ReadBirthdayArgs(call);
  call.SetResult(QueryPacket(call.Db(), kBirthdaySql, a.shop, a.solar_start, a.solar_end,
                             a.lunar_start, a.lunar_end));
}

// Uses the same filter and parameters as GetVBirthDayAwoke, but returns the number of rows instead
// of the rows themselves.
void GetVBirthDayAwokeCount(MethodCall& call) {
  const BirthdayArgs a = ReadBirthdayArgs(call);
  call.SetResult(CountRows(call.Db(), kBirthdaySql, a.shop, a.solar_start, a.solar_end,
                           a.lunar_start, a.lunar_end));
}

void GetAWokeVBirthDayAwokeCount(MethodCall& call) {
  const BirthdayArgs a = ReadBirthdayArgs(call);
  // The wrapper keeps kBirthdaySql's parameter numbers. The outer WHERE reads the selected State
  // and MoveTel columns, so both must stay in the inner select list.
  static const std::string sql =
      "SELECT * FROM (" + std::string(kBirthdaySql) + ")" + std::string(kReachable);
  call.SetResult(
      CountRows(call.Db(), sql, a.shop, a.solar_start, a.solar_end, a.lunar_start, a.lunar_end));
}

// ?1 shop, ?2 first day, ?3 last day, ?4 least number of consumptions.
constexpr std::string_view kConsumeCountSql =
    "SELECT c.ID AS ClientID, c.Name, c.MoveTel, c.ShopID, count(*) AS ConsumeCount,"
    " sum(v.Amount) AS ConsumeAmount, max(v.VisitTime) AS LastVisit"
    " FROM Visits v JOIN Clients c ON c.ID = v.ClientID"
    " WHERE v.ShopID = ?1 AND v.Kind = 'consume'"
    "  AND v.VisitTime >= ?2 AND v.VisitTime < date(?3, '+1 day')"
    " GROUP BY c.ID HAVING count(*) >= ?4"
    " ORDER BY ConsumeCount DESC, c.ID";

// The dates are checked but bound as sent. The end day counts in full because VisitTime is
// compared with the day after it. Only 'consume' visits at shop ?1 are counted, whatever the
// client's home shop.
void GetAwokeVByBetweenDate(MethodCall& call) {
  const std::string& shop = call.Text("aShopId");
  const std::string& start = call.Text("aStartDate");
  const std::string& end = call.Text("aEndDate");
  ParseDateParam("aStartDate", start);
  ParseDateParam("aEndDate", end);
  const int32_t least = call.Int32("aConsumeCount");
  // Zero keeps every client with at least one consumption in the range, since each group holds at
  // least one row.
  if (least < 0) {
    throw MethodError("aConsumeCount " + std::to_string(least) + " must be 0 or more");
  }
  // The computed columns get their field types by name: a count, a currency sum and a date-time.
  call.SetResult(TypedQueryPacket(call.Db(), kConsumeCountSql,
                                  {{"ConsumeCount", FieldType::kInt32},
                                   {"ConsumeAmount", FieldType::kCurrency},
                                   {"LastVisit", FieldType::kDateTime}},
                                  shop, start, end, least));
}

// ?1 first day, ?2 last day of the last visit, ?3 shop, ?4 today.
constexpr std::string_view kNotComeSql =
    "SELECT c.ID, c.Name, c.NameABC, c.Phone, c.MoveTel, c.ShopID, s.Name AS ShopName, c.State,"
    " v.LastVisit, CAST(julianday(?4) - julianday(date(v.LastVisit)) AS INTEGER) AS NotComeDays"
    " FROM (SELECT x.ClientID, max(x.VisitTime) AS LastVisit"
    "       FROM Visits x JOIN Clients y ON y.ID = x.ClientID"
    "       WHERE y.ShopID = ?3 GROUP BY x.ClientID) v"
    " JOIN Clients c ON c.ID = v.ClientID JOIN Shops s ON s.ID = c.ShopID"
    " WHERE v.LastVisit >= ?1 AND v.LastVisit < date(?2, '+1 day')"
    " ORDER BY v.LastVisit, c.ID";

struct NotComeArgs {
  std::string start, end, shop, today;
};

// The last visit is taken over all visits of every kind by clients whose home shop is ?3, unlike
// the consumption query, which filters on the visit's shop.
NotComeArgs ReadNotComeArgs(const MethodCall& call) {
  NotComeArgs a{call.Text("aLastStartDate"), call.Text("aLastEndDate"), call.Text("aShopID"),
                ServerToday()};
  ParseDateParam("aLastStartDate", a.start);
  ParseDateParam("aLastEndDate", a.end);
  return a;
}

// NotComeDays counts the whole days from the date of the last visit to today (?4); a last visit
// two days before today gives 2.
void GetNotComeDaysByClient(MethodCall& call) {
  const NotComeArgs a = ReadNotComeArgs(call);
  call.SetResult(
      TypedQueryPacket(call.Db(), kNotComeSql,
                       {{"LastVisit", FieldType::kDateTime}, {"NotComeDays", FieldType::kInt32}},
                       a.start, a.end, a.shop, a.today));
}

void GetNotComeDaysByClientCount(MethodCall& call) {
  const NotComeArgs a = ReadNotComeArgs(call);
  call.SetResult(CountRows(call.Db(), kNotComeSql, a.start, a.end, a.shop, a.today));
}

// Wrapped as the birthday count is, so kNotComeSql must keep State and MoveTel among its selected
// columns.
void GetAworkNotComeDaysByClientCount(MethodCall& call) {
  const NotComeArgs a = ReadNotComeArgs(call);
  static const std::string sql =
      "SELECT * FROM (" + std::string(kNotComeSql) + ")" + std::string(kReachable);
  call.SetResult(CountRows(call.Db(), sql, a.start, a.end, a.shop, a.today));
}

// The shared head of the commemoration queries, which has no parameters. Each query appends its
// own WHERE and order, so its parameters start at ?1.
constexpr std::string_view kCommemorationColumns =
    "SELECT m.AutoID, m.ClientID, c.Name AS ClientName, c.MoveTel, m.Name, m.Date,"
    " m.RemindDays, m.Notes"
    " FROM Commemorations m JOIN Clients c ON c.ID = m.ClientID";

// The inner join leaves out any commemoration whose client row no longer exists.
void GetCommemoratebyclientid(MethodCall& call) {
  static const std::string sql =
      std::string(kCommemorationColumns) + " WHERE m.ClientID = ?1 ORDER BY m.Date, m.AutoID";
  call.SetResult(QueryPacket(call.Db(), sql, call.Text("aClientId")));
}

// Both ends are checked as dates before any query runs, and BETWEEN then makes both ends
// inclusive.
void ReadDateRange(const MethodCall& call, std::string& start, std::string& end) {
  start = call.Text("aStartDate");
  end = call.Text("aEndDate");
  ParseDateParam("aStartDate", start);
  ParseDateParam("aEndDate", end);
}

void GetCommemoratebyDate(MethodCall& call) {
  static const std::string sql = std::string(kCommemorationColumns) +
                                 " WHERE m.Date BETWEEN ?1 AND ?2 ORDER BY m.Date, m.AutoID";
  std::string start, end;
  ReadDateRange(call, start, end);
  call.SetResult(QueryPacket(call.Db(), sql, start, end));
}

// Only the days whose reminder is due today: from RemindDays before the day
// up to the day itself.
void GetAwokeCommemoratebyDate(MethodCall& call) {
  // For a day with RemindDays 3, the row is listed from three days before that day through the day
  // itself, where ?3 is today. A day that has already passed is dropped.
  static const std::string sql = std::string(kCommemorationColumns) +
                                 " WHERE m.Date BETWEEN ?1 AND ?2 AND m.Date >= ?3"
                                 "  AND date(m.Date, '-' || m.RemindDays || ' days') <= ?3"
                                 " ORDER BY m.Date, m.AutoID";
  std::string start, end;
  ReadDateRange(call, start, end);
  call.SetResult(QueryPacket(call.Db(), sql, start, end, ServerToday()));
}

// RemainTimes is computed as TotalTimes minus UsedTimes, so the packet is given its type by name.
constexpr std::string_view kMatureColumns =
    "SELECT t.ID, t.ClientID, c.Name AS ClientName, c.MoveTel, t.ShopID, t.CardType,"
    " t.TotalTimes, t.UsedTimes, t.TotalTimes - t.UsedTimes AS RemainTimes, t.StartDate,"
    " t.EndDate, t.State"
    " FROM MemberByTime t JOIN Clients c ON c.ID = t.ClientID";

void GetClientMaturebyDate(MethodCall& call) {
  static const std::string sql =
      std::string(kMatureColumns) + " WHERE t.EndDate BETWEEN ?1 AND ?2 ORDER BY t.EndDate, t.ID";
  std::string start, end;
  ReadDateRange(call, start, end);
  call.SetResult(
      TypedQueryPacket(call.Db(), sql, {{"RemainTimes", FieldType::kInt32}}, start, end));
}

// Only the cards still worth a reminder: open, uses left, not yet past.
void GetAwokeClientMaturebyDate(MethodCall& call) {
  // ?3 is today, so a card whose end date has passed is dropped. State '0' and UsedTimes below
  // TotalTimes keep only open cards with uses left.
  static const std::string sql = std::string(kMatureColumns) +
                                 " WHERE t.EndDate BETWEEN ?1 AND ?2 AND t.EndDate >= ?3"
                                 "  AND t.State = '0' AND t.UsedTimes < t.TotalTimes"
                                 " ORDER BY t.EndDate, t.ID";
  std::string start, end;
  ReadDateRange(call, start, end);
  call.SetResult(TypedQueryPacket(call.Db(), sql, {{"RemainTimes", FieldType::kInt32}}, start, end,
                                  ServerToday()));
}

// One commemoration row as the delta gives it; a field the delta lacks
// keeps its stored value.
struct Commemoration {
  std::string client_id, name, date;
  // 3 is the default both for a new row and for a delta RemindDays cell that is null.
  int64_t remind_days = 3;
  std::optional<std::string> notes;
};

// Returns nullopt for a field the delta lacks and for a null cell alike; Overlay uses HasField to
// tell the two apart. original reads the row's original value instead of its current one.
std::optional<std::string> Cell(const PacketReader& r, size_t row, std::string_view field,
                                bool original = false) {
  const int index = r.FieldIndex(field);
  if (index < 0 || r.IsNull(row, static_cast<size_t>(index), original)) return std::nullopt;
  return r.DisplayText(row, static_cast<size_t>(index), original);
}

bool HasField(const PacketReader& r, std::string_view field) { return r.FieldIndex(field) >= 0; }

// A present but null text field becomes empty, which Validate then refuses for ClientID and Name.
// Only Notes can hold null.
void Overlay(const PacketReader& r, size_t row, Commemoration& c) {
  if (HasField(r, "ClientID")) c.client_id = Cell(r, row, "ClientID").value_or("");
  if (HasField(r, "Name")) c.name = Cell(r, row, "Name").value_or("");
  if (HasField(r, "Date")) c.date = Cell(r, row, "Date").value_or("");
  if (HasField(r, "RemindDays")) {
    auto days = Cell(r, row, "RemindDays");
    // A RemindDays cell that is not an integer throws here, and the fault is reported for the row.
    c.remind_days = days ? ParseIntegerParam("RemindDays", *days) : 3;
  }
  if (HasField(r, "Notes")) c.notes = Cell(r, row, "Notes");
}

// Date is only checked for form, and RemindDays must lie between 0 and 366. Whether the client
// exists is checked by the caller.
void Validate(const Commemoration& c) {
  if (c.client_id.empty()) throw MethodError("ClientID is empty");
  if (c.name.empty()) throw MethodError("Name is empty");
  ParseDateParam("Date", c.date);
  if (c.remind_days < 0 || c.remind_days > 366) {
    throw MethodError("RemindDays " + std::to_string(c.remind_days) + " is not between 0 and 366");
  }
}

int64_t AutoIdOf(const PacketReader& r, size_t row) {
  // The AutoID is read from the row's original values when it has them, so a delta that changes
  // AutoID still addresses the stored row.
  const bool original = r.HasOriginal(row);
  auto id = Cell(r, row, "AutoID", original);
  if (!id) throw MethodError("AutoID is missing");
  return ParseIntegerParam("AutoID", *id);
}

// Each row state maps to one statement. Any throw goes back to SaveCommemorate, which counts it
// and moves on to the next row.
void ApplyCommemorationRow(Database& db, const PacketReader& r, size_t row) {
  switch (r.State(row)) {
    case RowState::kInserted: {
      Commemoration c;
      Overlay(r, row, c);
      Validate(c);
      // The client check runs after validation, so an empty ClientID is reported as empty rather
      // than as an unknown client.
      if (!RowExists(db, "SELECT 1 FROM Clients WHERE ID = ?", c.client_id)) {
        throw MethodError("client '" + c.client_id + "' does not exist");
      }
      db.Prepare(
            "INSERT INTO Commemorations (ClientID, Name, Date, RemindDays, Notes)"
            " VALUES (?, ?, ?, ?, ?)")
          .BindAll(c.client_id, c.name, c.date, c.remind_days, c.notes)
          .Run();
      return;
    }
    case RowState::kModified: {
      const int64_t id = AutoIdOf(r, row);
      // The stored row serves as the base, so a delta that carries only the changed fields keeps
      // the other stored values.
      Statement stored = db.Prepare(
          "SELECT ClientID, Name, Date, RemindDays, Notes FROM Commemorations WHERE AutoID = ?");
      stored.BindAll(id);
      if (!stored.Step()) {
        throw MethodError("commemoration " + std::to_string(id) + " does not exist");
      }
      Commemoration c{std::string(stored.Text(0)), std::string(stored.Text(1)),
                      std::string(stored.Text(2)), stored.Int64(3),
                      stored.IsNull(4) ? std::nullopt : std::optional<std::string>(stored.Text(4))};
      stored.Reset();
      Overlay(r, row, c);
      Validate(c);
      if (!RowExists(db, "SELECT 1 FROM Clients WHERE ID = ?", c.client_id)) {
        throw MethodError("client '" + c.client_id + "' does not exist");
      }
      db.Prepare(
            "UPDATE Commemorations SET ClientID = ?, Name = ?, Date = ?, RemindDays = ?,"
            " Notes = ? WHERE AutoID = ?")
          .BindAll(c.client_id, c.name, c.date, c.remind_days, c.notes, id)
          .Run();
      return;
    }
    case RowState::kDeleted: {
      const int64_t id = AutoIdOf(r, row);
      db.Prepare("DELETE FROM Commemorations WHERE AutoID = ?").BindAll(id).Run();
      // Changes reports the rows affected by the DELETE that just ran; zero means no row has that
      // AutoID.
      if (db.Changes() == 0) {
        throw MethodError("commemoration " + std::to_string(id) + " does not exist");
      }
      return;
    }
    default:
      // Rows in any other state are faults, so they count as errors and block the save.
      throw MethodError("the row is not an inserted, modified or deleted row of a delta");
  }
}

// All rows or none: the first bad row does not stop the others being
// checked, so one answer lists every fault.
void SaveCommemorate(MethodCall& call) {
  const DataPacket& delta = call.Packet("aDelta");
  // A packet sent as null or unassigned has no delta, and that fails the whole call before the
  // transaction starts.
  if (!delta.HasPacket()) {
    throw MethodError("aDelta holds no delta; send the delta of the commemoration edits");
  }
  std::optional<PacketReader> reader;
  try {
    reader.emplace(delta);
  } catch (const std::exception& e) {
    throw MethodError(std::string("aDelta is not a readable delta: ") + e.what());
  }
  Database& db = call.Db();
  // tx covers every row, so the writes of earlier rows stay uncommitted until the loop decides the
  // outcome.
  Transaction tx(db, Transaction::Mode::kImmediate);
  int32_t errors = 0;
  std::string faults;
  for (size_t row = 0; row < reader->RowCount(); ++row) {
    try {
      // Each row's exception is caught, so the rows after a bad one are still tried and their
      // faults are reported too.
      ApplyCommemorationRow(db, *reader, row);
    } catch (const std::exception& e) {
      ++errors;
      // Only the first 20 faults go into the message, while errors counts every one. For example,
      // 25 bad rows out of 30 give "25 of 30 changes failed, nothing was saved" followed by 20 row
      // faults, numbered from 1.
      if (errors <= 20) faults += "; row " + std::to_string(row + 1) + ": " + e.what();
    }
  }
  // oErrorCount is set whether the save succeeds or fails.
  call.SetInt32("oErrorCount", errors);
  if (errors > 0) {
    call.SetText("oMessage", std::to_string(errors) + " of " + std::to_string(reader->RowCount()) +
                                 " changes failed, nothing was saved" + faults);
    return;  // the transaction rolls back
  }
  tx.Commit();
  call.SetText("oMessage", std::to_string(reader->RowCount()) + " changes saved");
}

void DeleteCommemorateByAutoId(MethodCall& call) {
  // An AutoId that is not an integer throws. An id that matches no row is instead reported through
  // oMessage and a false result.
  const int64_t id = ParseIntegerParam("aAutoId", call.Text("aAutoId"));
  Database& db = call.Db();
  db.Prepare("DELETE FROM Commemorations WHERE AutoID = ?").BindAll(id).Run();
  if (db.Changes() == 0) {
    call.SetText("oMessage", "commemoration " + std::to_string(id) + " does not exist");
    call.SetResult(false);
    return;
  }
  call.SetText("oMessage", "commemoration " + std::to_string(id) + " deleted");
  call.SetResult(true);
}

}  // namespace

// Each name must appear in TClientRule's catalogue and be registered only once, or Register throws
// std::logic_error.
void RegisterReminderMethods(Registry& registry) {
  registry.Register("GetVBirthDayAwoke", GetVBirthDayAwoke);
  registry.Register("GetVBirthDayAwokeCount", GetVBirthDayAwokeCount);
  registry.Register("GetAWokeVBirthDayAwokeCount", GetAWokeVBirthDayAwokeCount);
  registry.Register("GetAwokeVByBetweenDate", GetAwokeVByBetweenDate);
  registry.Register("GetNotComeDaysByClient", GetNotComeDaysByClient);
  registry.Register("GetNotComeDaysByClientCount", GetNotComeDaysByClientCount);
  registry.Register("GetAworkNotComeDaysByClientCount", GetAworkNotComeDaysByClientCount);
  registry.Register("GetCommemoratebyclientid", GetCommemoratebyclientid);
  registry.Register("SaveCommemorate", SaveCommemorate);
  registry.Register("DeleteCommemorateByAutoId", DeleteCommemorateByAutoId);
  registry.Register("GetCommemoratebyDate", GetCommemoratebyDate);
  registry.Register("GetAwokeCommemoratebyDate", GetAwokeCommemoratebyDate);
  registry.Register("GetClientMaturebyDate", GetClientMaturebyDate);
  registry.Register("GetAwokeClientMaturebyDate", GetAwokeClientMaturebyDate);
}

}  // namespace tarnwick::server
