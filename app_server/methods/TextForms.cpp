#include "app_server/methods/TextForms.h"

#include <cstdio>
#include <string>

#include "app_server/methods/MethodCall.h"

namespace tarnwick::server {
namespace {

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's
// days_from_civil).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// Reads exactly `digits` ASCII digits at pos; false on anything else.
bool Digits(std::string_view text, size_t pos, size_t digits, int& out) {
  if (pos + digits > text.size()) return false;
  out = 0;
  for (size_t i = pos; i < pos + digits; ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return false;
    out = out * 10 + (c - '0');
  }
  return true;
}

// Parses the "YYYY-MM-DD" at the start of text into days since the epoch.
bool DatePart(std::string_view text, int64_t& days) {
  int y, m, d;
  if (text.size() < 10 || text[4] != '-' || text[7] != '-' || !Digits(text, 0, 4, y) ||
      !Digits(text, 5, 2, m) || !Digits(text, 8, 2, d) || y < 1 || m < 1 || m > 12 || d < 1) {
    return false;
  }
  static constexpr int kDaysIn[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  if (d > kDaysIn[m - 1] || (m == 2 && d == 29 && !leap)) return false;
  days = DaysFromCivil(y, static_cast<unsigned>(m), static_cast<unsigned>(d));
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
  static constexpr int kDaysIn[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int m = 0, d = 0;
  if (text.size() != 5 || text[2] != '-' || !Digits(text, 0, 2, m) || !Digits(text, 3, 2, d) ||
      m < 1 || m > 12 || d < 1 || d > kDaysIn[m - 1]) {
    Refuse(param, text, "a month-day of the form MM-DD");
  }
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
  if (pos == text.size() || text.size() - pos > 18) Refuse(param, text, "a whole number");
  int64_t value = 0;
  for (size_t i = pos; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') Refuse(param, text, "a whole number");
    value = value * 10 + (text[i] - '0');
  }
  return negative ? -value : value;
}

std::string FormatDate(int64_t z) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  const int64_t y = static_cast<int64_t>(yoe) + era * 400 + (m <= 2);
  char out[32];
  std::snprintf(out, sizeof out, "%04lld-%02u-%02u", static_cast<long long>(y), m, d);
  return out;
}

}  // namespace tarnwick::server
