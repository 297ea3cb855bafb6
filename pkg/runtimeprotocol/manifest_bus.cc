// The bus section: its namespace, its exports, and the bus vocabulary that
// permission and subscription rules share.
#include <set>
#include <string>

#include "internal/platform/ascii/ascii.h"
#include "internal/platform/strconv/strconv.h"
#include "pkg/runtimeprotocol/manifest.h"
#include "pkg/runtimeprotocol/parts.h"

namespace runtimeprotocol {
namespace {

// A namespace longer than this is refused whatever its parts.
constexpr std::size_t kMaxBusNamespaceBytes = 256;
// The longest busName, in bytes (all its characters are ASCII).
constexpr std::size_t kMaxBusNameBytes = 64;
// The most exports one section may declare.
constexpr std::size_t kMaxBusExports = 128;

bool ValidExport(const BusExport& e) {
  const bool known_kind =
      e.Kind == "read" || e.Kind == "service" || e.Kind == "event" || e.Kind == "view";
  const bool readable_kind = e.Kind == "read" || e.Kind == "service";
  return MatchBusName(e.Name) && known_kind && e.Major != 0 &&
         (!e.CandidateReadable || readable_kind) && MatchBusDigest(e.SchemaDigest);
}

// What makes two exports the same: their name and major.
struct exportKey {
  std::string name;
  std::uint32_t major;
  auto operator<=>(const exportKey&) const = default;
};

}  // namespace

bool MatchBusName(std::string_view s) { return s.size() <= kMaxBusNameBytes && MatchLocalName(s); }

bool MatchBusDigest(std::string_view s) {
  constexpr std::string_view kPrefix = "sha256:";
  if (s.size() != kPrefix.size() + 64 || !s.starts_with(kPrefix)) return false;
  return platform::ascii::IsLowerHex(s.substr(kPrefix.size()));
}

bool validBusNamespace(std::string_view ns) {
  return ns.size() <= kMaxBusNamespaceBytes && AllParts(ns, '.', MatchBusName);
}

bool validBusMember(std::string_view member) {
  const std::size_t dot = member.rfind('.');
  if (dot == std::string_view::npos) return false;
  return validBusNamespace(member.substr(0, dot)) && MatchBusName(member.substr(dot + 1));
}

Error BusManifest::Validate() const {
  if (!validBusNamespace(Namespace)) return Error::New("invalid_bus_namespace");
  if (!Exports) return Error::New("missing_field: bus.exports");
  // The count is judged before any export is looked at.
  if (Exports->size() > kMaxBusExports) return Error::New("too_many_bus_exports");
  std::set<exportKey> seen;
  for (const BusExport& e : *Exports) {
    if (!ValidExport(e)) return Error::New("invalid_bus_export: " + e.Name);
    if (!seen.insert(exportKey{e.Name, e.Major}).second) {
      return Error::New("duplicate_bus_export: " + e.Name + "@" +
                        platform::strconv::FormatUint(e.Major));
    }
  }
  return Error();
}

}  // namespace runtimeprotocol
