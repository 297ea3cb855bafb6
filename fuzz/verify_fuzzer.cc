// Package verification of whole archives, handed over with their own digest
// so that every input reaches the ZIP reader. An accepted bundle must hold its
// manifest and entrypoint and stay within the expanded-size budget.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "internal/platform/sha256/sha256.h"
#include "internal/platform/zip/zip.h"
#include "internal/pluginartifact/bundle.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view b(reinterpret_cast<const char*>(data), size);
  const std::string digest = platform::sha256::HexDigest(b);

  auto first = pluginartifact::Verify(b, digest);
  auto second = pluginartifact::Verify(b, digest);
  FUZZ_CHECK(first.ok() == second.ok(), first.error().Text() + " / " + second.error().Text());
  if (!first.ok()) {
    const platform::Error& err = first.error();
    FUZZ_CHECK(fuzzcheck::StartsWith(err.Text(), "invalid_plugin_artifact: "), err.Text());
    FUZZ_CHECK(platform::errors::Is(err, pluginartifact::ErrInvalid), err.Text());
    FUZZ_CHECK(err.Text() == second.error().Text(), err.Text() + " / " + second.error().Text());
    return 0;
  }

  const pluginartifact::Bundle& bundle = *first.value();
  const std::vector<std::string> files = bundle.Files();
  FUZZ_CHECK(files == second.value()->Files(), "the same bytes gave two file lists");
  FUZZ_CHECK(std::is_sorted(files.begin(), files.end()) &&
                 std::adjacent_find(files.begin(), files.end()) == files.end(),
             "files not sorted or repeated");
  FUZZ_CHECK(std::binary_search(files.begin(), files.end(), "manifest.json"), "no manifest");
  const runtimeprotocol::Manifest& manifest = bundle.Manifest();
  FUZZ_CHECK(manifest == second.value()->Manifest(), "the same bytes gave two manifests");
  FUZZ_CHECK(std::binary_search(files.begin(), files.end(), manifest.Entrypoint),
             manifest.Entrypoint);
  FUZZ_CHECK(files.size() <= static_cast<std::size_t>(pluginartifact::MaxEntries), "too many");

  // Every entry was read to its declared size, so the declared sizes are what
  // the bundle holds.
  platform::Result<platform::zip::Archive> archive = platform::zip::Archive::Open(b);
  FUZZ_CHECK(archive.ok(), archive.error().Text());
  std::uint64_t total = 0;
  for (const platform::zip::Entry& entry : archive.value()) total += entry.uncompressed_size;
  FUZZ_CHECK(total <= static_cast<std::uint64_t>(pluginartifact::MaxExpandedBytes),
             std::to_string(total));
  return 0;
}
