// Verification of a plugin package held in memory, and the verified bundle of
// its regular files. Nothing is extracted, written or run: each entry is
// inflated into the bundle's own storage, and the caller's bytes are only read.
#ifndef VESCORA_INTERNAL_PLUGINARTIFACT_BUNDLE_H_
#define VESCORA_INTERNAL_PLUGINARTIFACT_BUNDLE_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "internal/platform/buffer/buffer.h"
#include "internal/platform/errors/errors.h"
#include "pkg/runtimeprotocol/manifest.h"

namespace pluginartifact {

// Largest plugin package accepted, in bytes.
inline constexpr std::int64_t MaxArchiveBytes = 33554432;
// Most entries a package's central directory may list.
inline constexpr std::int64_t MaxEntries = 4096;
// Longest entry name in bytes, a directory's trailing "/" not counted.
inline constexpr std::int64_t MaxPathBytes = 1024;
// Most "/"-separated components in an entry name.
inline constexpr std::int64_t MaxPathDepth = 32;
// Longest single component of an entry name, in bytes.
inline constexpr std::int64_t MaxComponentBytes = 255;
// Largest uncompressed entry, in bytes.
inline constexpr std::int64_t MaxFileBytes = 134217728;
// Largest sum of the uncompressed sizes of all entries, in bytes.
inline constexpr std::int64_t MaxExpandedBytes = 134217728;

// Every fault of Verify wraps this value ("invalid_plugin_artifact").
extern const platform::Error ErrInvalid;

// A verified plugin package: each regular file's name with a copy of its bytes.
// It holds views into its own members, so it is neither copied nor moved: hold
// it by pointer, as Verify returns it.
class Bundle {
 public:
  Bundle(const Bundle&) = delete;
  Bundle& operator=(const Bundle&) = delete;
  Bundle(Bundle&&) = delete;
  Bundle& operator=(Bundle&&) = delete;

  // The regular files' names, sorted ascending by bytes.
  std::vector<std::string> Files() const;
  // The manifest that Verify decoded and validated, kept from that one pass.
  const runtimeprotocol::Manifest& Manifest() const { return manifest_; }

 private:
  friend platform::Result<std::unique_ptr<Bundle>> VerifyHashed(std::string_view data,
                                                                std::string_view expected,
                                                                std::string_view digest);

  // Bytes allocated once at a fixed capacity and never moved, so that views
  // into them stay valid for the bundle's life.
  class Names {
   public:
    explicit Names(std::size_t capacity);
    // A copy of `name` after those before it. Asking for more than the
    // capacity is a fault of the caller's sizing, and aborts.
    std::string_view Append(std::string_view name);

   private:
    std::unique_ptr<char[]> bytes_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
  };

  explicit Bundle(std::size_t name_bytes) : names_(name_bytes) {}

  std::string digest_;
  // Every entry is inflated in place into one buffer allocated before the
  // first, at the sum of the declared sizes: faulting in fresh pages is a
  // cost of its own, paid once here, and lowered by huge pages.
  platform::buffer::Buffer storage_;
  // Each file's bytes, inside storage_.
  std::map<std::string, std::string_view> files_;
  // The accepted entries' names, one after another.
  Names names_;
  // Every directory of the package, explicit or implied, as first written,
  // ascending by bytes; views into names_, as one prefix serves many entries.
  std::vector<std::string_view> directories_;
  runtimeprotocol::Manifest manifest_;
};

// Verifies `data`, a whole ZIP archive whose SHA-256 must be `expected` (64
// lowercase hexadecimal digits). Returns the bundle, or the first fault:
// "invalid_plugin_artifact: <reason>" or "invalid_plugin_artifact: manifest: <fault>".
platform::Result<std::unique_ptr<Bundle>> Verify(std::string_view data, std::string_view expected);

// Verify for a caller that has already computed `digest`, the SHA-256 of
// `data` as 64 lowercase hexadecimal digits: the same checks and faults,
// without hashing the archive a second time.
platform::Result<std::unique_ptr<Bundle>> VerifyHashed(std::string_view data,
                                                       std::string_view expected,
                                                       std::string_view digest);

}  // namespace pluginartifact

#endif  // VESCORA_INTERNAL_PLUGINARTIFACT_BUNDLE_H_
