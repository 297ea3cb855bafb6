// Classes of ASCII bytes that the readers and matchers share: decimal and
// lowercase hexadecimal digits, and JSON's white space. No byte at or above
// 0x80 belongs to any of them, whatever the locale.
#ifndef VESCORA_INTERNAL_PLATFORM_ASCII_ASCII_H_
#define VESCORA_INTERNAL_PLATFORM_ASCII_ASCII_H_

#include <string_view>

namespace platform::ascii {

// The digits of lowercase hexadecimal, indexed by their value.
inline constexpr char kHex[] = "0123456789abcdef";

constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }

constexpr bool IsLowerHex(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f'); }

// The value of a hexadecimal digit in either case, or -1 for any other byte.
constexpr int HexValue(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// True when every byte of `s` is a lowercase hexadecimal digit (so also when
// `s` is empty: callers test the length they need first).
constexpr bool IsLowerHex(std::string_view s) {
  for (const char c : s) {
    if (!IsLowerHex(c)) return false;
  }
  return true;
}

// JSON's white space: space, tab, line feed and carriage return, nothing else.
constexpr bool IsJSONSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace platform::ascii

#endif  // VESCORA_INTERNAL_PLATFORM_ASCII_ASCII_H_
