/*
 * Turns the text a client sends for a parameter into numbers the methods can compare: dates become
 * day counts, date-times become second counts, month-days become month * 100 + day, and years and
 * signed integers become plain values. Each public parser first checks the exact length and the
 * separator positions, then reads fixed-width digit runs with Digits. On any failed check it
 * throws through Refuse with the parameter name, the text and the expected form, so no parser
 * returns a partial value.
 */
#include "app_server/methods/TextForms.h"

#include <optional>
#include <string>

#include "app_server/methods/MethodCall.h"
#include "datapacket/Calendar.h"

namespace tarnwick::server {
namespace {

// Reads exactly `digits` ASCII digits at pos; false on anything else.
bool Digits(std::string_view text, size_t pos, size_t digits, int& out) {
  // The bound is checked before any index, so a short text fails rather than being read past its
  // end.
  if (pos + digits > text.size()) return false;
  out = 0;
  for (size_t i = pos; i < pos + digits; ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return false;
    out = out * 10 + (c - '0');
  }
  return true;
}

// Parses the "YYYY-MM-DD" at the start of text (year 0001 on) into days
// since the epoch.
bool DatePart(std::string_view text, int64_t& days) {
  // Only the first ten characters go to ParseDate, so callers check the whole length themselves;
  // year 0000 is turned away before that call.
  if (text.size() < 10 || text.substr(0, 4) == "0000") return false;
  const std::optional<int32_t> parsed = ::ParseDate(text.substr(0, 10));
  if (!parsed) return false;
  days = *parsed;
  return true;
}

[[noreturn]] void Refuse(std::string_view param, std::string_view text, std::string_view what) {
  throw MethodError(std::string(param) + " '" + std::string(text) + "' is not " +
                    std::string(what));
}

}  // namespace

int64_t ParseDateParam(std::string_view param, std::string_view text) {
  int64_t days = 0;
  if (text.size() != 10 || !DatePart(text, days)) {
    Refuse(param, text, "a date of the form YYYY-MM-DD");
  }
  return days;
}

int64_t ParseDateTimeParam(std::string_view param, std::string_view text) {
  int64_t days = 0;
  int h, mi, s;
  if (text.size() != 19 || !DatePart(text, days) || text[10] != ' ' || text[13] != ':' ||
      text[16] != ':' || !Digits(text, 11, 2, h) || !Digits(text, 14, 2, mi) ||
      !Digits(text, 17, 2, s) || h > 23 || mi > 59 || s > 59) {
    Refuse(param, text, "a date-time of the form YYYY-MM-DD HH:MM:SS");
  }
  // For 1970-01-02 03:04:05, days is 1, so the result is ((1*24+3)*60+4)*60+5 = 97445 seconds.
  return ((days * 24 + h) * 60 + mi) * 60 + s;
}

int ParseYearParam(std::string_view param, std::string_view text) {
  int year = 0;
  if (text.size() != 4 || !Digits(text, 0, 4, year) || year < 1) {
    Refuse(param, text, "a year of the form YYYY");
  }
  return year;
}

int ParseMonthDayParam(std::string_view param, std::string_view text) {
  // These are each month's longest lengths in any year, so 02-29 passes whatever the year; no
  // particular year is checked here.
  static constexpr int kDaysIn[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int m = 0, d = 0;
  if (text.size() != 5 || text[2] != '-' || !Digits(text, 0, 2, m) || !Digits(text, 3, 2, d) ||
      m < 1 || m > 12 || d < 1 || d > kDaysIn[m - 1]) {
    Refuse(param, text, "a month-day of the form MM-DD");
  }
  // For 02-29 this gives 229, so month-days order correctly as plain integers.
  return m * 100 + d;
}

int ParseLunarMonthDayParam(std::string_view param, std::string_view text) {
  int m = 0, d = 0;
  if (text.size() != 5 || text[2] != '-' || !Digits(text, 0, 2, m) || !Digits(text, 3, 2, d) ||
      m < 1 || m > 12 || d < 1 || d > 30) {
    Refuse(param, text, "a lunar month-day of the form MM-DD (day 01-30)");
  }
  return m * 100 + d;
}

int64_t ParseIntegerParam(std::string_view param, std::string_view text) {
  size_t pos = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) pos = 1;
  // At most 18 digits keeps value * 10 plus a digit within int64_t, since eighteen nines is below
  // 9.22e18. A bare sign or empty text has no digits and is refused.
  if (pos == text.size() || text.size() - pos > 18) Refuse(param, text, "a whole number");
  int64_t value = 0;
  for (size_t i = pos; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') Refuse(param, text, "a whole number");
    value = value * 10 + (text[i] - '0');
  }
  return negative ? -value : value;
}

}  // namespace tarnwick::server
