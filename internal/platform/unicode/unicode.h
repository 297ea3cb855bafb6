// UTF-8 decoding and the few Unicode properties the checker needs, pinned to
// Unicode 15.0 through tables generated from the UCD (see gen_tables.py).
// Nothing here reads data at run time.
#ifndef VESCORA_INTERNAL_PLATFORM_UNICODE_UNICODE_H_
#define VESCORA_INTERNAL_PLATFORM_UNICODE_UNICODE_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::unicode {

inline constexpr char32_t kReplacement = 0xFFFD;
inline constexpr char32_t kMaxRune = 0x10FFFF;

struct Decoded {
  char32_t rune;     // kReplacement for a byte that begins no valid sequence
  std::size_t size;  // bytes consumed: 1 to 4; 1 for an invalid byte
};

// Decodes the first character of a non-empty `s` (RFC 3629: shortest form only,
// no surrogates, nothing above U+10FFFF). An invalid or cut sequence reads as
// U+FFFD of size 1, so decoding resumes at the next byte.
Decoded DecodeRune(std::string_view s);

// True when all of `s` is valid UTF-8.
bool ValidUTF8(std::string_view s);

// Appends the UTF-8 form of `r` (U+FFFD for a surrogate or a value past U+10FFFF).
void AppendRune(std::string& out, char32_t r);

// The White_Space property: U+0009..U+000D, U+0020, U+0085, U+00A0, U+1680,
// U+2000..U+200A, U+2028, U+2029, U+202F, U+205F, U+3000.
bool IsWhiteSpace(char32_t r);

// Control characters as the checker counts them: U+0000..U+001F and U+007F..U+009F.
bool IsControl(char32_t r);

// Printable for %q: general categories L, M, N, P, S, plus U+0020.
bool IsPrint(char32_t r);

// Letters, combining marks (Mn, Mc), decimal and letter numbers (Nd, Nl) and
// connector punctuation (Pc): the characters a regular expression's group name
// may hold.
bool IsWordCharacter(char32_t r);

// True for a script's long name in Scripts.txt ("Greek", "Old_Italic"), exactly.
bool IsScriptName(std::string_view name);

// Simple (one-to-one) upper-case mapping of UCD 15.0; unmapped code points stay.
char32_t SimpleUpper(char32_t r);

// Upper-cases a text: ASCII a-z to A-Z for pure-ASCII texts, else each code point
// by SimpleUpper, each invalid byte becoming U+FFFD. The result is UTF-8.
std::string ToUpper(std::string_view s);

// Removes leading and trailing White_Space characters (invalid bytes are not space).
std::string_view TrimSpace(std::string_view s);

}  // namespace platform::unicode

#endif  // VESCORA_INTERNAL_PLATFORM_UNICODE_UNICODE_H_
