/*
 * Tests the strconv helpers: Quote's escaping of control, non-printable and invalid input, strict
 * decimal parsing of unsigned and signed 64-bit values, and formatting at the extremes of both
 * types.
 */
#include "internal/platform/strconv/strconv.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace platform::strconv {
namespace {

TEST(QuoteTest, EscapesAndPrintableSet) {
  struct Case {
    std::string in, want;
  };
  const Case cases[] = {
      {"", R"("")"},
      {"1.2.3", R"("1.2.3")"},
      {R"(a"b\c)", R"("a\"b\\c")"},
      {"\a\b\f\n\r\t\v", R"("\a\b\f\n\r\t\v")"},
      {std::string("\0\x01\x1b\x1f", 4), R"("\x00\x01\x1b\x1f")"},
      {"\x7f", R"("\x7f")"},
      {" ~", R"(" ~")"},
      {"\xc2\x85", R"("\u0085")"},                           // NEL: a C1 control takes \u
      {"\xc2\xa0", R"("\u00a0")"},                           // no-break space
      {"\xc2\xad", R"("\u00ad")"},                           // soft hyphen (format)
      {"\xe2\x80\x8b", R"("\u200b")"},                       // zero width space
      {"\xe2\x80\xa8", R"("\u2028")"},                       // line separator
      {"\xef\xbb\xbf", R"("\ufeff")"},                       // byte order mark
      {"\xee\x80\x80", R"("\ue000")"},                       // private use
      {"\xcd\xb8", R"("\u0378")"},                           // unassigned
      {"\xc3\xa9\xe2\x82\xac", "\"\xc3\xa9\xe2\x82\xac\""},  // printable non-ASCII as is
      {"\xef\xbf\xbd", "\"\xef\xbf\xbd\""},                  // a real U+FFFD is printable
      {"\xf0\x9f\x98\x80", "\"\xf0\x9f\x98\x80\""},          // astral printable
      {"\xf3\xa0\x80\x81", R"("\U000e0001")"},               // astral format character
      {"\xf4\x8f\xbf\xbf", R"("\U0010ffff")"},
      // Each byte that is not valid UTF-8 on its own.
      {"\xff", R"("\xff")"},
      {"a\xe2\x80z", R"("a\xe2\x80z")"},
      {"\xed\xa0\x80", R"("\xed\xa0\x80")"},  // encoded surrogate
      {"\xc0\xaf", R"("\xc0\xaf")"},          // overlong slash
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.in));
    EXPECT_EQ(Quote(c.in), c.want);
  }
}

TEST(ParseTest, Uint64) {
  struct Case {
    std::string in;
    std::optional<std::uint64_t> want;
  };
  // Digits only: no sign and no whitespace, and leading zeros are allowed even past twenty digits.
  // One past the maximum, or anything larger, gives nullopt rather than wrapping.
  const Case cases[] = {
      {"0", 0},
      {"007", 7},
      {"18446744073709551615", std::numeric_limits<std::uint64_t>::max()},
      {"018446744073709551615", std::numeric_limits<std::uint64_t>::max()},
      {"18446744073709551616", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"", std::nullopt},
      {"+1", std::nullopt},
      {"-1", std::nullopt},
      {" 1", std::nullopt},
      {"1a", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(ParseUint64(c.in), c.want);
  }
}

TEST(ParseTest, Int64) {
  struct Case {
    std::string in;
    std::optional<std::int64_t> want;
  };
  // One optional sign, then digits. The minimum is accepted although its magnitude is one more
  // than the maximum, and "-0" parses as plain 0.
  const Case cases[] = {
      {"0", 0},
      {"-0", 0},
      {"+42", 42},
      {"-007", -7},
      {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
      {"9223372036854775808", std::nullopt},
      {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
      {"-9223372036854775809", std::nullopt},
      {"", std::nullopt},
      {"-", std::nullopt},
      {"+", std::nullopt},
      {"--1", std::nullopt},
      {"1.0", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(ParseInt64(c.in), c.want);
  }
}

TEST(FormatTest, Extremes) {
  EXPECT_EQ(FormatUint(0), "0");
  EXPECT_EQ(FormatUint(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615");
  EXPECT_EQ(FormatInt(0), "0");
  EXPECT_EQ(FormatInt(-42), "-42");
  EXPECT_EQ(FormatInt(std::numeric_limits<std::int64_t>::max()), "9223372036854775807");
  // The minimum's magnitude has no int64 value, so this row fails any formatting that negates
  // before printing digits.
  EXPECT_EQ(FormatInt(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
}

}  // namespace
}  // namespace platform::strconv
