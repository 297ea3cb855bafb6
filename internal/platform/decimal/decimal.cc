#include "internal/platform/decimal/decimal.h"

#include <cstddef>
#include <utility>

#include "internal/platform/ascii/ascii.h"

namespace platform::decimal {
namespace {

using ascii::IsDigit;

// Exponents are capped well inside int64 so that adding a digit count (bounded
// by the text's length) can be checked without overflow tricks.
constexpr std::int64_t kMaxExponentMagnitude = 1'000'000'000'000'000'000;

}  // namespace

std::optional<Decimal> Decimal::Parse(std::string_view s) {
  std::size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    negative = s[i] == '-';
    ++i;
  }
  std::string digits;
  std::size_t fraction_digits = 0;
  bool seen_digit = false;
  bool seen_point = false;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (IsDigit(c)) {
      seen_digit = true;
      if (seen_point) ++fraction_digits;
      // Leading zeros carry no value; dropping them here keeps `digits` short.
      if (!digits.empty() || c != '0') {
        digits.push_back(c);
      }
      continue;
    }
    if (c == '.' && !seen_point) {
      seen_point = true;
      continue;
    }
    break;
  }
  if (!seen_digit) return std::nullopt;

  std::int64_t exponent = 0;
  if (i < s.size()) {
    if (s[i] != 'e' && s[i] != 'E') return std::nullopt;
    ++i;
    bool exponent_negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
      exponent_negative = s[i] == '-';
      ++i;
    }
    if (i == s.size()) return std::nullopt;
    for (; i < s.size(); ++i) {
      if (!IsDigit(s[i])) return std::nullopt;
      const int digit = s[i] - '0';
      if (exponent > (kMaxExponentMagnitude - digit) / 10) return std::nullopt;
      exponent = exponent * 10 + digit;
    }
    if (exponent_negative) exponent = -exponent;
  }

  Decimal d;
  if (digits.empty()) return d;  // zero, whatever its sign or exponent
  // Fraction digits were counted before leading zeros were dropped, so the
  // point sits `fraction_digits` places before the end of all written digits.
  std::size_t trailing = 0;
  while (digits[digits.size() - 1 - trailing] == '0') ++trailing;
  const auto length = static_cast<std::int64_t>(digits.size());
  const auto fraction = static_cast<std::int64_t>(fraction_digits);
  digits.resize(digits.size() - trailing);
  d.negative_ = negative;
  d.digits_ = std::move(digits);
  d.point_ = exponent + length - fraction;
  return d;
}

std::strong_ordering operator<=>(const Decimal& a, const Decimal& b) {
  const bool a_zero = a.digits_.empty();
  const bool b_zero = b.digits_.empty();
  const int a_sign = a_zero ? 0 : (a.negative_ ? -1 : 1);
  const int b_sign = b_zero ? 0 : (b.negative_ ? -1 : 1);
  if (a_sign != b_sign || a_sign == 0) return a_sign <=> b_sign;
  // Same sign, both non-zero: compare magnitudes, then flip for negatives.
  std::strong_ordering magnitude = a.point_ <=> b.point_;
  if (magnitude == 0) {
    // Normalized digit strings with equal point compare as plain text: a shorter
    // string that is a prefix of the other is the smaller magnitude.
    magnitude = a.digits_.compare(b.digits_) <=> 0;
  }
  return a_sign > 0 ? magnitude : 0 <=> magnitude;
}

}  // namespace platform::decimal
