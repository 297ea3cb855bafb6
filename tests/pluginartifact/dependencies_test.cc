#include "internal/pluginartifact/dependencies.h"

#include <gtest/gtest.h>

#include <string_view>

namespace pluginartifact {
namespace {

TEST(LockedHashTest, WholeTextOfSixtyFourLowercaseHexDigits) {
  struct Case {
    std::string_view text;
    bool want;
  };
  // Each refused text differs from the accepted one in one way: empty, one digit short, one digit
  // over, a trailing newline, an uppercase first letter, or a non-hex last letter.
  const Case cases[] = {
      {"0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef", true},
      {"", false},
      {"123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef", false},
      {"0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef0", false},
      {"0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef\n", false},
      {"A123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef", false},
      {"0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdeg", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(MatchLockedHash(c.text), c.want);
  }
}

}  // namespace
}  // namespace pluginartifact
