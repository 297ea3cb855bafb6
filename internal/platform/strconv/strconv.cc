/*
 * Quotes strings for %q by walking them one UTF-8 character at a time and choosing, for each, a
 * named escape, its raw bytes or a hexadecimal escape. It also converts 64-bit integers to and
 * from decimal, the signed forms built on the unsigned ones with the sign handled in unsigned
 * arithmetic.
 */
#include "internal/platform/strconv/strconv.h"

#include <limits>

#include "internal/platform/ascii/ascii.h"
#include "internal/platform/unicode/unicode.h"

namespace platform::strconv {
namespace {

void AppendHex(std::string& out, char prefix, std::uint32_t v, int digits) {
  out.push_back('\\');
  out.push_back(prefix);
  // Emits `digits` hex digits, most significant first: digits 2 and v 0x7 give "\x07".
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
    out.push_back(ascii::kHex[(v >> shift) & 0xF]);
}

bool AllDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (!ascii::IsDigit(c)) return false;
  }
  return true;
}

std::string FormatDecimal(std::uint64_t magnitude, bool negative) {
  // 21 bytes hold the 20 digits of 2^64-1 plus a minus sign; digits are filled from the end.
  char buf[21];
  char* p = buf + sizeof(buf);
  // The do-while makes a magnitude of 0 still write "0".
  do {
    *--p = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (negative) *--p = '-';
  return std::string(p, buf + sizeof(buf));
}

}  // namespace

std::string Quote(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 2);
  out.push_back('"');
  for (std::size_t i = 0; i < s.size();) {
    const unicode::Decoded d = unicode::DecodeRune(s.substr(i));
    const char32_t r = d.rune;
    // Only an invalid byte decodes as U+FFFD of size 1; a real U+FFFD in the text is three bytes
    // and goes through the checks below.
    if (r == unicode::kReplacement && d.size == 1) {
      AppendHex(out, 'x', static_cast<unsigned char>(s[i]), 2);
      i += 1;
      continue;
    }
    const std::string_view bytes = s.substr(i, d.size);
    i += d.size;
    // Inside the switch, `continue` moves on to the next character of the loop, while `break`
    // falls through to the printability checks.
    switch (r) {
      case '"':
        out += "\\\"";
        continue;
      case '\\':
        out += "\\\\";
        continue;
      case '\a':
        out += "\\a";
        continue;
      case '\b':
        out += "\\b";
        continue;
      case '\f':
        out += "\\f";
        continue;
      case '\n':
        out += "\\n";
        continue;
      case '\r':
        out += "\\r";
        continue;
      case '\t':
        out += "\\t";
        continue;
      case '\v':
        out += "\\v";
        continue;
      default:
        break;
    }
    if (unicode::IsPrint(r)) {
      out.append(bytes);
    } else if (r < 0x80) {
      AppendHex(out, 'x', r, 2);
    } else if (r < 0x10000) {
      AppendHex(out, 'u', r, 4);
    } else {
      AppendHex(out, 'U', r, 8);
    }
  }
  out.push_back('"');
  return out;
}

std::optional<std::uint64_t> ParseUint64(std::string_view s) {
  if (!AllDigits(s)) return std::nullopt;
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t v = 0;
  for (char c : s) {
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Checks before multiplying that v * 10 + digit stays at or below 2^64-1: after
    // 1844674407370955161, digit 5 is accepted and gives the maximum, while 6 is refused.
    if (v > (kMax - digit) / 10) return std::nullopt;
    v = v * 10 + digit;
  }
  return v;
}

std::optional<std::int64_t> ParseInt64(std::string_view s) {
  bool negative = false;
  // A lone sign leaves an empty string, which ParseUint64 rejects, as it does a second sign.
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  const std::optional<std::uint64_t> magnitude = ParseUint64(s);
  if (!magnitude) return std::nullopt;
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  if (negative) {
    // The negative range reaches one further than the positive: a magnitude of 2^63 is accepted
    // only with a minus sign.
    if (*magnitude > kMax + 1) return std::nullopt;
    // Negate in unsigned arithmetic so that -2^63 needs no signed overflow.
    return static_cast<std::int64_t>(0 - *magnitude);
  }
  if (*magnitude > kMax) return std::nullopt;
  return static_cast<std::int64_t>(*magnitude);
}

std::string FormatUint(std::uint64_t v) { return FormatDecimal(v, false); }

std::string FormatInt(std::int64_t v) {
  // Negate in unsigned arithmetic so that the most negative value has a magnitude.
  if (v < 0) return FormatDecimal(0 - static_cast<std::uint64_t>(v), true);
  return FormatDecimal(static_cast<std::uint64_t>(v), false);
}

}  // namespace platform::strconv
