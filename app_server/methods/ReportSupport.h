#pragma once

// What the statistics and report handlers share: date ranges as bound
// texts, and running a constant query into a dataset with its expression
// columns typed.

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "app_server/methods/MethodCall.h"
#include "app_server/methods/TextForms.h"
#include "app_server/storage/QueryPacket.h"

namespace tarnwick::server {

// An inclusive range of days read from two "YYYY-MM-DD" parameters, as
// the texts a query compares stored dates and date-times with:
// start <= value < end_exclusive. When the end is before the start,
// end_exclusive <= start, so such a comparison matches nothing: an empty
// range gives an empty dataset without a special case.
struct DayRange {
  int64_t first_day = 0;
  int64_t last_day = 0;
  std::string start;          // the first day
  std::string end;            // the last day
  std::string end_exclusive;  // the day after the last
  bool Empty() const { return last_day < first_day; }
};

inline DayRange ReadDayRange(const MethodCall& call, std::string_view start_param,
                             std::string_view end_param) {
  DayRange range;
  range.first_day = ParseDateParam(start_param, call.Text(start_param));
  range.last_day = ParseDateParam(end_param, call.Text(end_param));
  range.start = call.Text(start_param);
  range.end = call.Text(end_param);
  range.end_exclusive = FormatDate(range.last_day + 1);
  return range;
}

// Prepares sql, binds args from 1 and encodes every row, with the types of
// the expression columns (counts, sums, substr) given by name.
template <typename... Args>
DataPacket ReportPacket(Database& db, std::string_view sql, std::initializer_list<ColumnType> types,
                        const Args&... args) {
  Statement stmt = db.Prepare(sql);
  stmt.BindAll(args...);
  return QueryToPacket(stmt, std::span<const ColumnType>(types.begin(), types.size()));
}

}  // namespace tarnwick::server
