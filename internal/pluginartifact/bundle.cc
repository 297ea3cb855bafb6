// Verify applies the package rules in a fixed order and stops at the first
// fault. The name rules keep a tree of the accepted paths, one node per
// upper-cased component, recording how each path was first met: its spelling,
// whether it is a directory, and whether it was an entry's whole name.
#include "internal/pluginartifact/bundle.h"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <map>
#include <span>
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
constexpr std::int64_t kMaxManifestBytes = runtimeprotocol::MaxFrameBytes;

Error Fault(std::string_view reason) {
  return platform::errors::Wrapf("", ErrInvalid, std::string(": ").append(reason));
}

Error ManifestFault(const Error& inner) {
  return Error::Wrap(ErrInvalid.Text() + ": manifest: " + inner.Text(), {ErrInvalid, inner});
}

// The sum of the declared sizes, at most MaxExpandedBytes: all that the
// accepted entries can hold, since each yields exactly its declared size and
// their total is held to that limit.
std::size_t StorageBytes(const platform::zip::Archive& archive) {
  std::uint64_t sum = 0;
  for (const platform::zip::Entry& entry : archive) {
    sum += std::min<std::uint64_t>(entry.uncompressed_size, MaxExpandedBytes);
    if (sum >= static_cast<std::uint64_t>(MaxExpandedBytes)) return MaxExpandedBytes;
  }
  return static_cast<std::size_t>(sum);
}

// One path of the package, keyed in its parent by its upper-cased last
// component. Children are ordered, not hashed, so that crafted names cannot
// make lookups degrade.
struct PathNode {
  std::string_view spelling;  // the whole path as first written, inside Bundle::names_
  bool directory = false;
  bool entry = false;                                // some entry's whole name ends here
  std::map<std::string_view, std::size_t> children;  // into PathTree::nodes
};

// The upper-cased components of a name, in order: '/' is ASCII and no
// upper-cased text contains it, so they are the upper-cased name split at '/'.
class Components {
 public:
  explicit Components(std::string_view text) : text_(text) {}
  // The next component, or false after the last.
  bool Next(std::string_view& out) {
    if (start_ > text_.size()) return false;
    const std::size_t end = std::min(text_.find('/', start_), text_.size());
    out = text_.substr(start_, end - start_);
    start_ = end + 1;
    return true;
  }

 private:
  std::string_view text_;
  std::size_t start_ = 0;
};

class PathTree {
 public:
  PathTree() : nodes_(1) {}

  // Whether an entry's whole name upper-cased to `folded` before.
  bool Seen(std::string_view folded) const {
    std::size_t at = 0;
    Components parts(folded);
    for (std::string_view part; parts.Next(part);) {
      const auto it = nodes_[at].children.find(part);
      if (it == nodes_[at].children.end()) return false;
      at = it->second;
    }
    return nodes_[at].entry;
  }

  // Tests and records every prefix of `name`, shortest first: each must be
  // written as when first met and be of the same kind. `folded` is the
  // upper-cased name; the tree keeps views into it from here on.
  Error Add(std::string_view name, std::string folded, bool dir) {
    std::string_view folded_view = folded_.emplace_back(std::move(folded));
    Components parts(folded_view);
    std::size_t at = 0;
    std::size_t start = 0;
    std::string_view part;
    while (parts.Next(part)) {
      const std::size_t end = std::min(name.find('/', start), name.size());
      const bool want_dir = end < name.size() || dir;
      const auto [it, inserted] = nodes_[at].children.try_emplace(part, nodes_.size());
      const std::size_t child = it->second;
      if (inserted) {
        nodes_.push_back({.spelling = name.substr(0, end),
                          .directory = want_dir,
                          .entry = false,
                          .children = {}});
      } else {
        // The shorter prefix matched its first spelling, so only this
        // component's spelling can differ.
        const PathNode& node = nodes_[child];
        if (node.spelling.substr(start) != name.substr(start, end - start)) {
          return Fault("case_conflict");
        }
        if (node.directory != want_dir) return Fault("path_conflict");
      }
      at = child;
      start = end + 1;
    }
    nodes_[at].entry = true;
    return {};
  }

  // Every directory's spelling, ascending by bytes.
  std::vector<std::string_view> Directories() const {
    std::vector<std::string_view> out;
    for (const PathNode& node : nodes_) {
      if (node.directory) out.push_back(node.spelling);
    }
    std::sort(out.begin(), out.end());
    return out;
  }

 private:
  std::vector<PathNode> nodes_;  // [0] is the root, which is no path
  // Upper-cased names: node keys view into them, and a deque keeps them in place.
  std::deque<std::string> folded_;
};

}  // namespace

std::vector<std::string> Bundle::Files() const {
  // std::string orders by unsigned bytes, so the map is already in that order.
  std::vector<std::string> names;
  names.reserve(files_.size());
  for (const auto& [name, bytes] : files_) names.push_back(name);
  return names;
}

Bundle::Names::Names(std::size_t capacity)
    : bytes_(std::make_unique_for_overwrite<char[]>(capacity)), capacity_(capacity) {}

std::string_view Bundle::Names::Append(std::string_view name) {
  if (name.size() > capacity_ - size_) std::abort();
  char* const at = bytes_.get() + size_;
  std::copy(name.begin(), name.end(), at);
  size_ += name.size();
  return std::string_view(at, name.size());
}

platform::Result<std::unique_ptr<Bundle>> Verify(std::string_view data, std::string_view expected) {
  if (data.size() > static_cast<std::uint64_t>(MaxArchiveBytes)) return Fault("archive_too_large");
  return VerifyHashed(data, expected, platform::sha256::HexDigest(data));
}

platform::Result<std::unique_ptr<Bundle>> VerifyHashed(std::string_view data,
                                                       std::string_view expected,
                                                       std::string_view digest) {
  if (data.size() > static_cast<std::uint64_t>(MaxArchiveBytes)) return Fault("archive_too_large");
  if (digest != expected) return Fault("hash_mismatch");
  platform::Result<platform::zip::Archive> archive = platform::zip::Archive::Open(data);
  if (!archive.ok()) return Fault("invalid_zip");
  if (archive.value().size() > static_cast<std::uint64_t>(MaxEntries)) {
    return Fault("too_many_entries");
  }

  // Each accepted name is at most MaxPathBytes and no longer than its entry's.
  std::size_t name_bytes = 0;
  for (const platform::zip::Entry& entry : archive.value()) {
    name_bytes += std::min<std::size_t>(entry.name.size(), MaxPathBytes);
  }
  std::unique_ptr<Bundle> bundle(new Bundle(name_bytes));
  bundle->digest_ = std::string(expected);
  std::size_t storage_bytes = StorageBytes(archive.value());
  bundle->storage_ = platform::buffer::Allocate(storage_bytes);
  // Without storage every entry that has bytes is refused, at its own turn.
  if (!bundle->storage_) storage_bytes = 0;
  std::size_t stored = 0;
  std::int64_t total = 0;
  PathTree paths;

  for (const platform::zip::Entry& entry : archive.value()) {
    const bool dir = entry.directory_mark;
    std::string_view name = entry.name;
    if (dir && name.ends_with('/')) name.remove_suffix(1);

    const bool plain_type = entry.type == platform::zip::FileType::kRegular ||
                            entry.type == platform::zip::FileType::kDirectory;
    if (name.size() > static_cast<std::size_t>(MaxPathBytes) || !plain_type ||
        !runtimeprotocol::SafeRelativePath(name)) {
      return Fault("unsafe_entry");
    }

    // The tree's spellings and the directory list view the bundle's copy.
    name = bundle->names_.Append(name);

    std::string folded = platform::unicode::ToUpper(name);
    if (paths.Seen(folded)) return Fault("duplicate_entry");

    const std::int64_t depth = std::count(name.begin(), name.end(), '/') + 1;
    if (depth > MaxPathDepth) return Fault("path_too_deep");

    std::size_t start = 0;
    for (std::size_t end = 0; start <= name.size(); start = end + 1) {
      end = std::min(name.find('/', start), name.size());
      if (end - start > static_cast<std::size_t>(MaxComponentBytes)) {
        return Fault("component_too_long");
      }
    }
    // The name counts as seen from here on: any later fault ends the call.
    if (Error err = paths.Add(name, std::move(folded), dir)) return err;

    const std::int64_t remaining = MaxExpandedBytes - total;
    std::int64_t limit = std::min(MaxFileBytes, remaining);
    if (name == kManifestName) limit = kMaxManifestBytes;
    if (dir) limit = 0;
    const std::uint64_t declared = entry.uncompressed_size;
    if (declared > static_cast<std::uint64_t>(limit) ||
        declared > static_cast<std::uint64_t>(remaining)) {
      return Fault("expanded_size_exceeded");
    }

    platform::Result<platform::zip::EntryReader> reader =
        platform::zip::EntryReader::Open(data, entry);
    if (!reader.ok()) return Fault("entry_open_failed");
    // The reader yields exactly the declared size or fails, and that size is
    // within `limit` and `remaining`: nothing more is read, and the body
    // needs no second size test.
    // An entry this process cannot hold is refused like one it cannot read.
    if (declared > storage_bytes - stored) return Fault("entry_corrupt");
    const std::span<char> body(bundle->storage_.get() + stored, declared);
    if (reader.value().ReadAll(body)) return Fault("entry_corrupt");
    stored += declared;
    total += static_cast<std::int64_t>(declared);
    if (!dir) bundle->files_.emplace(std::string(name), std::string_view(body.data(), body.size()));
  }

  bundle->directories_ = paths.Directories();

  const auto manifest = bundle->files_.find(std::string(kManifestName));
  if (manifest == bundle->files_.end()) return Fault("missing_manifest");
  runtimeprotocol::ParsedManifest parsed = runtimeprotocol::ParseManifest(manifest->second);
  if (parsed.err) return ManifestFault(parsed.err);
  if (!bundle->files_.contains(parsed.manifest.Entrypoint)) return Fault("missing_entrypoint");
  bundle->manifest_ = std::move(parsed.manifest);
  return bundle;
}

}  // namespace pluginartifact
