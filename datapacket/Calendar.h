#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Date and date-time values as the packet holds them (days, and
// milliseconds, since 1970-01-01 on the proleptic Gregorian calendar) to and
// from their ISO texts. Plain integer arithmetic: every int64 value has a
// text, however far from today, and no time zone is applied.

int64_t DaysFromCivil(int64_t year, unsigned month, unsigned day);

// "2026-12-15".
std::string FormatDate(int64_t days_since_epoch);
// "2026-12-15 10:30:00", with ".250" appended when the milliseconds are not 0.
std::string FormatDateTime(int64_t ms_since_epoch);

// "YYYY-MM-DD" with a real day of that month; nullopt otherwise, or when the
// day does not fit a 32-bit count.
std::optional<int32_t> ParseDate(std::string_view text);
// "YYYY-MM-DD", optionally followed by ' ' or 'T' and "HH:MM", ":SS" and
// ".mmm" (one to three digits); nullopt otherwise.
std::optional<int64_t> ParseDateTime(std::string_view text);
