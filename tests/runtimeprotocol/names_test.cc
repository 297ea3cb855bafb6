/*
 * Tests the runtimeprotocol text checks. MatchIdentifier, MatchLocalName, MatchVersionPattern,
 * MatchBusName and MatchBusDigest run through one shared table runner. Version is checked for both
 * the numbers it returns and its exact fault text, and SafeRelativePath for the paths it accepts
 * and refuses. Every case traces its input through PrintToString, so control characters and
 * non-ASCII bytes stay readable when a case fails.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pkg/runtimeprotocol/manifest.h"

namespace runtimeprotocol {
namespace {

struct MatchCase {
  std::string text;
  bool want;
};

// The matcher comes in as a plain function pointer, so every Match function tested here must take
// a std::string_view and return bool.
void ExpectMatches(bool (*match)(std::string_view), const std::vector<MatchCase>& cases) {
  for (const MatchCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    EXPECT_EQ(match(c.text), c.want);
  }
}

// An identifier needs two or more dot-separated parts. Each part is lowercase, starts with a
// letter, and continues with letters, digits, dashes or underscores. Empty parts, white space, a
// newline and non-ASCII bytes are all refused.
TEST(PatternTest, Identifier) {
  ExpectMatches(MatchIdentifier, {
                                     {"alpha.beta", true},
                                     {"a.b-c_d.e9", true},
                                     {"a.b.c.d", true},
                                     {"alpha", false},
                                     {"Alpha.beta", false},
                                     {"alpha.bEta", false},
                                     {"alpha.9beta", false},
                                     {"alpha.-beta", false},
                                     {"alpha._beta", false},
                                     {".alpha.beta", false},
                                     {"alpha.beta.", false},
                                     {"alpha..beta", false},
                                     {"alpha.beta\n", false},
                                     {"alpha.b\xc3\xa9ta", false},
                                     {"alpha.be ta", false},
                                     {"alpha.be\xfft", false},
                                     {"", false},
                                 });
}

// A local name is a single part of that kind with no dot, and one letter is enough.
TEST(PatternTest, LocalName) {
  ExpectMatches(MatchLocalName, {
                                    {"alpha", true},
                                    {"a-1_b", true},
                                    {"a", true},
                                    {"alpha.beta", false},
                                    {"-alpha", false},
                                    {"1alpha", false},
                                    {"A", false},
                                    {"alpha\n", false},
                                    {"", false},
                                });
}

// Exactly three decimal parts with no leading zero, though a lone 0 is fine. Nothing may come
// before, after or between them: no sign, prefix, suffix or white space.
TEST(PatternTest, VersionPattern) {
  ExpectMatches(MatchVersionPattern, {
                                         {"1.2.3", true},
                                         {"0.0.0", true},
                                         {"10.200.3000", true},
                                         {"01.2.3", false},
                                         {"1.02.3", false},
                                         {"1.2.03", false},
                                         {"1.2", false},
                                         {"1.2.3.4", false},
                                         {"v1.2.3", false},
                                         {"1.2.3-rc1", false},
                                         {" 1.2.3", false},
                                         {"1.2.3\n", false},
                                         {"1..3", false},
                                         {"+1.2.3", false},
                                         {"", false},
                                     });
}

// A bus name holds at most 64 bytes, as a letter plus 63 more passes and a letter plus 64 fails.
// It starts with a lowercase letter and has no dot.
TEST(PatternTest, BusName) {
  ExpectMatches(MatchBusName, {
                                  {"a", true},
                                  {"chat-2_x", true},
                                  {"a" + std::string(63, 'b'), true},
                                  {"a" + std::string(64, 'b'), false},
                                  {"A", false},
                                  {"9a", false},
                                  {"a.b", false},
                                  {"a\n", false},
                                  {"", false},
                              });
}

// Each refused digest changes one thing from the valid form: an uppercase or non-hex last digit,
// one digit short or over, an uppercase prefix, no prefix, or a trailing newline.
TEST(PatternTest, BusDigest) {
  const std::string hex(64, 'a');
  ExpectMatches(MatchBusDigest, {
                                    {"sha256:" + hex, true},
                                    {"sha256:0123456789abcdef" + std::string(48, '0'), true},
                                    {"sha256:" + hex.substr(1) + "A", false},
                                    {"sha256:" + hex.substr(1), false},
                                    {"sha256:" + hex + "a", false},
                                    {"SHA256:" + hex, false},
                                    {hex, false},
                                    {"sha256:" + hex.substr(1) + "g", false},
                                    {"sha256:" + hex + "\n", false},
                                });
}

// Each part is expected to fit an unsigned 64-bit integer. The largest such value is accepted in
// the first and in the last part. One past it, or a 20-digit middle part, fails with the same
// fault as malformed text.
TEST(VersionTest, NumbersAndFaults) {
  struct Case {
    std::string in;
    VersionNumbers want;
    std::string err;
  };
  const Case cases[] = {
      {"1.2.3", {1, 2, 3}, ""},
      {"0.0.0", {0, 0, 0}, ""},
      {"18446744073709551615.0.0", {18446744073709551615u, 0, 0}, ""},
      {"0.0.18446744073709551615", {0, 0, 18446744073709551615u}, ""},
      {"18446744073709551616.0.0", {}, R"(invalid_version: "18446744073709551616.0.0")"},
      {"0.99999999999999999999.0", {}, R"(invalid_version: "0.99999999999999999999.0")"},
      {"01.2.3", {}, R"(invalid_version: "01.2.3")"},
      {"1.2", {}, R"(invalid_version: "1.2")"},
      {"1.2.3.4", {}, R"(invalid_version: "1.2.3.4")"},
      {"v1.2.3", {}, R"(invalid_version: "v1.2.3")"},
      {"1.2.3-rc1", {}, R"(invalid_version: "1.2.3-rc1")"},
      {" 1.2.3", {}, R"(invalid_version: " 1.2.3")"},
      {"", {}, R"(invalid_version: "")"},
      // The whole text is quoted with escapes.
      {"1.2.3\n", {}, R"(invalid_version: "1.2.3\n")"},
      {"1.\"2\".3", {}, R"(invalid_version: "1.\"2\".3")"},
      {"1.2.\xff", {}, R"(invalid_version: "1.2.\xff")"},
      {"1.2.\xc2\xa0", {}, R"(invalid_version: "1.2.\u00a0")"},
  };
  // The fault text is compared before ok() is checked, so error() is read even on success, where
  // its text is expected to be empty.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.in));
    const platform::Result<VersionNumbers> got = Version(c.in);
    EXPECT_EQ(got.error().Text(), c.err);
    // A failed parse stops here, so the value is read only when it exists. A fault is expected to
    // carry no wrapped error.
    if (!got.ok()) {
      EXPECT_TRUE(got.error().Wrapped().empty());
      continue;
    }
    EXPECT_EQ(got.value().major, c.want.major);
    EXPECT_EQ(got.value().minor, c.want.minor);
    EXPECT_EQ(got.value().patch, c.want.patch);
  }
}

// The accepted paths show how narrow the refusals are. Dots are refused only as a whole "." or
// ".." segment or at a segment's end. Device names are matched on the text before the first dot,
// so x.con, console, com10, lpt and comx pass. DEL, U+0085 and invalid bytes inside a segment are
// allowed.
TEST(SafeRelativePathTest, Accepts) {
  for (const std::string& s : std::vector<std::string>{
           "start.sh",
           "bin/plugin",
           "a b/c d.txt",
           ".hidden",
           "..a",
           "dir/.hidden/..b",
           "x.con",
           "console",
           "com10",
           "lpt",
           "comx",
           "del\x7f",
           "c1\xc2\x85x",  // U+0085 inside a segment is allowed
           "bad\xff",      // an invalid byte reads as U+FFFD, allowed
           "\xc3\xa9t\xc3\xa9/\xe6\x97\xa5",
       }) {
    SCOPED_TRACE(testing::PrintToString(s));
    EXPECT_TRUE(SafeRelativePath(s));
  }
}

// Refused paths cover: empty, absolute, trailing slash or empty segment, "." and ".." segments,
// backslash, colon, NUL, and a segment ending in a dot. Also refused are white space at the start
// or end of any segment (Unicode spaces included), tab and newline, the characters < > " | ? *,
// and device names whatever their case or suffix.
TEST(SafeRelativePathTest, Refuses) {
  for (const std::string& s : std::vector<std::string>{
           "",
           "/abs",
           "dir/",
           "a//b",
           ".",
           "..",
           "./a",
           "a/./b",
           "a/.",
           "../a",
           "a/../b",
           "a/..",
           "a\\b",
           "c:x",
           std::string("a\0b", 3),
           "name.",
           "dir./x",
           " lead",
           "trail ",
           "a/ b",
           "\xc2\xa0nbsp",      // U+00A0 is white space
           "ideo\xe3\x80\x80",  // U+3000 is white space
           "tab\tinside",
           "nl\ninside",
           "a<b",
           "a>b",
           "a\"b",
           "a|b",
           "a?b",
           "a*b",
           // Reserved device names, in any case, with or without a suffix.
           "con",
           "CON.txt",
           "dir/Nul.tar.gz",
           "aux",
           "prn.md",
           "com0",
           "COM9.log",
           "Lpt1",
           "lPt0.x.y",
       }) {
    SCOPED_TRACE(testing::PrintToString(s));
    EXPECT_FALSE(SafeRelativePath(s));
  }
}

}  // namespace
}  // namespace runtimeprotocol
