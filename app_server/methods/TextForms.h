#pragma once

#include <cstdint>
#include <string>
#include <string_view>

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

// "YYYY-MM-DD" of a day count since 1970-01-01.
std::string FormatDate(int64_t days_since_epoch);

}  // namespace tarnwick::server
