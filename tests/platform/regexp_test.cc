/*
 * Checks Analyze and Check against RE2 through the test-support oracle: syntax verdicts and their
 * exact texts, the expanded size patterns count to, the size limit and its order against syntax
 * faults, and deep nesting. Two sweeps compare Analyze with RE2 directly instead of with fixed
 * answers, one over every code point as a group name and one over the script and category names in
 * the installed UCD alias file.
 */
#include "internal/platform/regexp/regexp.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "internal/platform/unicode/unicode.h"
#include "tests/support/re2_oracle.h"

namespace platform::regexp {
namespace {

// Error text that both Analyze and RE2 must give; an empty text means valid.
struct SyntaxCase {
  std::string_view pattern;
  std::string_view error;  // empty: valid
};

// One row per fault and per reading that decides between two faults; RE2 must
// give each verdict too, so the table cannot drift from the reference.
const SyntaxCase kSyntaxCases[] = {
    {"", ""},
    {"^[a-z](?:x|y)+$", ""},
    {"(?P<name>a)(?P<name>b)", ""},
    {"(?P<\xd9\xa3_x\xcc\x81>a)", ""},
    {"(?im-sU:a)(?i)b(?-i)", ""},
    {"a(?i)*", ""},
    {"\\Qa|b\\E*", ""},
    {"\\pL\\p{Greek}\\P{^Kawi}\\p{Any}[\\pN\\d[:^alpha:]]", ""},
    {"[]a][^]a][a-][-a][---]", ""},
    {"a{,5}a{01}a{1000000000}a{2", ""},
    {"\\x{10FFFF}\\x41\\0777\\_\\~", ""},
    {"\xed\xa0\x80", ""},
    {"(?:(?:a{10}){10}){10}", ""},
    {"(", "missing ): ("},
    {"(?P<n>a", "missing ): (?P<n>a"},
    {"a)", "unexpected ): a)"},
    {"[a", "missing ]: [a"},
    {"x[]", "missing ]: []"},
    {"\\8", "invalid escape sequence: \\8"},
    {"\\18", "invalid escape sequence: \\1"},
    {"\\x{110000}", "invalid escape sequence: \\x{110000"},
    {"\\xZZ", "invalid escape sequence: \\xZZ"},
    {"\\Z", "invalid escape sequence: \\Z"},
    {"[\\b]", "invalid escape sequence: \\b"},
    {"a\\", "trailing \\"},
    {"\\x{", "invalid UTF-8"},
    {"a\xff", "invalid UTF-8"},
    {"\xc0\x80", "invalid UTF-8"},
    {"\\p{Latin\xff", "invalid UTF-8"},
    {"*", "no argument for repetition operator: *"},
    {"a|+", "no argument for repetition operator: +"},
    {"(?i){2}", "no argument for repetition operator: {2}"},
    {"a{1001}", "invalid repetition size: {1001}"},
    {"a{2,1}", "invalid repetition size: {2,1}"},
    {"{1001}", "invalid repetition size: {1001}"},
    {"(?:a{2}b{3}){334}", "invalid repetition size: {334}"},
    {"(?:(?:a{2}){0,}){1000}", "invalid repetition size: {1000}"},
    {"a**", "bad repetition operator: **"},
    {"a{2}?*", "bad repetition operator: {2}?*"},
    {"a*{1001}", "bad repetition operator: *{1001}"},
    {"\\p{Foo}", "invalid character class range: \\p{Foo}"},
    {"\\p{Cn}", "invalid character class range: \\p{Cn}"},
    {"\\p", "invalid character class range: \\p"},
    {"\\p{Lu", "invalid character class range: \\p{Lu"},
    {"[z-a]", "invalid character class range: z-a"},
    {"[a-[:alpha:]]", "invalid character class range: a-["},
    {"[[:foo:]]", "invalid character class range: [:foo:]"},
    {"[[:a]b:]", "invalid character class range: [:a]b:]"},
    {"(?<n>a)", "invalid perl operator: (?<"},
    {"(?P=n)", "invalid perl operator: (?P"},
    {"(?-)", "invalid perl operator: (?-)"},
    {"(?i", "invalid perl operator: (?i"},
    {"(?P<>a)", "invalid named capture group: (?P<>"},
    {"(?P<a-b>x)", "invalid named capture group: (?P<a-b>"},
    {"(?P<a", "invalid named capture group: (?P<a"},
};

// Checking the oracle too makes a row that RE2 would judge differently fail here.
TEST(RegexpTest, SyntaxVerdictsAndTextsAreRE2s) {
  for (const SyntaxCase& c : kSyntaxCases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(Analyze(c.pattern).error, c.error);
    EXPECT_EQ(testsupport::RE2SyntaxError(c.pattern), c.error);
  }
}

std::string Repeat(std::string_view s, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out.append(s);
  return out;
}

// The rows show how sizes add: each literal counts 1, an empty pattern or alternative counts 1,
// and a counted repeat multiplies. So "a{3}b{2,5}c{2,}d{0}" is 3, then 5 from the upper bound,
// then 3 for the open-ended {2,}, then 1 for {0}, and "^\pL{1,64}$" is 1 + 64 + 1.
TEST(RegexpTest, ExpandedSize) {
  const struct {
    std::string pattern;
    std::int64_t size;
  } cases[] = {
      {"", 1},
      {"abc", 3},
      {"a|", 2},
      {"(a|bc)*", 4},
      {"(?i)", 1},
      {"[a-z]+\\d?.", 5},
      {"a{3}b{2,5}c{2,}d{0}", 3 + 5 + 3 + 1},
      {"(?:ab){10}", 20},
      {"^\\pL{1,64}$", 66},
      {"\\pL{1000}", 1000},
      {"(?:" + std::string(100, 'a') + "){1000}", 100000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    const Analysis a = Analyze(c.pattern);
    EXPECT_EQ(a.error, "");
    EXPECT_EQ(a.expanded_size, c.size);
    // Check passes every row, so 100000 from the last row is still within the limit.
    EXPECT_FALSE(Check(c.pattern));
  }
}

// Both large patterns count 101 × 1000 = 101000, just past the 100000 that the previous test
// passes. In the last line, 5000 × 1000 would be 5000000, but the count stops at kMaxExpandedSize
// + 1.
TEST(RegexpTest, TooLargeAfterEverySyntaxFault) {
  const std::string large = Repeat("a{2,1000}", 101);
  EXPECT_EQ(Check(large).Text(), "pattern too large - compile failed");
  EXPECT_EQ(Check("(?:" + std::string(101, 'a') + "){1000}").Text(),
            "pattern too large - compile failed");
  // A syntax fault anywhere wins over the size, as RE2 parses before it builds.
  EXPECT_EQ(Check(large + "(").Text(), "missing ): " + large + "(");
  // The count stops past the limit instead of overflowing.
  EXPECT_EQ(Analyze(Repeat("(?:a{1000}){1}", 5000)).expanded_size, kMaxExpandedSize + 1);
}

// Nested groups add nothing, so a hundred thousand of them around one literal count 1. A hundred
// thousand unclosed "(?:" must still give RE2's missing-paren text, with the whole pattern echoed.
TEST(RegexpTest, DeepNestingNeedsNoRecursion) {
  const std::string deep = Repeat("(", 100000) + "a" + Repeat(")", 100000);
  EXPECT_EQ(Analyze(deep).expanded_size, 1);
  EXPECT_EQ(Check(Repeat("(?:", 100000)).Text(), "missing ): " + Repeat("(?:", 100000));
}

TEST(RegexpTest, GroupNameCharactersAreRE2s) {
  // Every code point, surrogates written as RE2 reads them, as one group name.
  for (char32_t c = 0; c <= unicode::kMaxRune; ++c) {
    std::string pattern = "(?P<";
    // AppendRune writes U+FFFD for a surrogate, so surrogates are encoded by hand in the
    // three-byte UTF-8 shape 1110xxxx 10xxxxxx 10xxxxxx, which hands RE2 the raw bytes.
    if (c >= 0xD800 && c <= 0xDFFF) {
      pattern += static_cast<char>(0xE0 | (c >> 12));
      pattern += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      pattern += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      unicode::AppendRune(pattern, c);
    }
    pattern += ">)";
    // A mismatch reports the code point in hex and the sweep goes on, so one run lists every
    // disagreement.
    if (Analyze(pattern).error != testsupport::RE2SyntaxError(pattern)) {
      ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(c);
    }
  }
}

TEST(RegexpTest, ClassNamesAreRE2s) {
  // Every script and category name of the UCD, short and long, with and without
  // the negating "^": the verdicts must be RE2's, whichever names it lacks.
  std::ifstream aliases("/usr/share/unicode/PropertyValueAliases.txt");
  ASSERT_TRUE(aliases) << "unicode-data is not installed";
  int names = 0;
  for (std::string line; std::getline(aliases, line);) {
    // Only sc and gc rows are read. Text after '#' is dropped, fields are split on ';' and
    // trimmed, and the leading "sc" or "gc" field is tried as a name too.
    if (line.rfind("sc ", 0) != 0 && line.rfind("gc ", 0) != 0) continue;
    std::istringstream fields(line.substr(0, line.find('#')));
    for (std::string field; std::getline(fields, field, ';');) {
      const std::size_t begin = field.find_first_not_of(' ');
      const std::size_t end = field.find_last_not_of(' ');
      if (begin == std::string::npos) continue;
      const std::string name = field.substr(begin, end + 1 - begin);
      for (const std::string& pattern : {"\\p{" + name + "}", "[\\P{^" + name + "}]"}) {
        SCOPED_TRACE(pattern);
        EXPECT_EQ(Analyze(pattern).error, testsupport::RE2SyntaxError(pattern));
        ++names;
      }
    }
  }
  // There are two patterns per name, so this bound fails a file that opened but gave almost no sc
  // or gc rows.
  EXPECT_GT(names, 400);
}

}  // namespace
}  // namespace platform::regexp
