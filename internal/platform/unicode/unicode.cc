/*
 * Decodes and encodes UTF-8 and answers property questions by binary search in the generated
 * tables. DecodeRune is the one decoder: ValidUTF8, ToUpper and TrimSpace step through texts by
 * the size it returns, and its marking of an invalid byte as U+FFFD of size 1 is what they test or
 * rely on. IsWhiteSpace, IsPrint, IsWordCharacter and SimpleUpper share FindRange, which needs
 * each table sorted and disjoint.
 */
#include "internal/platform/unicode/unicode.h"

#include <algorithm>

#include "internal/platform/unicode/tables.h"

namespace platform::unicode {
namespace {

// The entry of a sorted, disjoint table whose range holds r, or null.
template <class Entry>
const Entry* FindRange(const Entry* table, std::size_t size, char32_t r) {
  const Entry* end = table + size;
  // lower_bound finds the first entry whose hi is at least r; r lies in it only when its lo is not
  // above r, and an empty table yields null.
  const Entry* it =
      std::lower_bound(table, end, r, [](const Entry& x, char32_t v) { return x.hi < v; });
  return (it != end && it->lo <= r) ? it : nullptr;
}

bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

}  // namespace

Decoded DecodeRune(std::string_view s) {
  // An empty text consumes nothing.
  if (s.empty()) return {kReplacement, 0};
  const auto b0 = static_cast<unsigned char>(s[0]);
  if (b0 < 0x80) return {b0, 1};
  const Decoded bad{kReplacement, 1};
  std::size_t size;
  char32_t r;
  // Bounds on the second byte rule out overlong forms, surrogates and values
  // past U+10FFFF in one place.
  unsigned char lo = 0x80, hi = 0xBF;
  // Lead bytes 0x80 to 0xC1 (continuation bytes and overlong two-byte starts) and 0xF5 to 0xFF all
  // fall to the final else.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    size = 2;
    r = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    size = 3;
    r = b0 & 0x0F;
    // After 0xE0 the second byte must be 0xA0 or more, and after 0xED at most 0x9F; likewise 0xF0
    // needs 0x90 or more and 0xF4 at most 0x8F, which keeps four-byte values at or below U+10FFFF.
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    size = 4;
    r = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return bad;
  }
  // A sequence cut by the end of the text is rejected before any continuation byte is read.
  if (s.size() < size) return bad;
  const auto b1 = static_cast<unsigned char>(s[1]);
  if (b1 < lo || b1 > hi) return bad;
  // Each continuation byte adds six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
  r = (r << 6) | (b1 & 0x3F);
  for (std::size_t i = 2; i < size; ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (!IsContinuation(b)) return bad;
    r = (r << 6) | (b & 0x3F);
  }
  return {r, size};
}

bool ValidUTF8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    // ASCII bytes skip the decoder.
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
      continue;
    }
    const Decoded d = DecodeRune(s.substr(i));
    // A genuine U+FFFD is three bytes long; size 1 marks an invalid byte.
    if (d.rune == kReplacement && d.size == 1) return false;
    i += d.size;
  }
  return true;
}

void AppendRune(std::string& out, char32_t r) {
  if ((r >= 0xD800 && r <= 0xDFFF) || r > kMaxRune) r = kReplacement;
  // The width follows the value: below 0x80 one byte, below 0x800 two, below 0x10000 three, else
  // four, each continuation byte carrying six bits.
  if (r < 0x80) {
    out.push_back(static_cast<char>(r));
  } else if (r < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (r >> 6)));
    out.push_back(static_cast<char>(0x80 | (r & 0x3F)));
  } else if (r < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (r >> 12)));
    out.push_back(static_cast<char>(0x80 | ((r >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (r & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (r >> 18)));
    out.push_back(static_cast<char>(0x80 | ((r >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((r >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (r & 0x3F)));
  }
}

bool IsWhiteSpace(char32_t r) {
  return FindRange(tables::kWhiteSpace, tables::kWhiteSpaceSize, r) != nullptr;
}

bool IsControl(char32_t r) { return r < 0x20 || (r >= 0x7F && r <= 0x9F); }

bool IsPrint(char32_t r) {
  // ASCII is decided without the table: U+0020 to U+007E print, everything below U+0020 does not.
  if (r < 0x7F) return r >= 0x20;
  return FindRange(tables::kPrint, tables::kPrintSize, r) != nullptr;
}

bool IsWordCharacter(char32_t r) {
  return FindRange(tables::kWord, tables::kWordSize, r) != nullptr;
}

bool IsScriptName(std::string_view name) {
  const std::string_view* end = tables::kScriptNames + tables::kScriptNamesSize;
  const std::string_view* it = std::lower_bound(tables::kScriptNames, end, name);
  // The match is exact and case-sensitive: lower_bound gives the first name not less than `name`,
  // which must then equal it.
  return it != end && *it == name;
}

char32_t SimpleUpper(char32_t r) {
  if (r < 0x80) return (r >= 'a' && r <= 'z') ? r - ('a' - 'A') : r;
  const tables::CaseRange* it = FindRange(tables::kUpper, tables::kUpperSize, r);
  // Within a range only every stride-th code point from lo maps, the others stay as they are; the
  // delta is signed, so the sum is taken in 64 bits.
  if (it == nullptr || (r - it->lo) % it->stride != 0) return r;
  return static_cast<char32_t>(static_cast<std::int64_t>(r) + it->delta);
}

std::string ToUpper(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  const bool ascii =
      std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii) {
    // Pure ASCII is changed byte by byte; otherwise each invalid byte becomes the three-byte
    // U+FFFD, so the result can be longer than `s`.
    for (char c : s) out.push_back((c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c);
    return out;
  }
  for (std::size_t i = 0; i < s.size();) {
    const Decoded d = DecodeRune(s.substr(i));
    AppendRune(out, SimpleUpper(d.rune));
    i += d.size;
  }
  return out;
}

std::string_view TrimSpace(std::string_view s) {
  std::size_t begin = 0;
  while (begin < s.size()) {
    const Decoded d = DecodeRune(s.substr(begin));
    // An invalid byte decodes as U+FFFD of size 1, which is not white space.
    if (!IsWhiteSpace(d.rune)) break;
    begin += d.size;
  }
  // `end` records where the last non-space character ends, so trailing white space is dropped and
  // an all-space text gives an empty view into `s`.
  std::size_t end = begin;
  for (std::size_t i = begin; i < s.size();) {
    const Decoded d = DecodeRune(s.substr(i));
    i += d.size;
    if (!IsWhiteSpace(d.rune)) end = i;
  }
  return s.substr(begin, end - begin);
}

}  // namespace platform::unicode
