/*
 * Checks Currency's text form. Parse accepts plain decimal text with an optional sign and at most
 * four decimals, storing the amount as an integer count of ten-thousandths in Raw. ToString writes
 * a canonical form that Parse reads back to the same value. Refused texts must throw
 * std::invalid_argument whose message quotes the text, and comparison follows the amount.
 */
#include "datapacket/Currency.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

namespace {

struct ValidCase {
  const char* text;
  int64_t raw;
  // Raw is the amount times 10000.
  const char* canonical;  // what ToString gives back
};

// Examples: "12.5" gives raw 125000 (12.5 × 10000), "007.0100" gives 70100 and prints "7.01"
// without extra zeros, and "-0" prints "0". The two int64 limits, divided by 10000, are the
// largest and smallest amounts.
TEST(CurrencyTest, ParsesValidTextsExactly) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  const ValidCase cases[] = {
      {"0", 0, "0"},
      {"0.0001", 1, "0.0001"},
      {"-0.0001", -1, "-0.0001"},
      {"12.3456", 123456, "12.3456"},
      {"12.5", 125000, "12.5"},
      {"12.50", 125000, "12.5"},
      {"-0", 0, "0"},
      {"+7", 70000, "7"},
      {".5", 5000, "0.5"},
      {"5.", 50000, "5"},
      {"007.0100", 70100, "7.01"},
      {"922337203685477.5807", kMax, "922337203685477.5807"},
      {"-922337203685477.5808", kMin, "-922337203685477.5808"},
  };
  for (const ValidCase& c : cases) {
    SCOPED_TRACE(c.text);
    const Currency value = Currency::Parse(c.text);
    EXPECT_EQ(value.Raw(), c.raw);
    EXPECT_EQ(value.ToString(), c.canonical);
    // Reading the canonical text back must give the same value.
    EXPECT_EQ(Currency::Parse(value.ToString()), value);  // the text reads back
  }
}

TEST(CurrencyTest, RejectsNearMissesNamingTheText) {
  // Among these are an exponent, a comma, surrounding spaces, doubled signs and five decimals,
  // plus amounts one past each int64 limit.
  const char* cases[] = {
      "",
      "-",
      "+",
      ".",
      "1.23456",
      "1e3",
      "1,5",
      " 1",
      "1 ",
      "--1",
      "+-1",
      "1.2.3",
      "0x10",
      "abc",
      "1.-2",
      "١",
      "922337203685477.5808",   // one past the largest
      "-922337203685477.5809",  // one past the smallest
      "99999999999999999999",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    try {
      Currency::Parse(text);
      ADD_FAILURE() << "accepted";
    } catch (const std::invalid_argument& e) {
      // The quotes are built around the text, so even the empty case must show ''.
      EXPECT_NE(std::string(e.what()).find(std::string("'") + text + "'"), std::string::npos)
          << e.what();
    }
  }
}

TEST(CurrencyTest, OrdersByAmount) {
  EXPECT_LT(Currency::Parse("-0.0001"), Currency());
  EXPECT_LT(Currency::Parse("1.9999"), Currency::Parse("2"));
  // One unit of text is 10000 raw.
  EXPECT_EQ(Currency::FromRaw(10000), Currency::Parse("1"));
}

}  // namespace
