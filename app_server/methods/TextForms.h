#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "datapacket/Calendar.h"

// The text forms that server methods accept for dates, date-times and
// years. Each parser throws MethodError naming the parameter and the form
// it expects, so a caller sees at once which argument was wrong.
namespace tarnwick::server {

// "YYYY-MM-DD", a real calendar day. Returns days since 1970-01-01.
int64_t ParseDateParam(std::string_view param, std::string_view text);

// "YYYY-MM-DD HH:MM:SS". Returns seconds since 1970-01-01 00:00:00 of the
// same (local) clock the stored texts use.
int64_t ParseDateTimeParam(std::string_view param, std::string_view text);

// "YYYY", 0001 to 9999. Returns the year.
int ParseYearParam(std::string_view param, std::string_view text);

// "MM-DD" of the solar calendar: a month 01-12 and a day that month can
// hold in some year (02-29 included). Returns month * 100 + day.
int ParseMonthDayParam(std::string_view param, std::string_view text);

// "MM-DD" of the lunar calendar: a month 01-12 and a day 01-30 (lunar
// months have 29 or 30 days). Returns month * 100 + day.
int ParseLunarMonthDayParam(std::string_view param, std::string_view text);

// A whole number in decimal digits, optionally signed ("42", "-7").
int64_t ParseIntegerParam(std::string_view param, std::string_view text);

// "YYYY-MM-DD" of a day count since 1970-01-01: the packets' calendar.
using ::FormatDate;

}  // namespace tarnwick::server
