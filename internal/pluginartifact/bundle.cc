// Verify applies the package rules in a fixed order and stops at the first
// fault. Besides the set of accepted names, the name rules keep one map from
// each upper-cased path prefix to how it was first met: its spelling and
// whether it is a directory.
#include "internal/pluginartifact/bundle.h"

#include <algorithm>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "internal/platform/sha256/sha256.h"
#include "internal/platform/unicode/unicode.h"
#include "internal/platform/zip/zip.h"

namespace pluginartifact {

const platform::Error ErrInvalid = platform::Error::New("invalid_plugin_artifact");

namespace {

using platform::Error;

constexpr std::string_view kManifestName = "manifest.json";
// manifest.json is held to the runtime protocol's frame limit instead of MaxFileBytes.
constexpr std::int64_t kManifestBytes = runtimeprotocol::MaxFrameBytes;

Error fault(std::string_view reason) {
  return platform::errors::Wrapf("", ErrInvalid, std::string(": ").append(reason));
}

Error manifestFault(const Error& inner) {
  return Error::Wrap(ErrInvalid.Text() + ": manifest: " + inner.Text(), {ErrInvalid, inner});
}

// The sum of the declared sizes, at most MaxExpandedBytes: all that the
// accepted entries can hold, since each yields exactly its declared size and
// their total is held to that limit.
std::size_t storageBytes(const platform::zip::Archive& archive) {
  std::uint64_t sum = 0;
  for (const platform::zip::Entry& entry : archive) {
    sum += std::min<std::uint64_t>(entry.uncompressed_size, MaxExpandedBytes);
    if (sum >= static_cast<std::uint64_t>(MaxExpandedBytes)) return MaxExpandedBytes;
  }
  return static_cast<std::size_t>(sum);
}

struct PathUse {
  std::string_view spelling;  // as first written, inside the archive's bytes
  bool directory = false;
};

}  // namespace

std::vector<std::string> Bundle::Files() const {
  // std::string orders by unsigned bytes, so the map is already in that order.
  std::vector<std::string> names;
  names.reserve(files_.size());
  for (const auto& [name, bytes] : files_) names.push_back(name);
  return names;
}

runtimeprotocol::Manifest Bundle::Manifest() const {
  const auto it = files_.find(std::string(kManifestName));
  return runtimeprotocol::ParseManifest(it == files_.end() ? std::string_view() : it->second)
      .manifest;
}

platform::Result<std::unique_ptr<Bundle>> Verify(std::string_view data, std::string_view expected) {
  if (data.size() > static_cast<std::uint64_t>(MaxArchiveBytes)) return fault("archive_too_large");
  return VerifyHashed(data, expected, platform::sha256::HexDigest(data));
}

platform::Result<std::unique_ptr<Bundle>> VerifyHashed(std::string_view data,
                                                       std::string_view expected,
                                                       std::string_view digest) {
  if (data.size() > static_cast<std::uint64_t>(MaxArchiveBytes)) return fault("archive_too_large");
  if (digest != expected) return fault("hash_mismatch");
  platform::Result<platform::zip::Archive> archive = platform::zip::Archive::Open(data);
  if (!archive.ok()) return fault("invalid_zip");
  if (archive.value().size() > static_cast<std::uint64_t>(MaxEntries)) {
    return fault("too_many_entries");
  }

  auto bundle = std::make_unique<Bundle>();
  bundle->digest_ = std::string(expected);
  std::size_t storage_bytes = storageBytes(archive.value());
  bundle->storage_ = platform::buffer::Allocate(storage_bytes);
  // Without storage every entry that has bytes is refused, at its own turn.
  if (!bundle->storage_) storage_bytes = 0;
  std::size_t stored = 0;
  std::int64_t total = 0;
  // Prefixes are views: keys into the upper-cased names, which the set's
  // nodes keep in place, and spellings into the archive. Every prefix of
  // every entry costs one map node and no copy of its text.
  std::unordered_set<std::string> seen_names;
  std::unordered_map<std::string_view, PathUse> paths;

  for (const platform::zip::Entry& entry : archive.value()) {
    const bool dir = entry.directory_mark;
    std::string_view name = entry.name;
    if (dir && name.ends_with('/')) name.remove_suffix(1);

    const bool plain_type = entry.type == platform::zip::FileType::kRegular ||
                            entry.type == platform::zip::FileType::kDirectory;
    if (name.size() > static_cast<std::size_t>(MaxPathBytes) || !plain_type ||
        !runtimeprotocol::SafeRelativePath(name)) {
      return fault("unsafe_entry");
    }

    const auto [folded_it, fresh] = seen_names.insert(platform::unicode::ToUpper(name));
    if (!fresh) return fault("duplicate_entry");
    const std::string_view folded_name = *folded_it;

    const std::int64_t depth = std::count(name.begin(), name.end(), '/') + 1;
    if (depth > MaxPathDepth) return fault("path_too_deep");

    std::size_t start = 0;
    for (std::size_t end = 0; start <= name.size(); start = end + 1) {
      end = std::min(name.find('/', start), name.size());
      if (end - start > static_cast<std::size_t>(MaxComponentBytes)) {
        return fault("component_too_long");
      }
    }
    // Upper-casing maps "/" to itself and nothing else to "/", and decodes
    // each component on its own, so each prefix's upper-cased form is the same
    // prefix of the upper-cased name.
    std::size_t name_end = 0;
    std::size_t folded_end = 0;
    for (std::int64_t i = 1; i <= depth; ++i) {
      name_end = std::min(name.find('/', name_end + (i > 1)), name.size());
      folded_end = std::min(folded_name.find('/', folded_end + (i > 1)), folded_name.size());
      const std::string_view component = name.substr(0, name_end);
      const bool want_dir = i < depth || dir;
      const auto [it, inserted] =
          paths.try_emplace(folded_name.substr(0, folded_end), PathUse{component, want_dir});
      if (inserted) continue;
      if (it->second.spelling != component) return fault("case_conflict");
      if (it->second.directory != want_dir) return fault("path_conflict");
    }

    const std::int64_t remaining = MaxExpandedBytes - total;
    std::int64_t limit = std::min(MaxFileBytes, remaining);
    if (name == kManifestName) limit = kManifestBytes;
    if (dir) limit = 0;
    const std::uint64_t declared = entry.uncompressed_size;
    if (declared > static_cast<std::uint64_t>(limit) ||
        declared > static_cast<std::uint64_t>(remaining)) {
      return fault("expanded_size_exceeded");
    }

    platform::Result<platform::zip::EntryReader> reader =
        platform::zip::EntryReader::Open(data, entry);
    if (!reader.ok()) return fault("entry_open_failed");
    // The reader yields exactly the declared size or fails, and that size is
    // within `limit` and `remaining`: nothing more is read, and the body
    // needs no second size test.
    // An entry this process cannot hold is refused like one it cannot read.
    if (declared > storage_bytes - stored) return fault("entry_corrupt");
    const std::span<char> body(bundle->storage_.get() + stored, declared);
    if (reader.value().ReadAll(body)) return fault("entry_corrupt");
    stored += declared;
    total += static_cast<std::int64_t>(declared);
    if (!dir) bundle->files_.emplace(std::string(name), std::string_view(body.data(), body.size()));
  }

  for (const auto& [folded, use] : paths) {
    if (use.directory) bundle->directories_.emplace_back(use.spelling);
  }
  std::sort(bundle->directories_.begin(), bundle->directories_.end());

  const auto manifest = bundle->files_.find(std::string(kManifestName));
  if (manifest == bundle->files_.end()) return fault("missing_manifest");
  runtimeprotocol::ParsedManifest parsed = runtimeprotocol::ParseManifest(manifest->second);
  if (parsed.err) return manifestFault(parsed.err);
  if (!bundle->files_.contains(parsed.manifest.Entrypoint)) return fault("missing_entrypoint");
  return bundle;
}

}  // namespace pluginartifact
