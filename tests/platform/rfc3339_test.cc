/*
 * Exercises Parse and FormatUTCSeconds. Accepted date-times are parsed and written back in UTC at
 * whole seconds, and one instant is compared exactly. Malformed forms must all fail with the
 * single message "not an RFC 3339 date-time". Instants whose UTC year falls outside four digits
 * must parse but refuse to be written.
 */
#include "internal/platform/rfc3339/rfc3339.h"

#include <gtest/gtest.h>

#include <string>

namespace platform::rfc3339 {
namespace {

// Each accepted text, checked through the UTC form it writes.
TEST(RFC3339Test, ParsesAndWritesInUTC) {
  struct Case {
    std::string text;
    std::string want;
  };
  // The offset is subtracted to reach UTC: "2024-03-01T01:30:00+02:00" minus two hours crosses
  // midnight into 2024-02-29, and "0000-01-01T23:59:00+23:59" lands on the earliest writable
  // second. Before 1970 too, "23:59:59.5Z" writes 23:59:59, the second the instant lies in.
  const Case cases[] = {
      {"2024-05-06T07:08:09Z", "2024-05-06T07:08:09Z"},
      {"1970-01-01T00:00:00Z", "1970-01-01T00:00:00Z"},
      {"2024-05-06T07:08:09.999999999999+02:00", "2024-05-06T05:08:09Z"},  // fraction truncated
      {"2024-03-01T01:30:00+02:00", "2024-02-29T23:30:00Z"},               // back over a leap day
      {"2023-12-31T23:30:00-01:00", "2024-01-01T00:30:00Z"},
      {"2024-05-06T07:08:09-00:00", "2024-05-06T07:08:09Z"},
      {"1969-12-31T23:59:59.5Z", "1969-12-31T23:59:59Z"},
      {"1900-02-28T12:00:00Z", "1900-02-28T12:00:00Z"},
      {"2000-02-29T00:00:00Z", "2000-02-29T00:00:00Z"},
      {"0000-01-01T00:00:00Z", "0000-01-01T00:00:00Z"},
      {"9999-12-31T23:59:59Z", "9999-12-31T23:59:59Z"},
      {"0000-01-01T23:59:00+23:59", "0000-01-01T00:00:00Z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto parsed = Parse(c.text);
    ASSERT_TRUE(parsed.ok()) << parsed.error().Text();
    const auto written = FormatUTCSeconds(parsed.value());
    ASSERT_TRUE(written.ok()) << written.error().Text();
    EXPECT_EQ(written.value(), c.want);
  }
}

TEST(RFC3339Test, KeepsTheInstant) {
  // One billion seconds after the epoch is 2001-09-09T01:46:40Z, which reads 03:46:40 at +02:00.
  // All nine fraction digits must survive as nanoseconds.
  const auto parsed = Parse("2001-09-09T03:46:40.123456789+02:00");
  ASSERT_TRUE(parsed.ok());
  EXPECT_EQ(parsed.value(), (Time{1000000000, 123456789}));
}

TEST(RFC3339Test, RefusesOtherForms) {
  // Each text differs from a valid form in one respect: letter case, a missing or extra part, an
  // out-of-range field, an impossible day such as 1900-02-29 (1900 is not a leap year), or a
  // trailing byte.
  const std::string cases[] = {
      "",
      "2024-05-06",
      "2024-05-06t07:08:09Z",  // lower-case separators
      "2024-05-06T07:08:09z",
      "2024-05-06 07:08:09Z",
      "2024-05-06T07:08:09",  // no zone
      "2024-05-06T07:08Z",
      "2024-05-06T07:08:09.Z",
      "2024-05-06T07:08:09,5Z",
      "2024-05-06T07:08:09+0200",
      "2024-05-06T07:08:09+02",
      "2024-05-06T07:08:09+24:00",
      "2024-05-06T07:08:09+02:60",
      "2024-05-06T07:08:09Z ",
      "2024-05-06T07:08:09Z\n",
      "2024-05-06T07:08:09+02:00Z",
      "24-05-06T07:08:09Z",
      "+2024-05-06T07:08:09Z",
      "2024-5-06T07:08:09Z",
      "2024-00-06T07:08:09Z",
      "2024-13-06T07:08:09Z",
      "2024-05-00T07:08:09Z",
      "2024-04-31T07:08:09Z",
      "2023-02-29T07:08:09Z",
      "1900-02-29T07:08:09Z",
      "2024-05-06T24:00:00Z",
      "2024-05-06T07:60:09Z",
      "2024-05-06T23:59:60Z",
      "2024-05-06T07:08:0aZ",
      "2024-05-06T07:08:09.5a",
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text);
    const auto parsed = Parse(text);
    ASSERT_FALSE(parsed.ok());
    EXPECT_EQ(parsed.error().Text(), "not an RFC 3339 date-time");
  }
}

TEST(RFC3339Test, RefusesToWriteYearsOutsideFourDigits) {
  // A one-minute offset pushes the UTC instant just outside four digits, either one minute before
  // 0000-01-01 or into the year 10000. Parse accepts it, but writing fails.
  for (const std::string text : {"0000-01-01T00:00:00+00:01", "9999-12-31T23:59:59-00:01"}) {
    SCOPED_TRACE(text);
    const auto parsed = Parse(text);
    ASSERT_TRUE(parsed.ok());
    const auto written = FormatUTCSeconds(parsed.value());
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error().Text(), "year outside 0000 to 9999");
  }
}

}  // namespace
}  // namespace platform::rfc3339
