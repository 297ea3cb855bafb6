// Manifest parsing in three stages: the strict decode into the record, the
// presence tests, then the ordered rules of Manifest::Validate.
//
// The presence tests read the document again as raw JSON text rather than
// through the record, because only the text tells a key that is absent or
// null from one written with an empty value: the record holds both as the
// same empty member wherever the strict decode lets null through.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "internal/platform/errors/errors.h"
#include "internal/platform/json/json.h"
#include "internal/platform/json/trusted_text.h"
#include "pkg/runtimeprotocol/manifest.h"
#include "pkg/runtimeprotocol/wire.h"

namespace runtimeprotocol {
namespace {

// The members of one JSON object: decoded key to the raw text of its value,
// a view into the text that was read.
using Fields = std::map<std::string, std::string_view, std::less<>>;

// The fields of members the checking reader read; the last of a repeated key wins.
Fields ViewsOf(const std::vector<platform::json::RawMember>& members) {
  Fields fields;
  for (const auto& [key, value] : members) fields.insert_or_assign(key, value);
  return fields;
}

// The members of the object `raw`, a value cut from the walked document
// `text`, read from its bytes without checking them again: the token reader
// would check, token by token, what is already known, and a list of a million
// items made that the costliest part of the presence tests. Anything but an
// object goes to the checking reader, whose faults are the contract.
platform::Result<Fields> ReadTrustedFields(const platform::json::TrustedText& text,
                                           std::string_view raw) {
  const std::size_t begin = text.PositionOf(raw);
  if (raw.empty() || text.At(begin) != '{') {
    platform::Result<std::vector<platform::json::RawMember>> members =
        platform::json::ReadObjectRaw(raw);
    if (!members.ok()) return members.error();
    return Fields();  // only null reads without a fault here, and it has no members
  }
  Fields fields;
  platform::json::ForEachMember(
      text, begin, [&](std::string_view key, std::size_t value_begin, std::size_t value_end) {
        fields.insert_or_assign(platform::json::DecodeKey(key), text.Slice(value_begin, value_end));
      });
  return fields;
}

// The raw value of `key`, or nullptr when the key is absent. The strict
// decode has refused repeated keys, so one value per key is all there is.
const std::string_view* Find(const Fields& fields, std::string_view key) {
  auto it = fields.find(key);
  return it == fields.end() ? nullptr : &it->second;
}

bool IsNull(std::string_view raw) { return raw == "null"; }

Error RequireIn(const Fields& fields, const std::vector<std::string_view>& keys) {
  for (std::string_view key : keys) {
    const std::string_view* raw = Find(fields, key);
    if (raw == nullptr || IsNull(*raw)) return Error::New("missing_field: " + std::string(key));
  }
  return {};
}

// Each item of the JSON list `raw`, a member value of the walked document
// `text`, must carry every one of `keys`; read like ReadTrustedFields.
Error RequireInItems(const platform::json::TrustedText& text, std::string_view raw,
                     const std::vector<std::string_view>& keys) {
  const std::size_t begin = text.PositionOf(raw);
  if (raw.empty() || text.At(begin) != '[') {
    platform::Result<std::vector<std::string>> items = platform::json::ReadArrayRaw(raw);
    if (!items.ok()) return items.error();
    for (const std::string& item : items.value()) {
      if (Error err = requireFields(item, keys)) return err;
    }
    return {};
  }
  Error err;
  platform::json::ForEachItem(text, begin, [&](std::size_t item_begin, std::size_t item_end) {
    if (err) return;
    platform::Result<Fields> fields = ReadTrustedFields(text, text.Slice(item_begin, item_end));
    err = fields.ok() ? RequireIn(fields.value(), keys) : fields.error();
  });
  return err;
}

// The optional permission keys whose mere presence needs a host API minor.
// "packet_observe_ids" alone tests its gate before its null.
struct PermissionGate {
  std::string_view key;
  std::int64_t lowest_minor;
  std::string_view text;
  bool gate_before_null = false;
};

constexpr PermissionGate kPermissionGates[] = {
    {"raw_packet_directions", 3, "permission_requires_host_api_minor_3"},
    {"players", 1, "permission_requires_host_api_minor_1"},
    {"packet_send_ids", 1, "permission_requires_host_api_minor_1"},
    {"purposes", 1, "permission_requires_host_api_minor_1"},
    {"packet_observe_ids", 5, "permission_requires_host_api_minor_5", true},
    {"packet_preview_ids", 3, "permission_requires_host_api_minor_3"},
};

Error CheckPermissionGates(const Fields& permissions, std::int64_t minor) {
  for (const PermissionGate& gate : kPermissionGates) {
    const std::string_view* raw = Find(permissions, gate.key);
    if (raw == nullptr) continue;
    const bool gated = minor < gate.lowest_minor;
    if (gate.gate_before_null && gated) return Error::New(std::string(gate.text));
    if (IsNull(*raw)) return Error::New("invalid_permission: " + std::string(gate.key));
    if (gated) return Error::New(std::string(gate.text));
  }
  return {};
}

struct ListSection {
  std::string_view key;
  std::vector<std::string_view> item_keys;
};

const std::vector<ListSection>& ListSections() {
  static const std::vector<ListSection> kSections = {
      {"subscriptions", {"name", "kind", "delivery"}},
      {"dependencies", {"id", "major", "min_version"}},
      {"exports", {"name", "major", "input_schema", "output_schema"}},
  };
  return kSections;
}

// Everything between the strict decode and Validate; `m` is fully decoded
// from `text`.
Error CheckPresence(const platform::json::TrustedText& text, const Manifest& m) {
  platform::Result<Fields> top =
      ReadTrustedFields(text, text.Slice(text.SkipSpace(0), text.size()));
  if (!top.ok()) return top.error();
  const Fields& fields = top.value();
  if (Error err =
          RequireIn(fields, {"manifest_version", "id", "version", "host_api", "worker_protocol",
                             "runtime", "entrypoint", "mode", "session_required", "state_version",
                             "subscriptions", "permissions", "dependencies", "exports"})) {
    return err;
  }
  for (std::string_view requirement : {"host_api", "worker_protocol"}) {
    if (Error err = requireFields(*Find(fields, requirement), {"major", "min_minor"})) return err;
  }
  if (const std::string_view* bus = Find(fields, "bus")) {
    if (Error err = requireBusFields(*bus)) return err;
  }

  platform::Result<Fields> permissions = ReadTrustedFields(text, *Find(fields, "permissions"));
  if (!permissions.ok()) return permissions.error();
  if (Error err = RequireIn(permissions.value(), {"operations", "services"})) return err;
  if (Error err = CheckPermissionGates(permissions.value(), m.HostAPI.MinMinor)) return err;

  for (const ListSection& section : ListSections()) {
    if (Error err = RequireInItems(text, *Find(fields, section.key), section.item_keys)) return err;
  }
  return {};
}

}  // namespace

Error requireFields(std::string_view raw, const std::vector<std::string_view>& keys) {
  platform::Result<std::vector<platform::json::RawMember>> members =
      platform::json::ReadObjectRaw(raw);
  if (!members.ok()) return members.error();
  return RequireIn(ViewsOf(members.value()), keys);
}

Error requireBusFields(std::string_view raw) {
  platform::Result<std::vector<platform::json::RawMember>> members =
      platform::json::ReadObjectRaw(raw);
  const Fields fields = members.ok() ? ViewsOf(members.value()) : Fields();
  if (Error err = members.ok() ? RequireIn(fields, {"namespace", "exports"}) : members.error()) {
    return platform::errors::Wrapf("bus: ", err);
  }
  platform::Result<std::vector<std::string>> exports =
      platform::json::ReadArrayRaw(*Find(fields, "exports"));
  if (!exports.ok()) return exports.error();
  for (const std::string& item : exports.value()) {
    if (Error err = requireFields(
            item, {"name", "kind", "major", "shared", "candidate_readable", "schema_digest"})) {
      return platform::errors::Wrapf("bus export: ", err);
    }
  }
  return {};
}

ParsedManifest ParseManifest(std::string_view b) {
  ParsedManifest parsed;
  platform::Result<platform::json::TrustedText> text = WalkStrict(b);
  parsed.err = text.ok() ? DecodeTrusted(text.value(), parsed.manifest, true) : text.error();
  if (!parsed.err) parsed.err = CheckPresence(text.value(), parsed.manifest);
  if (!parsed.err) parsed.err = parsed.manifest.Validate();
  return parsed;
}

}  // namespace runtimeprotocol
