// Exact decimal numbers parsed from literal text, for comparing JSON number
// literals without floating point: 0.1 equals 1e-1, and a difference in the
// 200th decimal place is still a difference.
//
// Not a big-number library: there is no arithmetic, only parsing and ordering.
// A value is kept normalized (no leading or trailing zero digits, zero without
// sign), so equal numbers have equal representations.
#ifndef VESCORA_INTERNAL_PLATFORM_DECIMAL_DECIMAL_H_
#define VESCORA_INTERNAL_PLATFORM_DECIMAL_DECIMAL_H_

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::decimal {

class Decimal {
 public:
  // Zero.
  Decimal() = default;

  // Decimal text: an optional "+" or "-", digits with an optional "." among or
  // after them (at least one digit in all), then optionally "e" or "E", an
  // optional sign and at least one digit. nullopt for anything else, and for an
  // exponent beyond 10^18 either way, which keeps the position of the point in 64 bits.
  static std::optional<Decimal> Parse(std::string_view s);

  bool operator==(const Decimal&) const = default;
  friend std::strong_ordering operator<=>(const Decimal& a, const Decimal& b);

 private:
  // The value is (negative ? -1 : 1) x 0.digits_ x 10^point_; digits_ has no
  // leading or trailing '0' and is empty for zero (then point_ is 0).
  bool negative_ = false;
  std::string digits_;
  std::int64_t point_ = 0;
};

}  // namespace platform::decimal

#endif  // VESCORA_INTERNAL_PLATFORM_DECIMAL_DECIMAL_H_
