/*
 * Builds the build-information record from one of two sources, tried in order: a base64 JSON stamp
 * when one is embedded, otherwise the recorded build settings, otherwise neither. Each path starts
 * from StartingInfo and overwrites only fields that pass validation, so a rejected value stays
 * "unknown". Provenance records which path supplied the data.
 */
#include "pkg/buildinfo/buildinfo.h"

#include <string>
#include <utility>

#include "internal/platform/ascii/ascii.h"
#include "internal/platform/base64/base64.h"
#include "internal/platform/errors/errors.h"
#include "internal/platform/json/json.h"
#include "internal/platform/rfc3339/rfc3339.h"
#include "pkg/buildinfo/buildinfo_internal.h"

namespace buildinfo {
namespace {

constexpr std::string_view kUnknown = "unknown";

// The record before any source is read: every text "unknown" except the
// three that describe the running build.
Info StartingInfo() {
  Info info;
  info.SchemaVersion = 1;
  info.ProductVersion = kUnknown;
  info.Provenance = kUnknown;
  info.Source = {std::string(kUnknown), std::string(kUnknown)};
  info.BuiltAt = kUnknown;
  info.ToolchainVersion = ToolchainVersion();
  info.BuildOS = BuildOs();
  info.BuildArch = BuildArch();
  info.BundledSDKHash = kUnknown;
  info.BundledTasksHash = kUnknown;
  return info;
}

// The stamp's time in UTC without its fraction, or "unknown".
std::string UtcSeconds(std::string_view text) {
  const auto parsed = platform::rfc3339::Parse(text);
  if (!parsed.ok()) return std::string(kUnknown);
  auto formatted = platform::rfc3339::FormatUTCSeconds(parsed.value());
  if (!formatted.ok()) return std::string(kUnknown);
  return std::move(formatted).value();
}

std::string HashOrUnknown(const std::string& text) {
  return hashPattern.Matches(text) ? text : std::string(kUnknown);
}

Info ReadStamp(Info info, std::string_view encoded) {
  const auto decoded = platform::base64::StdDecode(encoded);
  Info stamp;
  // The reading is lenient: keys match exactly, else regardless of letter
  // case, and unknown keys are ignored; a wrong JSON kind still fails, even
  // for a member never used afterwards.
  if (!decoded.ok() || platform::json::Unmarshal(decoded.value(), stamp) ||
      stamp.SchemaVersion != 1) {
    // On any decode, JSON or schema fault only Provenance changes; every other field keeps its
    // starting value, and the settings are not consulted.
    info.Provenance = "invalid_build_stamp";
    return info;
  }
  info.Provenance = "package_build";
  // An empty product version leaves "unknown" in place, so a stamp cannot blank it.
  if (!stamp.ProductVersion.empty()) info.ProductVersion = stamp.ProductVersion;
  info.Source = cleanSource(stamp.Source);
  info.BuiltAt = UtcSeconds(stamp.BuiltAt);
  info.BundledSDKHash = HashOrUnknown(stamp.BundledSDKHash);
  info.BundledTasksHash = HashOrUnknown(stamp.BundledTasksHash);
  return info;
}

Info ReadSettings(Info info, const Settings::value_type& settings) {
  for (const auto& [key, value] : settings) {
    // Other keys are ignored; a repeated vcs.revision keeps its last value.
    if (key == "vcs.revision") {
      info.Source.Commit = value;
    } else if (key == "vcs.modified") {
      // Only the exact texts "true" and "false" are mapped; any other value leaves Dirty as it
      // was.
      if (value == "true") info.Source.Dirty = "dirty";
      if (value == "false") info.Source.Dirty = "clean";
    }
  }
  info.Source = cleanSource(std::move(info.Source));
  // Provenance names the settings only when a commit survived cleaning; a valid dirty flag alone
  // leaves it "unknown".
  if (info.Source.Commit != kUnknown) info.Provenance = "go_build_info";
  return info;
}

}  // namespace

// A value passes only when it has one of the pattern's two lengths and is all lowercase hex, so an
// empty text always fails.
bool LowerHexPattern::Matches(std::string_view text) const {
  return (text.size() == lengths[0] || text.size() == lengths[1]) &&
         platform::ascii::IsLowerHex(text);
}

Source cleanSource(Source source) {
  // The two fields are checked independently: a bad commit does not discard a valid dirty flag.
  if (!commitPattern.Matches(source.Commit)) source.Commit = kUnknown;
  if (source.Dirty != "clean" && source.Dirty != "dirty") source.Dirty = kUnknown;
  return source;
}

Info read(std::string_view encoded, const Settings& b) {
  Info info = StartingInfo();
  if (!encoded.empty()) return ReadStamp(std::move(info), encoded);
  // With no stamp and no recorded settings the starting record is returned, its Provenance
  // "unknown".
  if (!b) return info;
  return ReadSettings(std::move(info), *b);
}

Info Current() { return read(Encoded, RecordedSettings()); }

}  // namespace buildinfo
