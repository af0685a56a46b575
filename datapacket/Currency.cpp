/*
 * Converts between decimal text and the raw ten-thousandths count inside Currency using integer
 * arithmetic only. Parse reads an optional sign, digits and at most one point, scales to exactly
 * four decimals and rejects anything that would not fit. ToString splits the magnitude into whole
 * and fractional parts.
 */
#include "datapacket/Currency.h"

#include <limits>
#include <stdexcept>

namespace {

[[noreturn]] void Invalid(std::string_view text, std::string_view why) {
  throw std::invalid_argument("'" + std::string(text) +
                              "' is not a valid currency amount: " + std::string(why));
}

}  // namespace

Currency Currency::Parse(std::string_view text) {
  std::string_view rest = text;
  bool negative = false;
  if (!rest.empty() && (rest.front() == '-' || rest.front() == '+')) {
    negative = rest.front() == '-';
    rest.remove_prefix(1);
  }
  // Accumulate the magnitude as a negative number so that INT64_MIN parses.
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  int64_t value = 0;
  int digits = 0;
  int decimals = -1;  // -1 until the point is seen
  for (char c : rest) {
    if (c == '.') {
      if (decimals >= 0) Invalid(text, "more than one decimal point");
      decimals = 0;
      continue;
    }
    if (c < '0' || c > '9') Invalid(text, "unexpected character");
    if (decimals >= 0 && ++decimals > 4) Invalid(text, "more than four decimal places");
    const int d = c - '0';
    // Since value and kMin + d are both negative and division truncates toward zero, this is
    // exactly the test that value * 10 - d stays at or above kMin.
    if (value < (kMin + d) / 10) Invalid(text, "out of range");
    value = value * 10 - d;
    ++digits;
  }
  if (digits == 0) Invalid(text, "no digits");
  // "12.5" gives 125 with one decimal, and three more multiplications make 125000; "7" becomes
  // 70000.
  for (int scale = decimals < 0 ? 0 : decimals; scale < 4; ++scale) {
    if (value < kMin / 10) Invalid(text, "out of range");
    value *= 10;
  }
  if (!negative) {
    if (value == kMin) Invalid(text, "out of range");
    value = -value;
  }
  return Currency(value);
}

std::string Currency::ToString() const {
  // Work on the magnitude as unsigned so INT64_MIN has one.
  const bool negative = raw_ < 0;
  const uint64_t magnitude =
      negative ? 0 - static_cast<uint64_t>(raw_) : static_cast<uint64_t>(raw_);
  std::string text = std::to_string(magnitude / kScale);
  uint64_t fraction = magnitude % kScale;
  if (fraction != 0) {
    std::string decimals = std::to_string(fraction);
    // Pads to four digits, then strips trailing zeros: raw -1 gives "0001" and "-0.0001"; raw
    // 125000 gives "5000", then "12.5".
    decimals.insert(0, 4 - decimals.size(), '0');
    while (decimals.back() == '0') decimals.pop_back();
    text += '.' + decimals;
  }
  return negative ? '-' + text : text;
}
