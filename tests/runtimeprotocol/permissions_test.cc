/*
 * Table-driven tests of validatePermissions. Each case takes the fixture's valid manifest,
 * overwrites its host API minimum minor and its whole permissions record, and compares the
 * returned fault text with an exact expected string, where empty means the permissions pass. The
 * cases pin down which values each list accepts, which host API minor each list or gated operation
 * needs, and the count and range limits on packet identifiers. They also fix which fault wins when
 * several apply, how purpose keys must match what was requested, and the length and character
 * rules for purpose texts.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "pkg/runtimeprotocol/manifest.h"
#include "tests/runtimeprotocol/manifest_fixture.h"

namespace runtimeprotocol {
namespace {

using Texts = std::vector<std::string>;
using IDs = std::vector<std::uint32_t>;
using PurposeMap = std::map<std::string, std::string>;

// `n` distinct identifiers counting up from `first`.
IDs Distinct(std::uint32_t first, std::uint32_t n) {
  // Unsigned addition wraps past 4294967295, so callers keep first + n within range. Distinct(0,
  // 257) yields 0 through 256.
  IDs ids;
  // Example: Distinct(1, 256) yields 1 through 256, exactly at the send and observe count limits
  // without touching the invalid identifier 0.
  for (std::uint32_t i = 0; i < n; ++i) ids.push_back(first + i);
  return ids;
}

// Concatenates `n` copies of `s`; a zero or negative `n` gives an empty string.
std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Permissions with every member defaulted, so that a row names only what it sets.
struct Requested {
  // std::nullopt stands for a list the manifest leaves out, which the rules treat apart from an
  // empty list. An empty Players at minor 0 is refused, while an absent one is not.
  std::optional<Texts> RawPacketDirections = std::nullopt;
  std::optional<Texts> Operations = std::nullopt;
  std::optional<Texts> Services = std::nullopt;
  std::optional<Texts> Players = std::nullopt;
  std::optional<IDs> PacketObserveIDs = std::nullopt;
  std::optional<IDs> PacketPreviewIDs = std::nullopt;
  std::optional<IDs> PacketSendIDs = std::nullopt;
  std::optional<PurposeMap> Purposes = std::nullopt;

  // The braces are positional, so this order must follow the order Permissions itself expects;
  // swapping two lists of the same type would still compile and silently test the wrong list.
  Permissions Record() const {
    return {RawPacketDirections, Operations,       Services,      Players,
            PacketObserveIDs,    PacketPreviewIDs, PacketSendIDs, Purposes};
  }
};

// One table row: a trace name, the host API minor to set, the permissions to install, and the
// exact fault text expected.
struct Case {
  std::string name;
  std::int64_t minor;
  // Only the members a row names differ from absent.
  Requested permissions;
  std::string want;  // the complete fault text; empty when the permissions pass
};

// The fixture's manifest (one subscription of kind "player.join") with the
// case's permissions at the case's host API minor.
void RunCases(const std::vector<Case>& cases) {
  // Each case starts from a fresh fixture manifest, so nothing set by one row carries over to the
  // next.
  for (const Case& c : cases) {
    // Labels any failure with the row name, since all rows share the one EXPECT below.
    SCOPED_TRACE(c.name);
    Manifest m = fixture::ValidManifest();
    // Only the minimum minor changes; the rest of the host API stays as the fixture sets it.
    m.HostAPI.MinMinor = c.minor;
    // Replaces the whole permissions record, so none of the fixture's own permissions mix into a
    // case.
    m.Permissions = c.permissions.Record();
    // The comparison is on the full text, so the suffix after the colon, such as the offending
    // value, must match as well.
    EXPECT_EQ(validatePermissions(m).Text(), c.want);
  }
}

// Baseline: the untouched fixture passes, so a fault in the tables comes from the case's own
// changes.
TEST(PermissionsTest, FixturePasses) {
  EXPECT_EQ(validatePermissions(fixture::ValidManifest()).Text(), "");
}

// Rows expect operations only under "framework." with at least one further segment, and refuse
// capitals and other prefixes. Services take a plugin name with three dots at minor 5. From minor
// 6, a bare bus member name or a two-dot plugin name also passes. Duplicates are caught within one
// list only, since the same name as both operation and service passes. Operation faults are
// reported before service faults and before the players minor gate.
TEST(PermissionsTest, OperationsAndServices) {
  // Minor 10 in the fault rows opens every gate, so only the value rule under test can fail.
  RunCases({
      {"empty lists, nothing optional, minor 0",
       0,
       {.Operations = Texts{}, .Services = Texts{}},
       ""},
      {"absent lists", 0, {}, ""},
      {"operation under plugin.",
       10,
       {.Operations = Texts{"plugin.example.a.b"}},
       "invalid_permission: plugin.example.a.b"},
      {"operation that is no identifier",
       10,
       {.Operations = Texts{"framework.Chat"}},
       "invalid_permission: framework.Chat"},
      {"operation of the bare prefix",
       10,
       {.Operations = Texts{"framework."}},
       "invalid_permission: framework."},
      {"operation repeated",
       10,
       {.Operations = Texts{"framework.a", "framework.a"}},
       "duplicate_permission"},
      {"service with two dots at minor 5",
       5,
       {.Services = Texts{"plugin.a.b"}},
       "invalid_service_permission"},
      {"service with three dots at minor 5", 5, {.Services = Texts{"plugin.a.b.c"}}, ""},
      {"service with two dots at minor 6 is a bus member",
       6,
       {.Services = Texts{"plugin.a.b"}},
       ""},
      {"bus member service at minor 6", 6, {.Services = Texts{"chat.send"}}, ""},
      {"bus member service at minor 5",
       5,
       {.Services = Texts{"chat.send"}},
       "invalid_permission: chat.send"},
      {"bus member service repeated",
       6,
       {.Services = Texts{"chat.send", "chat.send"}},
       "duplicate_permission"},
      {"plugin service repeated",
       5,
       {.Services = Texts{"plugin.a.b.c", "plugin.a.b.c"}},
       "duplicate_permission"},
      {"service equal to an operation",
       6,
       {.Operations = Texts{"framework.chat.send"}, .Services = Texts{"framework.chat.send"}},
       ""},
      {"operation fault before service fault",
       10,
       {.Operations = Texts{"x.y"}, .Services = Texts{"y.z"}},
       "invalid_permission: x.y"},
      {"operation fault before the players gate",
       0,
       {.Operations = Texts{"x.y"}, .Players = Texts{}},
       "invalid_permission: x.y"},
  });
}

// Players, send identifiers and purposes each need host API minor 1, preview identifiers minor 3,
// and observe identifiers minor 5, even when the list is empty. Players take only exact lowercase
// names such as "list" and "observe".
TEST(PermissionsTest, PlayersAndPacketIdentifiers) {
  // Limits these rows fix: send and preview identifiers run from 1 to 4294967295, observe
  // identifiers from 1 to 1023, and each list holds at most 256. The 257-entry send list starting
  // at 0 expects the count fault, not the zero fault. Faults come in this order: player values,
  // send values, the observe gate, then the preview gate. One identifier may appear in all three
  // lists.
  RunCases({
      {"players empty at minor 0", 0, {.Players = Texts{}}, "permission_requires_host_api_minor_1"},
      {"send ids empty at minor 0",
       0,
       {.PacketSendIDs = IDs{}},
       "permission_requires_host_api_minor_1"},
      {"purposes empty at minor 0",
       0,
       {.Purposes = PurposeMap{}},
       "permission_requires_host_api_minor_1"},
      {"players at minor 1", 1, {.Players = Texts{"list", "observe"}}, ""},
      {"player in other case", 1, {.Players = Texts{"List"}}, "invalid_player_permission"},
      {"player repeated",
       1,
       {.Players = Texts{"observe", "observe"}},
       "duplicate_player_permission"},
      {"player fault before send id fault",
       1,
       {.Players = Texts{"all"}, .PacketSendIDs = IDs{0}},
       "invalid_player_permission"},
      {"256 send ids", 1, {.PacketSendIDs = Distinct(1, 256)}, ""},
      {"257 send ids, the first 0",
       1,
       {.PacketSendIDs = Distinct(0, 257)},
       "too_many_packet_send_permissions"},
      {"send id 0", 1, {.PacketSendIDs = IDs{0}}, "invalid_packet_send_permission"},
      {"send id 4294967295", 1, {.PacketSendIDs = IDs{4294967295u}}, ""},
      {"send id repeated", 1, {.PacketSendIDs = IDs{7, 7}}, "duplicate_packet_send_permission"},
      {"observe ids empty at minor 4",
       4,
       {.PacketObserveIDs = IDs{}},
       "permission_requires_host_api_minor_5"},
      {"observe id 1023 at minor 5", 5, {.PacketObserveIDs = IDs{1, 1023}}, ""},
      {"observe id 1024", 5, {.PacketObserveIDs = IDs{1024}}, "invalid_packet_observe_permission"},
      {"observe id 0", 5, {.PacketObserveIDs = IDs{0}}, "invalid_packet_observe_permission"},
      {"257 observe ids",
       5,
       {.PacketObserveIDs = Distinct(1, 257)},
       "too_many_packet_observe_permissions"},
      {"256 observe ids", 5, {.PacketObserveIDs = Distinct(1, 256)}, ""},
      {"observe id repeated",
       5,
       {.PacketObserveIDs = IDs{9, 9}},
       "duplicate_packet_observe_permission"},
      {"send fault before the observe gate",
       1,
       {.PacketObserveIDs = IDs{}, .PacketSendIDs = IDs{0}},
       "invalid_packet_send_permission"},
      {"observe gate before the preview gate",
       2,
       {.PacketObserveIDs = IDs{}, .PacketPreviewIDs = IDs{}},
       "permission_requires_host_api_minor_5"},
      {"preview ids empty at minor 2",
       2,
       {.PacketPreviewIDs = IDs{}},
       "permission_requires_host_api_minor_3"},
      {"preview id 4294967295 at minor 3", 3, {.PacketPreviewIDs = IDs{4294967295u}}, ""},
      {"preview id 0", 3, {.PacketPreviewIDs = IDs{0}}, "invalid_packet_preview_permission"},
      {"257 preview ids",
       3,
       {.PacketPreviewIDs = Distinct(1, 257)},
       "too_many_packet_preview_permissions"},
      {"preview id repeated",
       3,
       {.PacketPreviewIDs = IDs{5, 5}},
       "duplicate_packet_preview_permission"},
      {"the same id in every list",
       5,
       {.PacketObserveIDs = IDs{5}, .PacketPreviewIDs = IDs{5}, .PacketSendIDs = IDs{5}},
       ""},
  });
}

// Two named operations, rename_drop and send_raw, need host API minor 3 and give their own
// operation fault. Raw packet directions also need minor 3 and take only the exact lowercase
// "inbound" and "outbound", each at most once.
TEST(PermissionsTest, GatedOperationsAndRawDirections) {
  // Order these rows fix: the preview identifier gate comes first, then the gated operation check,
  // then the raw direction gate, so at minor 2 each row reports the earliest of them.
  RunCases({
      {"rename_drop at minor 2",
       2,
       {.Operations = Texts{"framework.compat.item.rename_drop"}},
       "operation_requires_host_api_minor_3"},
      {"send_raw at minor 2",
       2,
       {.Operations = Texts{"framework.packet.send_raw"}},
       "operation_requires_host_api_minor_3"},
      {"rename_drop at minor 3", 3, {.Operations = Texts{"framework.compat.item.rename_drop"}}, ""},
      {"preview gate before the operation gate",
       2,
       {.Operations = Texts{"framework.packet.send_raw"}, .PacketPreviewIDs = IDs{1}},
       "permission_requires_host_api_minor_3"},
      {"operation gate before the raw direction gate",
       2,
       {.RawPacketDirections = Texts{}, .Operations = Texts{"framework.packet.send_raw"}},
       "operation_requires_host_api_minor_3"},
      {"raw directions empty at minor 2",
       2,
       {.RawPacketDirections = Texts{}},
       "permission_requires_host_api_minor_3"},
      {"both raw directions at minor 3",
       3,
       {.RawPacketDirections = Texts{"inbound", "outbound"}},
       ""},
      {"raw direction repeated",
       3,
       {.RawPacketDirections = Texts{"inbound", "inbound"}},
       "duplicate_raw_packet_permission"},
      {"raw direction in other case",
       3,
       {.RawPacketDirections = Texts{"Inbound"}},
       "invalid_raw_packet_permission"},
  });
}

// Purpose keys take the form kind:value, with kinds players, packet_send, packet_raw, operation,
// service, packet_observe, packet_preview and event. The event key matches the fixture's
// subscription kind rather than any permission. A key must match a requested value exactly, in the
// same list kind and in lowercase. Identifiers are written in plain decimal with no leading zero.
TEST(PermissionsTest, Purposes) {
  // The last row shows the unrequested-key fault is reported even though its empty text would also
  // be refused.
  RunCases({
      {"player requested",
       10,
       {.Players = Texts{"list"}, .Purposes = PurposeMap{{"players:list", "Shows who is here."}}},
       ""},
      {"player not requested",
       10,
       {.Players = Texts{"list"}, .Purposes = PurposeMap{{"players:observe", "Watches."}}},
       "unrequested_permission_purpose: players:observe"},
      {"send id in decimal",
       10,
       {.PacketSendIDs = IDs{7}, .Purposes = PurposeMap{{"packet_send:7", "Sends."}}},
       ""},
      {"send id with a leading zero",
       10,
       {.PacketSendIDs = IDs{7}, .Purposes = PurposeMap{{"packet_send:07", "Sends."}}},
       "unrequested_permission_purpose: packet_send:07"},
      {"each kind of key",
       10,
       {.RawPacketDirections = Texts{"outbound"},
        .Operations = Texts{"framework.chat.send"},
        .Services = Texts{"plugin.example.store.read", "chat.send"},
        .PacketObserveIDs = IDs{9},
        .PacketPreviewIDs = IDs{4294967295u},
        .Purposes = PurposeMap{{"packet_raw:outbound", "a"},
                               {"operation:framework.chat.send", "b"},
                               {"service:plugin.example.store.read", "c"},
                               {"service:chat.send", "d"},
                               {"event:player.join", "e"},
                               {"packet_observe:9", "f"},
                               {"packet_preview:4294967295", "g"}}},
       ""},
      {"key of another kind's value",
       10,
       {.PacketObserveIDs = IDs{9}, .Purposes = PurposeMap{{"packet_preview:9", "x"}}},
       "unrequested_permission_purpose: packet_preview:9"},
      {"key in other case",
       10,
       {.Players = Texts{"list"}, .Purposes = PurposeMap{{"Players:list", "x"}}},
       "unrequested_permission_purpose: Players:list"},
      {"unrequested key with an empty text",
       10,
       {.Purposes = PurposeMap{{"players:list", ""}}},
       "unrequested_permission_purpose: players:list"},
  });
}

// Texts are measured in bytes, including any leading and trailing white space. They must hold
// something other than white space, where the ideographic space also counts as white space. The
// rows refuse control characters from tab and line feed through DEL and U+0085 to U+009F. U+00A0,
// U+2028 and a lone non-UTF-8 byte between letters are accepted.
TEST(PermissionsTest, PurposeTexts) {
  struct Text {
    std::string name;
    std::string text;
    bool valid;
  };
  // 255 + 2 + 255 makes 512 bytes, which passes, while 255 + 3 + 255 makes 513, which fails. The
  // spaces around the text count toward the limit.
  const std::string spaces(255, ' ');
  // The third row is 128 one-byte letters plus 192 two-byte characters: 128 + 384 = 512 bytes, at
  // the limit.
  const std::vector<Text> texts = {
      {"512 bytes counting the spaces around", spaces + "ab" + spaces, true},
      {"513 bytes counting the spaces around", spaces + "abc" + spaces, false},
      {"512 bytes, most of them in two-byte characters",
       std::string(128, 'x') + Repeat("\u00e9", 192), true},
      {"empty", "", false},
      {"spaces only", "   ", false},
      {"ideographic spaces only", "\u3000\u3000", false},
      {"a letter between line feeds", "\nx\n", false},
      {"a tab before a letter", "\tx", false},
      {"DEL", "x\x7fy", false},
      {"U+0085", "x\u0085y", false},
      {"U+009F", "x\u009fy", false},
      {"U+00A0 between letters", "x\u00a0y", true},
      {"U+2028 between letters", "x\u2028y", true},
      {"a byte that is no UTF-8", "x\xffy", true},
  };
  // Unlike RunCases, only Purposes is replaced here. The fixture's other permissions and host API
  // minor stay in place, and a valid text is expected to pass under the key players:list.
  for (const Text& t : texts) {
    SCOPED_TRACE(t.name);
    Manifest m = fixture::ValidManifest();
    // The outer braces build the optional, the middle ones the map, and the inner ones its single
    // entry.
    m.Permissions.Purposes = {{{"players:list", t.text}}};
    // A refused text is reported with the key it sits under.
    EXPECT_EQ(validatePermissions(m).Text(),
              t.valid ? "" : "invalid_permission_purpose: players:list");
  }
}

}  // namespace
}  // namespace runtimeprotocol
