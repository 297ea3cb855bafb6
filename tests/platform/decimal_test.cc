/*
 * Tests Decimal::Parse and the three-way comparison on the values it returns. Different spellings
 * of the same value compare equal, and order holds across signs and exponents far beyond double
 * range. It also stays exact at digits two hundred places past the point. MustParse turns a failed
 * parse into a test failure plus a default Decimal, so the row still runs.
 */
#include "internal/platform/decimal/decimal.h"

#include <gtest/gtest.h>

#include <compare>
#include <string>

namespace platform::decimal {
namespace {

Decimal MustParse(const std::string& s) {
  const std::optional<Decimal> d = Decimal::Parse(s);
  EXPECT_TRUE(d.has_value()) << s;
  return d.value_or(Decimal());
}

TEST(DecimalTest, Ordering) {
  // With 199 zeros after the point, the next digit sits at the 200th place, so "0." + zeros199 +
  // "1" equals 1e-200 in the last row.
  const std::string zeros199(199, '0');
  const struct {
    std::string a;
    std::string b;
    std::strong_ordering want;
  } cases[] = {
      {"0.1", "1e-1", std::strong_ordering::equal},
      {"1", "1.000", std::strong_ordering::equal},
      {"10", "1e1", std::strong_ordering::equal},
      {"1500", "0.0015e6", std::strong_ordering::equal},
      {"-0", "0", std::strong_ordering::equal},
      {"0e999", "-0.000e-5", std::strong_ordering::equal},
      {"00012.50", "12.5", std::strong_ordering::equal},
      {"+3", "3", std::strong_ordering::equal},
      {"2", "1", std::strong_ordering::greater},
      {"100", "99.999", std::strong_ordering::greater},
      {"1e3", "999", std::strong_ordering::greater},
      {"0.123", "0.12", std::strong_ordering::greater},
      {"0.2", "0.123", std::strong_ordering::greater},
      {"0", "-1e-1024", std::strong_ordering::greater},
      {"1e-1024", "0", std::strong_ordering::greater},
      {"-1", "-2", std::strong_ordering::greater},
      {"-0.12", "-0.123", std::strong_ordering::greater},
      {"-1", "0.5", std::strong_ordering::less},
      {"1e1024", "1e1025", std::strong_ordering::less},
      // Exactness far below double precision.
      {"0." + zeros199 + "2", "0." + zeros199 + "1", std::strong_ordering::greater},
      {"1." + zeros199 + "1", "1", std::strong_ordering::greater},
      {"-1." + zeros199 + "1", "-1", std::strong_ordering::less},
      {"0." + zeros199 + "1", "1e-200", std::strong_ordering::equal},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.a + " vs " + c.b);
    const Decimal a = MustParse(c.a);
    const Decimal b = MustParse(c.b);
    // Each row is checked in both directions: swapping the operands must reverse the result (0 <=>
    // x flips an ordering), and == must agree with <=>. An asymmetric or inconsistent comparison
    // fails even where one direction happens to match.
    EXPECT_TRUE((a <=> b) == c.want);
    EXPECT_TRUE((b <=> a) == (0 <=> (a <=> b)));
    EXPECT_EQ(a == b, c.want == std::strong_ordering::equal);
  }
}

TEST(DecimalTest, AcceptsLooseDecimalForms) {
  for (const char* s : {".5", "5.", "-.5e+2", "1E5", "0e0", "007"}) {
    SCOPED_TRACE(s);
    EXPECT_TRUE(Decimal::Parse(s).has_value());
  }
}

// Refused forms include a bare sign or point, a dangling exponent, surrounding spaces, hex,
// fractions and named specials; an exponent too large to hold is refused as well.
TEST(DecimalTest, RefusesNonDecimalText) {
  for (const char* s : {"", "-", "+", ".", "-.", "e5", "1e", "1e+", "1e5x", "1.2.3", "--1", " 1",
                        "1 ", "0x10", "1/3", "inf", "NaN", "1e99999999999999999999"}) {
    SCOPED_TRACE(s);
    EXPECT_FALSE(Decimal::Parse(s).has_value());
  }
}

}  // namespace
}  // namespace platform::decimal
