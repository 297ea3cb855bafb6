// The checker's own build information: where this executable came from.
//
// The record is filled from the build stamp fixed into the executable when it
// was built (`Encoded`) or, when the build fixed none, from the revision
// settings that the build recorded. Nothing here fails: a member that no
// source fills, or whose source fails its test, reads "unknown".
#ifndef VESCORA_PKG_BUILDINFO_BUILDINFO_H_
#define VESCORA_PKG_BUILDINFO_BUILDINFO_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "internal/platform/json/record.h"

namespace buildinfo {

using platform::json::Member;

// The source revision the executable was built from.
struct Source {
  std::string Commit;
  std::string Dirty;

  bool operator==(const Source&) const = default;
  static constexpr std::string_view kTypeName = "buildinfo.Source";
  static constexpr auto kMembers = std::tuple{
      Member{"commit", &Source::Commit},
      Member{"dirty", &Source::Dirty},
  };
};

// The build information record, written as the -version line. No member is
// left out when written. A default record is all empty; `Current` and `read`
// give the filled one.
struct Info {
  std::int64_t SchemaVersion = 0;
  std::string ProductVersion;
  std::string Provenance;
  buildinfo::Source Source;
  std::string BuiltAt;
  std::string ToolchainVersion;
  std::string BuildOS;
  std::string BuildArch;
  std::string BundledSDKHash;
  std::string BundledTasksHash;

  bool operator==(const Info&) const = default;
  static constexpr std::string_view kTypeName = "buildinfo.Info";
  static constexpr auto kMembers = std::tuple{
      Member{"schema_version", &Info::SchemaVersion},
      Member{"product_version", &Info::ProductVersion},
      Member{"provenance", &Info::Provenance},
      Member{"source", &Info::Source},
      Member{"built_at", &Info::BuiltAt},
      Member{"go_version", &Info::ToolchainVersion},
      Member{"goos", &Info::BuildOS},
      Member{"goarch", &Info::BuildArch},
      Member{"bundled_sdk_sha256", &Info::BundledSDKHash},
      Member{"bundled_tasks_sha256", &Info::BundledTasksHash},
  };
};

// The revision settings the build recorded, as (key, value) pairs in the order
// recorded; none when the executable carries no such information.
using Settings = std::optional<std::vector<std::pair<std::string, std::string>>>;

// The build stamp: the standard base64 form of a JSON object with the keys of
// `Info`, fixed by the build (cache variable VESCORA_BUILD_STAMP); empty when
// the build fixed none.
extern const std::string_view Encoded;

// The build information of this executable, computed afresh on each call.
Info Current();

// The build information from a stamp (preferred when not empty) or from the
// recorded settings. Never fails.
Info read(std::string_view encoded, const Settings& b);

// `source` with every member that fails its test replaced by "unknown".
Source cleanSource(Source source);

// A whole-text matcher for lowercase hexadecimal digits of either of two
// lengths. The end admits nothing after the last digit, not even a line break.
struct LowerHexPattern {
  std::size_t lengths[2];
  bool Matches(std::string_view text) const;
};

// A commit: exactly 40 or exactly 64 lowercase hexadecimal digits.
inline constexpr LowerHexPattern commitPattern{{40, 64}};
// A SHA-256 digest: exactly 64 lowercase hexadecimal digits.
inline constexpr LowerHexPattern hashPattern{{64, 64}};

}  // namespace buildinfo

#endif  // VESCORA_PKG_BUILDINFO_BUILDINFO_H_
