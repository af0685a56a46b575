#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

// An exact amount with four decimal places: the amount times 10,000 held as
// a signed 64-bit integer. Never passes through floating point.
class Currency {
 public:
  static constexpr int64_t kScale = 10'000;

  constexpr Currency() = default;
  static constexpr Currency FromRaw(int64_t ten_thousandths) { return Currency(ten_thousandths); }

  // Parses "12.3456", "-0.0001", "+7", "0.5". At most four decimals; throws
  // std::invalid_argument naming the text when it is not such a number or
  // does not fit in 64 bits.
  static Currency Parse(std::string_view text);

  constexpr int64_t Raw() const { return raw_; }

  // Shortest exact text: "12.3456", "12.5", "12", "-0.0001", "0".
  std::string ToString() const;

  friend constexpr auto operator<=>(Currency, Currency) = default;

 private:
  constexpr explicit Currency(int64_t raw) : raw_(raw) {}
  int64_t raw_ = 0;
};
