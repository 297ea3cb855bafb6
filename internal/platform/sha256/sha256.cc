#include "internal/platform/sha256/sha256.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <cstdlib>

#include "internal/platform/ascii/ascii.h"

namespace platform::sha256 {

namespace {

// OpenSSL would otherwise read openssl.cnf (or whatever OPENSSL_CONF names) on
// first use, and a configuration there can swap or disable the providers: the
// checker reads no configuration, so hashing must not depend on one.
void InitializeOnce() {
  static const bool initialized =
      OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG | OPENSSL_INIT_NO_ATEXIT, nullptr) == 1;
  if (!initialized) std::abort();
}

}  // namespace

std::string HexDigest(std::string_view data) {
  InitializeOnce();
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int digest_bytes = 0;
  // EVP_Digest fails only when OpenSSL cannot allocate its context; a digest
  // that silently came out wrong would let any archive pass, so stop instead.
  if (EVP_Digest(data.data(), data.size(), digest, &digest_bytes, EVP_sha256(), nullptr) != 1 ||
      digest_bytes != 32) {
    std::abort();
  }
  std::string out(64, '\0');
  for (unsigned int i = 0; i < 32; ++i) {
    out[2 * i] = ascii::kHex[digest[i] >> 4];
    out[2 * i + 1] = ascii::kHex[digest[i] & 0xF];
  }
  return out;
}

}  // namespace platform::sha256
