// SHA-256 digests as the checker prints and compares them: 64 lowercase
// hexadecimal digits. Backed by OpenSSL's EVP interface, which uses the
// processor's SHA extensions where present.
#ifndef VESCORA_INTERNAL_PLATFORM_SHA256_SHA256_H_
#define VESCORA_INTERNAL_PLATFORM_SHA256_SHA256_H_

#include <string>
#include <string_view>

namespace platform::sha256 {

// The SHA-256 of `data` as 64 lowercase hexadecimal digits.
std::string HexDigest(std::string_view data);

}  // namespace platform::sha256

#endif  // VESCORA_INTERNAL_PLATFORM_SHA256_SHA256_H_
