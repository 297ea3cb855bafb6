// The ordered rules of a decoded manifest. The order is part of the contract:
// a manifest with several faults reports the one whose rule comes first, so
// each rule below reads as one early return, top to bottom.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "internal/platform/errors/errors.h"
#include "pkg/runtimeprotocol/manifest.h"
#include "pkg/runtimeprotocol/manifest_rules.h"
#include "pkg/runtimeprotocol/schema.h"

namespace runtimeprotocol {
namespace {

using rules::Count;
using rules::Entries;
using rules::IsOneOf;

// A requirement is supported only when its major equals this package's Major and its minimum minor
// lies in 0..highest_minor. For example, with highest_minor 9, MinMinor 9 passes, while 10 or -1
// fails.
bool SupportedRequirement(const Requirement& r, std::int64_t highest_minor) {
  return r.Major == Major && r.MinMinor >= 0 && r.MinMinor <= highest_minor;
}

// The os/arch pair must match one of these five pairs exactly, so "Linux" or an empty os is
// refused.
bool SupportedGoTarget(std::string_view os, std::string_view arch) {
  static constexpr std::pair<std::string_view, std::string_view> kTargets[] = {
      {"linux", "amd64"},  {"linux", "arm64"},   {"darwin", "amd64"},
      {"darwin", "arm64"}, {"windows", "amd64"},
  };
  for (const auto& [o, a] : kTargets) {
    if (os == o && arch == a) return true;
  }
  return false;
}

// Runtime, transport and target: what kind of process the host starts.
Error ValidateProcess(const Manifest& m) {
  // This is the lowest host API minor the plugin asks for, and the feature gates below compare
  // against it.
  const std::int64_t minor = m.HostAPI.MinMinor;
  if (!IsOneOf(m.Runtime, {"python", "lua", "go"})) return Error::New("unsupported_runtime");
  // An empty transport is accepted and, like "stdio", needs no newer host API at the check below.
  if (!IsOneOf(m.Transport, {"", "stdio", "unix", "tcp-loopback"})) {
    return Error::New("unsupported_transport");
  }
  // Each go rule returns early, so a go plugin at minor 8 reports go_requires_host_api_minor_9
  // even if its target is also unsupported.
  if (m.Runtime == "go") {
    if (minor < 9) return Error::New("go_requires_host_api_minor_9");
    if (!SupportedGoTarget(m.TargetOS, m.TargetArch)) return Error::New("unsupported_go_target");
    if (m.TargetOS == "windows" && m.Transport == "unix") {
      return Error::New("unsupported_transport_target");
    }
  } else if (!m.TargetOS.empty() || !m.TargetArch.empty()) {
    // Only go plugins may set a target, so any other runtime must leave both fields empty.
    return Error::New("target_requires_go_runtime");
  }
  // The lua check comes before the minor check. For example, python with "tcp-loopback" at minor 8
  // fails with transport_requires_host_api_minor_9.
  if (!m.Transport.empty() && m.Transport != "stdio") {
    if (m.Runtime == "lua") return Error::New("unsupported_lua_transport");
    if (minor < 9) return Error::New("transport_requires_host_api_minor_9");
  }
  if (m.Runtime == "lua") {
    if (minor < 8) return Error::New("lua_requires_host_api_minor_8");
    if (m.Mode != "service") return Error::New("lua_requires_service_mode");
    // Lua plugins may not ask for these at all; an empty list asks for nothing.
    const Permissions& p = m.Permissions;
    // Count takes an absent list as zero, so absent and empty lists both pass, and a single entry
    // in any of them makes the sum positive.
    if (Count(m.Exports) + Count(p.Operations) + Count(p.RawPacketDirections) +
            Count(p.PacketSendIDs) + Count(p.PacketPreviewIDs) + Count(p.Players) >
        0) {
      return Error::New("unsupported_lua_permission");
    }
  }
  return {};
}

// Manifest::Validate calls this only when Bus is set, which is why m.Bus is used unchecked. The
// bus's own rules run only after the minor 6 gate.
Error ValidateBus(const Manifest& m) {
  const std::int64_t minor = m.HostAPI.MinMinor;
  if (minor < 6) return Error::New("bus_requires_host_api_minor_6");
  if (Error err = m.Bus->Validate()) return err;
  const bool lua = m.Runtime == "lua";
  // Exports are judged in list order, and the first bad one is reported with its name appended.
  for (const BusExport& e : Entries(m.Bus->Exports)) {
    if (lua && !IsOneOf(e.Kind, {"view", "event"})) {
      return Error::New("unsupported_lua_bus_export: " + e.Name);
    }
    if (!lua && e.Kind == "view") return Error::New("unsupported_bus_export: " + e.Name);
    // The kind checks come first, so a lua export of an unaccepted kind reports the lua fault
    // rather than a minor fault.
    if (e.Kind == "event" && minor < 7) return Error::New("bus_event_requires_host_api_minor_7");
  }
  return {};
}

Error ValidateSubscriptions(const Manifest& m) {
  const bool lua = m.Runtime == "lua";
  // The views point into m's subscriptions, which outlive this call.
  std::unordered_set<std::string_view> seen;
  for (const Subscription& s : Entries(m.Subscriptions)) {
    // For lua plugins, the lua rule is checked first, so a bad delivery reports
    // invalid_lua_subscription rather than invalid_subscription.
    if (lua && (s.Delivery != "ephemeral" || !validBusMember(s.Kind))) {
      return Error::New("invalid_lua_subscription");
    }
    if (!MatchLocalName(s.Name) || !MatchIdentifier(s.Kind) ||
        !IsOneOf(s.Delivery, {"durable", "ephemeral"})) {
      return Error::New("invalid_subscription");
    }
    // A name is recorded only after its entry passes; names are compared byte for byte.
    if (!seen.insert(s.Name).second) return Error::New("duplicate_subscription");
  }
  return {};
}

Error ValidateDependencies(const Manifest& m) {
  std::unordered_set<std::string_view> seen;
  for (const Dependency& d : Entries(m.Dependencies)) {
    // Only the major of the lowest version must agree; its fault text is not reported.
    const platform::Result<VersionNumbers> min = Version(d.MinVersion);
    // A plugin may not depend on itself. A Major of 2 accepts only a MinVersion whose major parses
    // as 2.
    if (!MatchIdentifier(d.ID) || d.ID == m.ID || d.Major <= 0 || !min.ok() ||
        min.value().major != static_cast<std::uint64_t>(d.Major)) {
      return Error::New("invalid_dependency");
    }
    if (!seen.insert(d.ID).second) return Error::New("duplicate_dependency");
  }
  return {};
}

Error ValidateExports(const Manifest& m) {
  std::unordered_set<std::string_view> seen;
  for (const Export& e : Entries(m.Exports)) {
    if (!MatchLocalName(e.Name) || e.Major <= 0) return Error::New("invalid_export");
    // One name, one export: a second major of the same name is still a repeat.
    if (!seen.insert(e.Name).second) return Error::New("duplicate_export");
    // The input schema is checked before the output schema, and its fault is prefixed with the
    // export's name.
    for (const RawMessage* schema : {&e.InputSchema, &e.OutputSchema}) {
      if (Error err = ValidateSchema(schema->text)) {
        return platform::errors::Wrapf("export " + e.Name + ": ", err);
      }
    }
  }
  return {};
}

}  // namespace

Error Manifest::Validate() const {
  if (ManifestVersion != 1) return Error::New("unsupported_manifest_major");
  // The host API is judged against HostMinor and the worker protocol against Minor; both report
  // the same fault.
  if (!SupportedRequirement(HostAPI, HostMinor) || !SupportedRequirement(WorkerProtocol, Minor)) {
    return Error::New("unsupported_version");
  }
  if (!MatchIdentifier(ID)) return Error::New("invalid_plugin_id");
  // The version parser's own error is returned as is, not replaced by a fault code.
  if (const platform::Result<VersionNumbers> v = runtimeprotocol::Version(Version); !v.ok()) {
    return v.error();
  }
  // Process rules run before the entrypoint check, so a runtime fault wins over a bad entrypoint.
  if (Error err = ValidateProcess(*this)) return err;
  if (!SafeRelativePath(Entrypoint)) return Error::New("invalid_entrypoint");
  if (!IsOneOf(Mode, {"service", "oneshot"})) return Error::New("invalid_mode");
  if (StateVersion <= 0) return Error::New("invalid_state_version");
  if (Bus) {
    if (Error err = ValidateBus(*this)) return err;
  }
  if (Error err = ValidateSubscriptions(*this)) return err;
  if (Error err = validatePermissions(*this)) return err;
  if (Error err = ValidateDependencies(*this)) return err;
  // Export rules come last, so their result is the manifest's result when all earlier rules pass.
  return ValidateExports(*this);
}

}  // namespace runtimeprotocol
