// Base64 decoding in the standard form of RFC 4648: the standard alphabet,
// the last group filled up with "=". Decoding only; nothing here encodes.
#ifndef VESCORA_INTERNAL_PLATFORM_BASE64_BASE64_H_
#define VESCORA_INTERNAL_PLATFORM_BASE64_BASE64_H_

#include <string>
#include <string_view>

#include "internal/platform/errors/errors.h"

namespace platform::base64 {

// Decodes `text` strictly: its length is a multiple of four, every byte is of
// the alphabet (no line breaks or blanks), "=" stands only at the end of the
// last group, and the bits that padding leaves over are zero, so each byte
// string has exactly one accepted form. The fault names the first offending
// input byte: "illegal base64 data at input byte <offset>".
Result<std::string> StdDecode(std::string_view text);

}  // namespace platform::base64

#endif  // VESCORA_INTERNAL_PLATFORM_BASE64_BASE64_H_
