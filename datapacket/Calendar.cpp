/*
 * Converts between day or millisecond counts from 1970-01-01 and ISO date texts, using integer
 * arithmetic only. Formatting splits a count into whole days and a time of day, turns the days
 * into year, month and day with CivilFromDays and prints them with DateText. Parsing reads
 * fixed-position digits with Digits, checks the day against DaysInMonth and turns the date back
 * into a count with DaysFromCivil.
 */
#include "datapacket/Calendar.h"

#include <charconv>
#include <cstdio>
#include <limits>

namespace {

// 24 × 60 × 60 × 1000; every day counts as exactly this long, with no leap seconds.
constexpr int64_t kMsPerDay = 86'400'000;

struct Civil {
  int64_t year;
  unsigned month;
  unsigned day;
};

// Howard Hinnant's days-to-civil algorithm, in 64-bit arithmetic.
Civil CivilFromDays(int64_t z) {
  // Example: z = 0 gives 1970-01-01 and z = -1 gives 1969-12-31; the era division rounds negative
  // counts downward so they land in the right 400-year era.
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const unsigned day = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
  const unsigned month = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
  // Inside the algorithm months count from March, so a January or February result belongs to the
  // following calendar year, hence the +1.
  return {yoe + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

// 2000 and 2024 are leap years, 1900 is not.
bool IsLeap(int64_t y) { return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0); }

unsigned DaysInMonth(int64_t year, unsigned month) {
  static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // month must be 1 to 12; ParseDays checks this before calling.
  return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

std::string DateText(const Civil& c) {
  char buffer[48];
  // A negative year prints a sign before its zero-padded magnitude, so year -5 becomes "-0005";
  // the buffer holds any int64 year.
  std::snprintf(buffer, sizeof buffer, "%s%04lld-%02u-%02u", c.year < 0 ? "-" : "",
                static_cast<long long>(c.year < 0 ? -c.year : c.year), c.month, c.day);
  return buffer;
}

// Reads exactly `width` decimal digits at text[pos].
std::optional<unsigned> Digits(std::string_view text, size_t pos, size_t width) {
  // Bounds are checked before any character is read, so a short text yields nullopt instead of
  // reading past its end.
  if (pos + width > text.size()) return std::nullopt;
  unsigned value = 0;
  for (size_t i = pos; i < pos + width; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(text[i] - '0');
  }
  return value;
}

std::optional<int64_t> ParseDays(std::string_view text) {
  // Only the exact ten-character form passes, so years are limited to 0000..9999 and signs or
  // spaces fail.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  const auto year = Digits(text, 0, 4);
  const auto month = Digits(text, 5, 2);
  const auto day = Digits(text, 8, 2);
  if (!year || !month || !day || *month < 1 || *month > 12 || *day < 1 ||
      *day > DaysInMonth(*year, *month)) {
    return std::nullopt;
  }
  return DaysFromCivil(*year, *month, *day);
}

}  // namespace

int64_t DaysFromCivil(int64_t year, unsigned month, unsigned day) {
  // January and February count as months of the previous year so the leap day ends the counted
  // year; 1970-01-01 yields 0.
  year -= month <= 2 ? 1 : 0;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t yoe = year - era * 400;
  const int64_t doy = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

std::string FormatDate(int64_t days_since_epoch) {
  return DateText(CivilFromDays(days_since_epoch));
}

std::string FormatDateTime(int64_t ms_since_epoch) {
  // Division truncates toward zero, so a negative count leaves a negative remainder; the
  // correction moves it into the previous day, so -1 gives "1969-12-31 23:59:59.999".
  int64_t days = ms_since_epoch / kMsPerDay;
  int64_t ms = ms_since_epoch % kMsPerDay;
  if (ms < 0) {
    ms += kMsPerDay;
    --days;
  }
  char buffer[24];
  const int64_t seconds = ms / 1000;
  std::snprintf(buffer, sizeof buffer, " %02d:%02d:%02d", static_cast<int>(seconds / 3600),
                static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
  std::string text = DateText(CivilFromDays(days)) + buffer;
  if (ms % 1000 != 0) {
    std::snprintf(buffer, sizeof buffer, ".%03d", static_cast<int>(ms % 1000));
    text += buffer;
  }
  return text;
}

std::optional<int32_t> ParseDate(std::string_view text) {
  const auto days = ParseDays(text);
  if (!days || *days < std::numeric_limits<int32_t>::min() ||
      *days > std::numeric_limits<int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<int32_t>(*days);
}

std::optional<int64_t> ParseDateTime(std::string_view text) {
  // A text shorter than ten characters fails the length check in ParseDays.
  const auto days = ParseDays(text.substr(0, 10));
  if (!days) return std::nullopt;
  int64_t ms = 0;
  if (text.size() > 10) {
    if (text[10] != ' ' && text[10] != 'T') return std::nullopt;
    const auto hour = Digits(text, 11, 2);
    const auto minute = Digits(text, 14, 2);
    // The digit reads come first, so text[13] is only read after Digits has shown the text is at
    // least 16 characters long.
    if (!hour || !minute || text[13] != ':' || *hour > 23 || *minute > 59) return std::nullopt;
    ms = (*hour * 60 + *minute) * 60'000LL;
    size_t pos = 16;
    if (pos < text.size()) {
      const auto second = Digits(text, pos + 1, 2);
      if (text[pos] != ':' || !second || *second > 59) return std::nullopt;
      ms += *second * 1000LL;
      pos += 3;
    }
    if (pos < text.size()) {
      const size_t width = text.size() - pos - 1;
      // The fraction scales by its width: ".5" is 500 ms, ".25" is 250 ms, ".250" is 250 ms; a
      // lone '.' or four or more digits fail.
      const auto fraction = width >= 1 && width <= 3 ? Digits(text, pos + 1, width) : std::nullopt;
      if (text[pos] != '.' || !fraction) return std::nullopt;
      ms += *fraction * (width == 1 ? 100 : width == 2 ? 10 : 1);
    }
  }
  return *days * kMsPerDay + ms;
}
