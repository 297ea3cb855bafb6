// The plugin manifest: its records, the protocol's constants and vocabulary
// rules, and the operations that parse and validate a manifest.
#ifndef VESCORA_PKG_RUNTIMEPROTOCOL_MANIFEST_H_
#define VESCORA_PKG_RUNTIMEPROTOCOL_MANIFEST_H_

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "internal/platform/errors/errors.h"
#include "internal/platform/json/record.h"

namespace runtimeprotocol {

using platform::Error;
using platform::json::kOmitEmpty;
using platform::json::Member;
using platform::json::RawMessage;

// The runtime protocol's major version: the major both requirements must name.
inline constexpr std::int64_t Major = 1;
// Highest "min_minor" a "worker_protocol" requirement may ask for.
inline constexpr std::int64_t Minor = 0;
// Highest "min_minor" a "host_api" requirement may ask for.
inline constexpr std::int64_t HostMinor = 10;
// Largest protocol frame in bytes, and so the largest manifest.json accepted.
inline constexpr std::int64_t MaxFrameBytes = 1048576;
// Part of the protocol's vocabulary; no rule of the checker uses it.
inline constexpr std::int64_t MaxServiceDepth = 8;

struct Requirement {
  std::int64_t Major = 0;
  std::int64_t MinMinor = 0;

  bool operator==(const Requirement&) const = default;
  static constexpr std::string_view kTypeName = "runtimeprotocol.Requirement";
  static constexpr auto kMembers = std::tuple{
      Member{"major", &Requirement::Major},
      Member{"min_minor", &Requirement::MinMinor},
  };
};

struct Subscription {
  std::string Name;
  std::string Kind;
  std::string Delivery;

  bool operator==(const Subscription&) const = default;
  static constexpr std::string_view kTypeName = "runtimeprotocol.Subscription";
  static constexpr auto kMembers = std::tuple{
      Member{"name", &Subscription::Name},
      Member{"kind", &Subscription::Kind},
      Member{"delivery", &Subscription::Delivery},
  };
};

struct Permissions {
  std::optional<std::vector<std::string>> RawPacketDirections;
  std::optional<std::vector<std::string>> Operations;
  std::optional<std::vector<std::string>> Services;
  std::optional<std::vector<std::string>> Players;
  std::optional<std::vector<std::uint32_t>> PacketObserveIDs;
  std::optional<std::vector<std::uint32_t>> PacketPreviewIDs;
  std::optional<std::vector<std::uint32_t>> PacketSendIDs;
  std::optional<std::map<std::string, std::string>> Purposes;

  bool operator==(const Permissions&) const = default;
  static constexpr std::string_view kTypeName = "runtimeprotocol.Permissions";
  static constexpr auto kMembers = std::tuple{
      Member{"raw_packet_directions", &Permissions::RawPacketDirections, kOmitEmpty},
      Member{"operations", &Permissions::Operations},
      Member{"services", &Permissions::Services},
      Member{"players", &Permissions::Players, kOmitEmpty},
      Member{"packet_observe_ids", &Permissions::PacketObserveIDs, kOmitEmpty},
      Member{"packet_preview_ids", &Permissions::PacketPreviewIDs, kOmitEmpty},
      Member{"packet_send_ids", &Permissions::PacketSendIDs, kOmitEmpty},
      Member{"purposes", &Permissions::Purposes, kOmitEmpty},
  };
};

struct Dependency {
  std::string ID;
  std::int64_t Major = 0;
  std::string MinVersion;
  bool Optional = false;

  bool operator==(const Dependency&) const = default;
  static constexpr std::string_view kTypeName = "runtimeprotocol.Dependency";
  static constexpr auto kMembers = std::tuple{
      Member{"id", &Dependency::ID},
      Member{"major", &Dependency::Major},
      Member{"min_version", &Dependency::MinVersion},
      Member{"optional", &Dependency::Optional, kOmitEmpty},
  };
};

struct Export {
  std::string Name;
  std::int64_t Major = 0;
  RawMessage InputSchema;
  RawMessage OutputSchema;

  bool operator==(const Export&) const = default;
  static constexpr std::string_view kTypeName = "runtimeprotocol.Export";
  static constexpr auto kMembers = std::tuple{
      Member{"name", &Export::Name},
      Member{"major", &Export::Major},
      Member{"input_schema", &Export::InputSchema},
      Member{"output_schema", &Export::OutputSchema},
  };
};

struct BusExport {
  std::string Name;
  std::string Kind;
  std::uint32_t Major = 0;
  bool Shared = false;
  bool CandidateReadable = false;
  std::string SchemaDigest;

  bool operator==(const BusExport&) const = default;
  static constexpr std::string_view kTypeName = "runtimeprotocol.BusExport";
  static constexpr auto kMembers = std::tuple{
      Member{"name", &BusExport::Name},
      Member{"kind", &BusExport::Kind},
      Member{"major", &BusExport::Major},
      Member{"shared", &BusExport::Shared},
      Member{"candidate_readable", &BusExport::CandidateReadable},
      Member{"schema_digest", &BusExport::SchemaDigest},
  };
};

struct BusManifest {
  std::string Namespace;
  std::optional<std::vector<BusExport>> Exports;

  // The bus section's own rules; none when the section is valid.
  Error Validate() const;

  bool operator==(const BusManifest&) const = default;
  static constexpr std::string_view kTypeName = "runtimeprotocol.BusManifest";
  static constexpr auto kMembers = std::tuple{
      Member{"namespace", &BusManifest::Namespace},
      Member{"exports", &BusManifest::Exports},
  };
};

struct Manifest {
  std::int64_t ManifestVersion = 0;
  std::string ID;
  std::string Version;
  Requirement HostAPI;
  Requirement WorkerProtocol;
  std::string Runtime;
  std::string TargetOS;
  std::string TargetArch;
  std::string Transport;
  std::string Entrypoint;
  std::string Mode;
  bool SessionRequired = false;
  std::int64_t StateVersion = 0;
  std::optional<std::vector<Subscription>> Subscriptions;
  ::runtimeprotocol::Permissions Permissions;
  std::optional<std::vector<Dependency>> Dependencies;
  std::optional<std::vector<Export>> Exports;
  std::optional<BusManifest> Bus;

  // Every rule of the runtime protocol, in order; the first fault or none.
  Error Validate() const;

  bool operator==(const Manifest&) const = default;
  static constexpr std::string_view kTypeName = "runtimeprotocol.Manifest";
  static constexpr auto kMembers = std::tuple{
      Member{"manifest_version", &Manifest::ManifestVersion},
      Member{"id", &Manifest::ID},
      Member{"version", &Manifest::Version},
      Member{"host_api", &Manifest::HostAPI},
      Member{"worker_protocol", &Manifest::WorkerProtocol},
      Member{"runtime", &Manifest::Runtime},
      Member{"target_os", &Manifest::TargetOS, kOmitEmpty},
      Member{"target_arch", &Manifest::TargetArch, kOmitEmpty},
      Member{"transport", &Manifest::Transport, kOmitEmpty},
      Member{"entrypoint", &Manifest::Entrypoint},
      Member{"mode", &Manifest::Mode},
      Member{"session_required", &Manifest::SessionRequired},
      Member{"state_version", &Manifest::StateVersion},
      Member{"subscriptions", &Manifest::Subscriptions},
      Member{"permissions", &Manifest::Permissions},
      Member{"dependencies", &Manifest::Dependencies},
      Member{"exports", &Manifest::Exports},
      Member{"bus", &Manifest::Bus, kOmitEmpty},
  };
};

// Name patterns, each matched against the whole text.
bool MatchIdentifier(std::string_view s);  // ^[a-z][a-z0-9_-]*(\.[a-z][a-z0-9_-]*)+$
bool MatchLocalName(std::string_view s);   // ^[a-z][a-z0-9_-]*$
bool MatchVersionPattern(
    std::string_view s);                  // ^(0|[1-9][0-9]*)\.(0|[1-9][0-9]*)\.(0|[1-9][0-9]*)$
bool MatchBusName(std::string_view s);    // ^[a-z][a-z0-9_-]{0,63}$
bool MatchBusDigest(std::string_view s);  // ^sha256:[0-9a-f]{64}$

struct VersionNumbers {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
};

// major.minor.patch, or "invalid_version: %q" with the whole text.
platform::Result<VersionNumbers> Version(std::string_view s);

// True for a safe, canonical, slash-separated relative path inside a package.
bool SafeRelativePath(std::string_view s);

// Bus vocabulary (manifest_bus).
bool validBusNamespace(std::string_view ns);
bool validBusMember(std::string_view member);

// The permission rules of a manifest (manifest_permissions).
Error validatePermissions(const Manifest& m);

// Presence of `keys` in the JSON object `raw` (null reads as no members):
// "missing_field: %s" for the first key absent or null.
Error requireFields(std::string_view raw, const std::vector<std::string_view>& keys);
Error requireBusFields(std::string_view raw);

struct ParsedManifest {
  Manifest manifest;  // as far as it was decoded; read only when err is none
  Error err;
};

// Manifest bytes in: strict decode, presence tests and permission gates, then Validate.
ParsedManifest ParseManifest(std::string_view b);

}  // namespace runtimeprotocol

#endif  // VESCORA_PKG_RUNTIMEPROTOCOL_MANIFEST_H_
