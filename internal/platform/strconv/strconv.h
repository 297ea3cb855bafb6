// Quoting (%q) and decimal integer conversions.
#ifndef VESCORA_INTERNAL_PLATFORM_STRCONV_STRCONV_H_
#define VESCORA_INTERNAL_PLATFORM_STRCONV_STRCONV_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::strconv {

// %q: `s` in double quotes; \" and \\; \a \b \f \n \r \t \v; printable
// characters (unicode::IsPrint) as they are; other characters below U+0080 as
// \xHH, up to U+FFFF as \uHHHH, above as \UHHHHHHHH (lowercase hex); each byte
// that is not valid UTF-8 as \xHH.
std::string Quote(std::string_view s);

// Decimal digits only (no sign, leading zeros allowed); nullopt when empty,
// not all digits, or beyond 18446744073709551615.
std::optional<std::uint64_t> ParseUint64(std::string_view s);

// An optional "+" or "-", then decimal digits (leading zeros allowed); nullopt
// when malformed or outside the signed 64-bit range.
std::optional<std::int64_t> ParseInt64(std::string_view s);

std::string FormatUint(std::uint64_t v);
std::string FormatInt(std::int64_t v);

}  // namespace platform::strconv

#endif  // VESCORA_INTERNAL_PLATFORM_STRCONV_STRCONV_H_
