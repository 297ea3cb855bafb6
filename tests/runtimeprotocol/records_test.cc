// The manifest records as the strict decoder fills them: every member of a full
// manifest, and presence where the rules tell absent from empty. Null names and
// integer widths are covered beside the decoder (wire_test.cc).
#include <gtest/gtest.h>

#include <string>

#include "pkg/runtimeprotocol/manifest.h"
#include "pkg/runtimeprotocol/wire.h"

namespace runtimeprotocol {
namespace {

// The same digest string appears in the JSON and in the expected record, so the bus export must
// decode it verbatim.
const std::string kDigest = "sha256:" + std::string(64, 'c');

// Every test in this file decodes with the third argument of decodeStrict set to true.
Error Decode(const std::string& json, Manifest& m) { return decodeStrict(json, m, true); }

// Values sit at the edges of their types: state_version is the largest int64, and the bus export
// major and the send identifier are the largest uint32. Direction "in" and observe identifier 0,
// which validatePermissions refuses, decode without error, so decoding applies no permission
// rules.
TEST(ManifestRecordTest, FullManifestDecodes) {
  const std::string json = R"({
    "manifest_version": 1,
    "id": "example.plugin",
    "version": "1.2.3",
    "host_api": {"major": 1, "min_minor": 6},
    "worker_protocol": {"major": 1, "min_minor": 0},
    "runtime": "lua",
    "target_os": "linux",
    "target_arch": "amd64",
    "transport": "stdio",
    "entrypoint": "main.lua",
    "mode": "worker",
    "session_required": true,
    "state_version": 9223372036854775807,
    "subscriptions": [{"name": "chat", "kind": "chat.message", "delivery": "async"}],
    "permissions": {
      "raw_packet_directions": ["in"],
      "operations": ["world.read"],
      "services": ["chat.send"],
      "players": [],
      "packet_observe_ids": [0],
      "packet_preview_ids": [7],
      "packet_send_ids": [4294967295],
      "purposes": {"chat.message": "relay \u00e9"}
    },
    "dependencies": [{"id": "other.plugin", "major": 2, "min_version": "2.0.0", "optional": true}],
    "exports": [{
      "name": "ping",
      "major": 3,
      "input_schema": {
        "type" : "object",
        "description": "a<b \u00e9",
        "additionalProperties": false
      },
      "output_schema": null
    }],
    "bus": {"namespace": "game.chat", "exports": [{
      "name": "send", "kind": "service", "major": 4294967295,
      "shared": false, "candidate_readable": true, "schema_digest": ")" +
                           kDigest + R"("}]}
  })";

  Manifest want;
  want.ManifestVersion = 1;
  want.ID = "example.plugin";
  want.Version = "1.2.3";
  want.HostAPI = {1, 6};
  want.WorkerProtocol = {1, 0};
  want.Runtime = "lua";
  want.TargetOS = "linux";
  want.TargetArch = "amd64";
  want.Transport = "stdio";
  want.Entrypoint = "main.lua";
  want.Mode = "worker";
  want.SessionRequired = true;
  want.StateVersion = 9223372036854775807;
  want.Subscriptions = {{"chat", "chat.message", "async"}};
  want.Permissions.RawPacketDirections = {{"in"}};
  want.Permissions.Operations = {{"world.read"}};
  want.Permissions.Services = {{"chat.send"}};
  // emplace gives a present but empty list, matching "players": [] rather than an absent member.
  want.Permissions.Players.emplace();
  want.Permissions.PacketObserveIDs = {{0}};
  want.Permissions.PacketPreviewIDs = {{7}};
  want.Permissions.PacketSendIDs = {{4294967295u}};
  want.Permissions.Purposes = {{{"chat.message", "relay \xc3\xa9"}}};
  // Outer braces make the optional and middle ones the vector; the inner braces fill one
  // dependency.
  want.Dependencies = {{{"other.plugin", 2, "2.0.0", true}}};
  // A raw member holds the compact form: input order, escapes as written,
  // "<" made safe.
  want.Exports = {{{"ping", 3,
                    RawMessage{R"({"type":"object","description":"a\u003cb \u00e9",)"
                               R"("additionalProperties":false})"},
                    RawMessage{"null"}}}};
  // The single bus export major, 4294967295, checks that the widest uint32 survives decoding.
  want.Bus = BusManifest{
      "game.chat", std::vector<BusExport>{{"send", "service", 4294967295u, false, true, kDigest}}};

  Manifest got;
  const Error err = Decode(json, got);
  // ASSERT stops the test here, so the comparisons never run on a partly filled record.
  ASSERT_EQ(err.Text(), "");
  // Comparing Exports and Permissions first gives a narrower failure message before the
  // whole-manifest comparison.
  EXPECT_EQ(got.Exports, want.Exports);
  EXPECT_EQ(got.Permissions, want.Permissions);
  EXPECT_EQ(got, want);
}

// One document leaves out players, purposes and bus exports, and the other gives them as empty
// containers. The decoded records must keep that difference.
TEST(ManifestRecordTest, AbsentAndEmptyStayApart) {
  Manifest absent, empty;
  // An empty permissions object and a bus with only a namespace both decode without error.
  ASSERT_EQ(Decode(R"({"permissions":{},"bus":{"namespace":"chat"}})", absent).Text(), "");
  ASSERT_EQ(Decode(R"({"permissions":{"players":[],"purposes":{}},)"
                   R"("bus":{"namespace":"chat","exports":[]}})",
                   empty)
                .Text(),
            "");
  EXPECT_FALSE(absent.Permissions.Players.has_value());
  EXPECT_FALSE(absent.Permissions.Purposes.has_value());
  // ASSERT guards the dereference of Bus on the next line.
  ASSERT_TRUE(absent.Bus.has_value());
  EXPECT_FALSE(absent.Bus->Exports.has_value());

  ASSERT_TRUE(empty.Permissions.Players.has_value());
  EXPECT_TRUE(empty.Permissions.Players->empty());
  ASSERT_TRUE(empty.Permissions.Purposes.has_value());
  EXPECT_TRUE(empty.Permissions.Purposes->empty());
  ASSERT_TRUE(empty.Bus.has_value());
  ASSERT_TRUE(empty.Bus->Exports.has_value());
  EXPECT_TRUE(empty.Bus->Exports->empty());
  // Equality must take presence into account, not only contents, or these two records would
  // compare equal.
  EXPECT_NE(absent, empty);
}

}  // namespace
}  // namespace runtimeprotocol
