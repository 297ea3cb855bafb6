// The permission rules of a manifest: what the plugin may call, which players
// and packets it may touch, the host API minors those requests need, and the
// purposes stated for them.
//
// The rules run as one ordered list; the first fault is the result. Purposes
// are checked last against the set of keys the rest of the section requests.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "internal/platform/strconv/strconv.h"
#include "internal/platform/unicode/unicode.h"
#include "pkg/runtimeprotocol/manifest.h"
#include "pkg/runtimeprotocol/manifest_rules.h"

namespace runtimeprotocol {
namespace {

using rules::Count;
using rules::Entries;
using rules::IsOneOf;

// Longest purpose text in bytes, counted before trimming.
constexpr std::size_t MaxPurposeBytes = 512;
// Longest packet identifier list of each kind.
constexpr std::size_t MaxPacketIDs = 256;
// Highest packet identifier that may be observed.
constexpr std::uint32_t MaxObservedPacketID = 1023;
// Fewest dot-separated segments of a "plugin." service name, the prefix included.
constexpr std::size_t MinServiceSegments = 4;

std::size_t SegmentCount(std::string_view name) {
  std::size_t n = 1;
  for (char c : name) n += c == '.';
  return n;
}

// Operations or services: each name valid under its prefix (or, for services
// from minor 6, a bus member) and unique within its own list.
Error CheckGroup(const std::vector<std::string>& names, std::string_view prefix, bool services,
                 std::int64_t minor) {
  std::unordered_set<std::string_view> seen;
  for (const std::string& name : names) {
    const bool bus_member = services && minor >= 6 && validBusMember(name);
    if (!bus_member) {
      if (!MatchIdentifier(name) || !name.starts_with(prefix)) {
        return Error::New("invalid_permission: " + name);
      }
      if (services && SegmentCount(name) < MinServiceSegments) {
        return Error::New("invalid_service_permission");
      }
    }
    if (!seen.insert(name).second) return Error::New("duplicate_permission");
  }
  return {};
}

// One packet identifier list: its length cap, then each entry's range and uniqueness.
struct PacketRule {
  std::uint32_t highest;
  std::string_view too_many;
  std::string_view invalid;
  std::string_view duplicate;
};

Error CheckPacketIDs(const std::optional<std::vector<std::uint32_t>>& ids, const PacketRule& rule) {
  if (Count(ids) > MaxPacketIDs) return Error::New(std::string(rule.too_many));
  std::unordered_set<std::uint32_t> seen;
  for (std::uint32_t id : Entries(ids)) {
    if (id == 0 || id > rule.highest) return Error::New(std::string(rule.invalid));
    if (!seen.insert(id).second) return Error::New(std::string(rule.duplicate));
  }
  return {};
}

// A purpose must say something, fit its limit, and hold no control character,
// not even in the white space around it.
bool ValidPurpose(std::string_view text) {
  if (text.size() > MaxPurposeBytes) return false;
  if (platform::unicode::TrimSpace(text).empty()) return false;
  while (!text.empty()) {
    const platform::unicode::Decoded d = platform::unicode::DecodeRune(text);
    if (platform::unicode::IsControl(d.rune)) return false;
    text.remove_prefix(d.size);
  }
  return true;
}

}  // namespace

Error validatePermissions(const Manifest& m) {
  const Permissions& p = m.Permissions;
  const std::int64_t minor = m.HostAPI.MinMinor;

  if (Error err = CheckGroup(Entries(p.Operations), "framework.", false, minor)) return err;
  if (Error err = CheckGroup(Entries(p.Services), "plugin.", true, minor)) return err;

  // The gates test presence: an empty list or map is still a request.
  if ((p.Players || p.PacketSendIDs || p.Purposes) && minor < 1) {
    return Error::New("permission_requires_host_api_minor_1");
  }

  std::unordered_set<std::string_view> players;
  for (const std::string& player : Entries(p.Players)) {
    if (!IsOneOf(player, {"list", "observe"})) return Error::New("invalid_player_permission");
    if (!players.insert(player).second) return Error::New("duplicate_player_permission");
  }

  constexpr std::uint32_t kAnyID = UINT32_MAX;
  if (Error err = CheckPacketIDs(p.PacketSendIDs, {kAnyID, "too_many_packet_send_permissions",
                                                   "invalid_packet_send_permission",
                                                   "duplicate_packet_send_permission"})) {
    return err;
  }
  if (p.PacketObserveIDs && minor < 5) return Error::New("permission_requires_host_api_minor_5");
  if (Error err = CheckPacketIDs(
          p.PacketObserveIDs,
          {MaxObservedPacketID, "too_many_packet_observe_permissions",
           "invalid_packet_observe_permission", "duplicate_packet_observe_permission"})) {
    return err;
  }
  if (p.PacketPreviewIDs && minor < 3) return Error::New("permission_requires_host_api_minor_3");
  if (Error err = CheckPacketIDs(p.PacketPreviewIDs, {kAnyID, "too_many_packet_preview_permissions",
                                                      "invalid_packet_preview_permission",
                                                      "duplicate_packet_preview_permission"})) {
    return err;
  }

  for (const std::string& op : Entries(p.Operations)) {
    if (minor < 3 &&
        IsOneOf(op, {"framework.packet.send_raw", "framework.compat.item.rename_drop"})) {
      return Error::New("operation_requires_host_api_minor_3");
    }
  }

  // Every key a purpose may name. Raw directions go in first, so a repeated
  // direction shows up as a repeated key.
  std::unordered_set<std::string> requested;
  if (p.RawPacketDirections && minor < 3) {
    return Error::New("permission_requires_host_api_minor_3");
  }
  for (const std::string& direction : Entries(p.RawPacketDirections)) {
    if (!IsOneOf(direction, {"inbound", "outbound"})) {
      return Error::New("invalid_raw_packet_permission");
    }
    if (!requested.insert("packet_raw:" + direction).second) {
      return Error::New("duplicate_raw_packet_permission");
    }
  }
  auto add_texts = [&](std::string_view prefix, const std::vector<std::string>& values) {
    for (const std::string& v : values) requested.insert(std::string(prefix) + v);
  };
  auto add_i_ds = [&](std::string_view prefix, const std::vector<std::uint32_t>& ids) {
    for (std::uint32_t id : ids) {
      requested.insert(std::string(prefix) + platform::strconv::FormatUint(id));
    }
  };
  add_texts("operation:", Entries(p.Operations));
  add_texts("service:", Entries(p.Services));
  for (const Subscription& s : Entries(m.Subscriptions)) requested.insert("event:" + s.Kind);
  add_texts("players:", Entries(p.Players));
  add_i_ds("packet_send:", Entries(p.PacketSendIDs));
  add_i_ds("packet_preview:", Entries(p.PacketPreviewIDs));
  add_i_ds("packet_observe:", Entries(p.PacketObserveIDs));

  if (!p.Purposes) return {};
  for (const auto& [key, text] : *p.Purposes) {
    if (!requested.contains(key)) return Error::New("unrequested_permission_purpose: " + key);
    if (!ValidPurpose(text)) return Error::New("invalid_permission_purpose: " + key);
  }
  return {};
}

}  // namespace runtimeprotocol
