/*
 * Tests the unicode module: decoding, validating and encoding UTF-8, including malformed input,
 * the white-space, control and print predicates, ToUpper and TrimSpace on whole texts, and a full
 * code-point sweep when UCD 15.0.0 is installed. The sweep builds expected print, white-space and
 * uppercase tables from UnicodeData.txt and PropList.txt, then compares IsPrint, IsWhiteSpace and
 * SimpleUpper with them.
 */
#include "internal/platform/unicode/unicode.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace platform::unicode {
namespace {

std::string Utf8(char32_t r) {
  std::string s;
  AppendRune(s, r);
  return s;
}

TEST(DecodeRuneTest, ValidAndInvalidSequences) {
  struct Case {
    std::string in;
    char32_t rune;
    std::size_t size;
  };
  // A fault always consumes exactly one byte, so decoding resumes at the next byte. A real U+FFFD
  // reports size 3 and a fault reports size 1, so the size tells them apart.
  const Case cases[] = {
      {"a", 'a', 1},
      {"\x7f", 0x7F, 1},
      {"\xc2\x80", 0x80, 2},
      {"\xdf\xbf", 0x7FF, 2},
      {"\xe0\xa0\x80", 0x800, 3},
      {"\xef\xbf\xbd", 0xFFFD, 3},  // a real U+FFFD is three bytes
      {"\xed\x9f\xbf", 0xD7FF, 3},
      {"\xf0\x90\x80\x80", 0x10000, 4},
      {"\xf4\x8f\xbf\xbf", 0x10FFFF, 4},
      // Each fault reads as U+FFFD of one byte.
      {"\x80", kReplacement, 1},              // lone continuation
      {"\xc0\x80", kReplacement, 1},          // overlong NUL
      {"\xc1\xbf", kReplacement, 1},          // overlong
      {"\xe0\x9f\xbf", kReplacement, 1},      // overlong three-byte
      {"\xf0\x8f\xbf\xbf", kReplacement, 1},  // overlong four-byte
      {"\xed\xa0\x80", kReplacement, 1},      // surrogate U+D800
      {"\xf4\x90\x80\x80", kReplacement, 1},  // U+110000
      {"\xf5\x80\x80\x80", kReplacement, 1},
      {"\xff", kReplacement, 1},
      {"\xe2\x82", kReplacement, 1},      // cut short
      {"\xe2\x82z", kReplacement, 1},     // broken by an ASCII byte
      {"\xf0\x90\x80", kReplacement, 1},  // cut short
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.in));
    const Decoded d = DecodeRune(c.in);
    EXPECT_EQ(d.rune, c.rune);
    EXPECT_EQ(d.size, c.size);
  }
}

TEST(ValidUTF8Test, WholeTexts) {
  EXPECT_TRUE(ValidUTF8(""));
  EXPECT_TRUE(ValidUTF8("plain \xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80 \xef\xbf\xbd"));
  EXPECT_FALSE(ValidUTF8("ok\xff"));
  EXPECT_FALSE(ValidUTF8("\xe2\x82"));
  // An encoded surrogate is refused although its bytes have a well-formed shape.
  EXPECT_FALSE(ValidUTF8("\xed\xbf\xbf"));
}

TEST(AppendRuneTest, EncodesBoundariesAndReplacesNonCharacters) {
  // One code point at each UTF-8 length boundary must decode back to itself with the size it was
  // written in.
  for (char32_t r : {0x0u, 0x7Fu, 0x80u, 0x7FFu, 0x800u, 0xFFFFu, 0x10000u, 0x10FFFFu}) {
    SCOPED_TRACE(static_cast<unsigned>(r));
    const std::string s = Utf8(r);
    const Decoded d = DecodeRune(s);
    EXPECT_EQ(d.rune, r);
    EXPECT_EQ(d.size, s.size());
  }
  // Surrogates and values past the Unicode range are written as U+FFFD's three bytes instead.
  EXPECT_EQ(Utf8(0xD800), "\xef\xbf\xbd");
  EXPECT_EQ(Utf8(0x110000), "\xef\xbf\xbd");
}

TEST(PropertiesTest, WhiteSpaceControlAndPrint) {
  struct Case {
    char32_t r;
    bool space, control, print;
  };
  // The three predicates are independent: U+0085 is both space and control, and U+00A0 is space
  // but not print. Among these rows, ' ' is the only white space that is printable.
  const Case cases[] = {
      {'\t', true, true, false},
      {'\r', true, true, false},
      {' ', true, false, true},
      {0x00, false, true, false},
      {0x1F, false, true, false},
      {0x7F, false, true, false},
      {0x85, true, true, false},
      {0x9F, false, true, false},
      {0xA0, true, false, false},
      {0xAD, false, false, false},
      {0x1680, true, false, false},
      {0x2000, true, false, false},
      {0x200A, true, false, false},
      {0x200B, false, false, false},
      {0x2028, true, false, false},
      {0x2029, true, false, false},
      {0x202F, true, false, false},
      {0x205F, true, false, false},
      {0x3000, true, false, false},
      {0xFEFF, false, false, false},
      {0x180E, false, false, false},
      {'a', false, false, true},
      {'~', false, false, true},
      {0xE9, false, false, true},
      {0x0301, false, false, true},
      {0xFFFD, false, false, true},
      {0x1F600, false, false, true},
      {0x0378, false, false, false},   // unassigned
      {0xE000, false, false, false},   // private use
      {0xE0001, false, false, false},  // format (language tag)
      {0x10FFFF, false, false, false},
      // Pins the version: U+1FAE8 came with 15.0, U+1FAE9 only after it.
      {0x1FAE8, false, false, true},
      {0x1FAE9, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<unsigned>(c.r));
    EXPECT_EQ(IsWhiteSpace(c.r), c.space);
    EXPECT_EQ(IsControl(c.r), c.control);
    EXPECT_EQ(IsPrint(c.r), c.print);
  }
}

TEST(ToUpperTest, SimpleOneToOneMapping) {
  struct Case {
    std::string in, want;
  };
  // Each code point maps to at most one code point, so U+00DF and the ligature stay unchanged.
  // Invalid input becomes U+FFFD per byte, so "\xe2\x80" grows from two bytes to six.
  const Case cases[] = {
      {"", ""},
      {"readme.md", "README.MD"},
      {"Zz09_-{}", "ZZ09_-{}"},
      {"\xc4\xb1", "I"},                           // U+0131 dotless i
      {"\xc5\xbf", "S"},                           // U+017F long s
      {"\xc3\x9f", "\xc3\x9f"},                    // U+00DF has no one-to-one upper
      {"\xc3\xa9t\xc3\xa9", "\xc3\x89T\xc3\x89"},  // ASCII inside a non-ASCII text too
      {"\xc7\x85", "\xc7\x84"},                    // U+01C5 title case -> U+01C4
      {"\xc4\x81\xc4\x80", "\xc4\x80\xc4\x80"},    // U+0101, U+0100 (alternating block)
      {"\xef\xac\x80", "\xef\xac\x80"},            // U+FB00 ligature stays
      {"\xf0\x90\x90\xa8", "\xf0\x90\x90\x80"},    // U+10428 -> U+10400
      {"\xea\x9f\x91", "\xea\x9f\x90"},            // U+A7D1 -> U+A7D0
      {"a\xffz", "A\xef\xbf\xbdZ"},                // invalid byte -> U+FFFD
      {"\xe2\x80", "\xef\xbf\xbd\xef\xbf\xbd"},    // each byte of a cut sequence
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.in));
    EXPECT_EQ(ToUpper(c.in), c.want);
  }
}

TEST(TrimSpaceTest, UnicodeWhiteSpaceAtBothEnds) {
  struct Case {
    std::string in, want;
  };
  // Unlike ToUpper, TrimSpace keeps an invalid byte as it was and stops trimming there.
  const Case cases[] = {
      {"", ""},
      {" \t\n", ""},
      {"  a b \r\n", "a b"},
      {"\xe3\x80\x80x\xc2\x85", "x"},                              // U+3000, U+0085
      {"\xe2\x80\x8bx\xe2\x80\x8b", "\xe2\x80\x8bx\xe2\x80\x8b"},  // U+200B is no space
      {" \xff ", "\xff"},                                          // an invalid byte is no space
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.in));
    EXPECT_EQ(TrimSpace(c.in), c.want);
  }
}

// Compares every code point with the UCD files the tables were generated from,
// so a fault in the generator's range grouping cannot hide between spot checks.
TEST(TablesTest, AgreeWithUnicodeData) {
  std::ifstream data("/usr/share/unicode/UnicodeData.txt");
  std::ifstream props("/usr/share/unicode/PropList.txt");
  std::ifstream age("/usr/share/unicode/DerivedAge.txt");
  std::string first_line;
  // The tables are pinned to 15.0.0, read from the first line of DerivedAge.txt. Any other or
  // missing UCD skips the test instead of failing it.
  if (!data || !props || !age || !std::getline(age, first_line) ||
      first_line.find("15.0.0") == std::string::npos) {
    GTEST_SKIP() << "UCD 15.0.0 not installed";
  }
  // Both vectors are indexed by code point. upper holds only code points with a listed simple
  // uppercase mapping, and every other code point maps to itself.
  std::vector<bool> print(kMaxRune + 1), space(kMaxRune + 1);
  std::map<char32_t, char32_t> upper;
  std::string line;
  // UnicodeData.txt lists large blocks as a "<..., First>" row followed by a "<..., Last>" row.
  // The First code point is remembered so that the Last row can fill the whole range.
  char32_t range_first = 0;
  while (std::getline(data, line)) {
    std::vector<std::string> f;
    std::stringstream in(line);
    for (std::string field; std::getline(in, field, ';');) f.push_back(field);
    const auto cp = static_cast<char32_t>(std::stoul(f[0], nullptr, 16));
    if (f[1].ends_with(", First>")) {
      range_first = cp;
      continue;
    }
    const char32_t lo = f[1].ends_with(", Last>") ? range_first : cp;
    // General categories starting with L, M, N, P or S count as printable. The space character,
    // category Zs, is added separately at the comparison below.
    const bool printable = std::string("LMNPS").find(f[2][0]) != std::string::npos;
    for (char32_t c = lo; c <= cp; ++c) print[c] = printable;
    // Field 12 holds the simple uppercase mapping and is empty when a character has none.
    if (f.size() > 12 && !f[12].empty())
      upper[cp] = static_cast<char32_t>(std::stoul(f[12], nullptr, 16));
  }
  while (std::getline(props, line)) {
    if (line.find("; White_Space") == std::string::npos) continue;
    const auto lo = static_cast<char32_t>(std::stoul(line, nullptr, 16));
    // A range is written "lo..hi" before the ';'. Without "..", find returns npos, which is never
    // less than the ';' position, so hi equals lo.
    const std::size_t dots = line.find("..");
    const auto hi = dots < line.find(';')
                        ? static_cast<char32_t>(std::stoul(line.substr(dots + 2), nullptr, 16))
                        : lo;
    for (char32_t c = lo; c <= hi; ++c) space[c] = true;
  }
  int faults = 0;
  // The loop stops after ten disagreements, so a broken table does not flood the output with
  // failures.
  for (char32_t c = 0; c <= kMaxRune && faults < 10; ++c) {
    const auto it = upper.find(c);
    const char32_t want_upper = it == upper.end() ? c : it->second;
    const bool want_print = print[c] || c == ' ';
    if (IsPrint(c) != want_print || IsWhiteSpace(c) != space[c] || SimpleUpper(c) != want_upper) {
      ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(c);
      ++faults;
    }
  }
}

}  // namespace
}  // namespace platform::unicode
