/*
 * Tests ParseManifest by starting from the fixture manifests and making one textual replacement
 * per case. Each case compares the complete fault text, and an empty text means the manifest is
 * accepted. Many cases break two things at once, so the expected fault pins which stage reports
 * first: a strict decode, presence checks read from the raw JSON, permission gates by host API
 * minor, the list sections, and finally validation of the decoded record. requireFields, the
 * presence helper, is also tested on its own.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "internal/platform/errors/errors.h"
#include "pkg/runtimeprotocol/manifest.h"
#include "tests/runtimeprotocol/manifest_fixture.h"

namespace runtimeprotocol {
namespace {

using fixture::kMinimalManifestJSON;
using fixture::kValidManifestJSON;
using fixture::Replaced;

struct Case {
  std::string name;
  std::string json;
  std::string want;  // the complete fault text; empty when the manifest is accepted
};

// Only the fault text is compared; the decoded record is checked by the dedicated tests instead.
void RunCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ParseManifest(c.json).err.Text(), c.want);
  }
}

// The valid manifest without the member (and its separator) `member`.
std::string Without(std::string_view member) { return Replaced(kValidManifestJSON, member, ""); }

// The minimal manifest at host API minor `minor`, with `permissions` added to
// its permissions object and `more` to its top-level object.
std::string Minimal(std::string_view minor, std::string_view permissions = "",
                    std::string_view more = "") {
  // Three replacements are made on the minimal fixture. The minor is inserted as raw text, so "-1"
  // and "10" go in exactly as written. The permissions text lands after the services list, and the
  // extra text after the top-level exports list, which is the last member. Both texts must
  // therefore start with a comma. For example, Minimal("6", "", R"(, "bus": null)") sets min_minor
  // 6 and appends a null bus.
  std::string json =
      Replaced(kMinimalManifestJSON, R"("host_api": {"major": 1, "min_minor": 0})",
               R"("host_api": {"major": 1, "min_minor": )" + std::string(minor) + "}");
  json = Replaced(json, R"("services": [])", R"("services": [])" + std::string(permissions));
  return Replaced(json, R"("exports": [])", R"("exports": [])" + std::string(more));
}

// Both fixtures must decode to the records the fixture builds by hand. A second parse of the same
// text must also give an equal record.
TEST(ParseManifestTest, AcceptsTheFixtures) {
  const ParsedManifest valid = ParseManifest(kValidManifestJSON);
  EXPECT_EQ(valid.err.Text(), "");
  EXPECT_EQ(valid.manifest, fixture::ValidManifest());
  EXPECT_EQ(ParseManifest(kValidManifestJSON).manifest, valid.manifest);

  const ParsedManifest minimal = ParseManifest(kMinimalManifestJSON);
  EXPECT_EQ(minimal.err.Text(), "");
  EXPECT_EQ(minimal.manifest, fixture::MinimalManifest());
}

// A fault after the strict decode leaves the record fully decoded.
TEST(ParseManifestTest, KeepsTheRecordAfterALaterFault) {
  // A version-2 manifest passes decoding and every presence check and fails only at validation.
  // The returned record still holds every field, including the rejected version.
  const ParsedManifest parsed = ParseManifest(
      Replaced(kMinimalManifestJSON, R"("manifest_version": 1)", R"("manifest_version": 2)"));
  EXPECT_EQ(parsed.err.Text(), "unsupported_manifest_major");
  Manifest want = fixture::MinimalManifest();
  want.ManifestVersion = 2;
  EXPECT_EQ(parsed.manifest, want);
}

// A null value counts as missing here. A strict-decode fault such as a null id is reported as is
// and wins over everything else. The paired cases show that a missing host_api or worker_protocol
// member wins over a bus fault, and a bus fault wins over a missing permission list.
TEST(ParseManifestTest, RequiredKeys) {
  RunCases({
      {"empty object", "{}", "missing_field: manifest_version"},
      {"strict decode fault unchanged",
       Replaced(kValidManifestJSON, R"("id": "example.greeter")", R"("id": null)"),
       "invalid_json: null for string"},
      {"no session_required", Without(R"("session_required": true,)"),
       "missing_field: session_required"},
      {"keys in their order",
       Replaced(Without(R"("entrypoint": "src/main.py",)"), R"("mode": "service",)", ""),
       "missing_field: entrypoint"},
      {"null subscriptions",
       Replaced(kMinimalManifestJSON, R"("subscriptions": [])", R"("subscriptions": null)"),
       "missing_field: subscriptions"},
      {"null dependencies",
       Replaced(kMinimalManifestJSON, R"("dependencies": [])", R"("dependencies": null)"),
       "missing_field: dependencies"},
      {"null exports", Replaced(kMinimalManifestJSON, R"("exports": [])", R"("exports": null)"),
       "missing_field: exports"},
      {"host_api without min_minor",
       Replaced(kValidManifestJSON, R"({"major": 1, "min_minor": 10})", R"({"major": 1})"),
       "missing_field: min_minor"},
      {"worker_protocol without major",
       Replaced(kValidManifestJSON, R"({"major": 1, "min_minor": 0})", R"({"min_minor": 0})"),
       "missing_field: major"},
      {"requirements before the bus",
       Replaced(Minimal("0", "", R"(, "bus": {})"), R"("worker_protocol": {"major": 1, )",
                R"("worker_protocol": {)"),
       "missing_field: major"},
      {"null operations",
       Replaced(kValidManifestJSON, R"("operations": ["framework.chat.send"])",
                R"("operations": null)"),
       "missing_field: operations"},
      {"no services",
       Replaced(kValidManifestJSON, R"("services": ["plugin.example.store.read"],)", ""),
       "missing_field: services"},
      {"bus before permission lists",
       Replaced(Minimal("0", "", R"(, "bus": null)"), R"("operations": [], )", ""),
       "bus: missing_field: namespace"},
  });
}

// The presence tests find keys by their decoded text and never inside values.
TEST(ParseManifestTest, PresenceSeesKeysNotText) {
  // The same permissions member is rewritten with escaped keys, odd spacing, or key-like text
  // inside string values, so only real key detection decides each outcome.
  const std::string_view permissions = R"("permissions": {"operations": [], "services": []})";
  // In the second case the operations strings hold escaped quotes, a services key and brackets.
  // None of it counts, so services is still reported missing.
  RunCases({
      {"escaped keys",
       Replaced(kMinimalManifestJSON, permissions,
                R"("perm\u0069ssions" :{ "operations":[ ] ,"servic\u0065s" : [] })"),
       ""},
      {"key text inside strings and nested values",
       Replaced(kMinimalManifestJSON, permissions,
                R"("permissions": {"operations": ["x\\\"}, \"services\": [", "]{"]})"),
       "missing_field: services"},
      {"null gated list among brackets in strings",
       Replaced(Minimal("1"), R"("operations": [])",
                R"("operations": ["[{\"", "}]"], "players": null)"),
       "invalid_permission: players"},
  });
}

TEST(ParseManifestTest, BusSection) {
  // This bus export lacks only shared and carries a digest that validation would refuse. The
  // missing-key fault is expected instead, and removing name as well moves the fault to name.
  const std::string no_shared =
      R"(, "bus": {"namespace": "a", "exports": [{"name": "g", "kind": "read", "major": 1,
         "candidate_readable": false, "schema_digest": "x"}]})";
  // A null bus, an empty bus and a bus without a namespace all report the missing namespace under
  // a "bus: " prefix. At minor 5 an otherwise complete bus fails only at validation.
  RunCases({
      {"null bus", Minimal("6", "", R"(, "bus": null)"), "bus: missing_field: namespace"},
      {"empty bus", Minimal("6", "", R"(, "bus": {})"), "bus: missing_field: namespace"},
      {"bus without namespace", Minimal("6", "", R"(, "bus": {"exports": []})"),
       "bus: missing_field: namespace"},
      {"null bus exports", Minimal("6", "", R"(, "bus": {"namespace": "a", "exports": null})"),
       "bus: missing_field: exports"},
      {"bus export without shared", Minimal("6", "", no_shared),
       "bus export: missing_field: shared"},
      {"bus export keys in order", Minimal("6", "", Replaced(no_shared, R"("name": "g", )", "")),
       "bus export: missing_field: name"},
      {"bus with empty exports", Minimal("6", "", R"(, "bus": {"namespace": "a", "exports": []})"),
       ""},
      {"bus gate left to validation",
       Minimal("5", "", R"(, "bus": {"namespace": "a", "exports": []})"),
       "bus_requires_host_api_minor_6"},
  });
}

// The bus wrappers keep the missing-field fault as their inner error.
TEST(ParseManifestTest, BusFaultsWrapTheirCause) {
  // A null bus is expected to wrap exactly one error: the unprefixed missing-field fault whose
  // text the outer fault repeats after "bus: ".
  const Error err = ParseManifest(Minimal("6", "", R"(, "bus": null)")).err;
  ASSERT_EQ(err.Wrapped().size(), 1u);
  EXPECT_EQ(err.Wrapped()[0].Text(), "missing_field: namespace");
}

// The gates see whether a key is written; null in a gated key is refused here
// because the record cannot tell it from an absent list.
TEST(ParseManifestTest, PermissionGates) {
  // Gates by host API minor: players, packet_send_ids and purposes need 1; raw_packet_directions
  // and packet_preview_ids need 3; packet_observe_ids needs 5. Minor 11 passes every gate but
  // fails later as unsupported_version. Keys are not checked in written order. Purposes comes
  // before observe ids, observe before preview, and raw directions before players. All gates run
  // after the permission lists are found and before validation.
  RunCases({
      {"players empty at minor 0", Minimal("0", R"(, "players": [])"),
       "permission_requires_host_api_minor_1"},
      {"players null at minor 0", Minimal("0", R"(, "players": null)"),
       "invalid_permission: players"},
      {"players empty at minor 1", Minimal("1", R"(, "players": [])"), ""},
      {"send ids empty at minor 0", Minimal("0", R"(, "packet_send_ids": [])"),
       "permission_requires_host_api_minor_1"},
      {"send ids null at minor 10", Minimal("10", R"(, "packet_send_ids": null)"),
       "invalid_permission: packet_send_ids"},
      {"purposes at minor -1", Minimal("-1", R"(, "purposes": {})"),
       "permission_requires_host_api_minor_1"},
      {"purposes null at minor 10", Minimal("10", R"(, "purposes": null)"),
       "invalid_permission: purposes"},
      {"purposes at minor 11 pass the gates", Minimal("11", R"(, "purposes": {})"),
       "unsupported_version"},
      {"raw directions before players",
       Minimal("0", R"(, "players": [], "raw_packet_directions": [])"),
       "permission_requires_host_api_minor_3"},
      {"raw directions null at minor 0", Minimal("0", R"(, "raw_packet_directions": null)"),
       "invalid_permission: raw_packet_directions"},
      {"raw directions at minor 2", Minimal("2", R"(, "raw_packet_directions": [])"),
       "permission_requires_host_api_minor_3"},
      {"preview ids null at minor 0", Minimal("0", R"(, "packet_preview_ids": null)"),
       "invalid_permission: packet_preview_ids"},
      {"preview ids at minor 2", Minimal("2", R"(, "packet_preview_ids": [])"),
       "permission_requires_host_api_minor_3"},
      {"observe ids null at minor 4", Minimal("4", R"(, "packet_observe_ids": null)"),
       "permission_requires_host_api_minor_5"},
      {"observe ids null at minor 5", Minimal("5", R"(, "packet_observe_ids": null)"),
       "invalid_permission: packet_observe_ids"},
      {"observe gate before a null preview",
       Minimal("2", R"(, "packet_preview_ids": null, "packet_observe_ids": [])"),
       "permission_requires_host_api_minor_5"},
      {"purposes before observe ids",
       Minimal("0", R"(, "packet_observe_ids": [], "purposes": null)"),
       "invalid_permission: purposes"},
      {"gates before validation",
       Replaced(Minimal("0", R"(, "players": [])"), R"("manifest_version": 1)",
                R"("manifest_version": 2)"),
       "permission_requires_host_api_minor_1"},
      {"permission lists before gates",
       Replaced(Minimal("0", R"(, "players": null)"), R"("operations": [], )", ""),
       "missing_field: operations"},
  });
}

// Export schemas and a dependency's min_version are required, optional may be left out, and
// subscription keys are reported in order. A gate fault at minor 0 wins over a null output schema.
TEST(ParseManifestTest, ListSections) {
  RunCases({
      {"export with null input_schema",
       Replaced(kValidManifestJSON, R"("input_schema": {"type":"object"})",
                R"("input_schema": null)"),
       "missing_field: input_schema"},
      {"export without output_schema",
       Replaced(kValidManifestJSON, R"(, "output_schema": {"type":"string"})", ""),
       "missing_field: output_schema"},
      {"dependency without optional", Without(R"(, "optional": true)"), ""},
      {"dependency without min_version",
       Replaced(kValidManifestJSON, R"(, "min_version": "1.4.0")", ""),
       "missing_field: min_version"},
      {"subscription keys in order",
       Replaced(kValidManifestJSON, R"({"name": "joins", "kind": "player.join", )", "{"),
       "missing_field: name"},
      {"gates before list sections",
       Replaced(Replaced(kValidManifestJSON, R"("min_minor": 10)", R"("min_minor": 0)"),
                R"("output_schema": {"type":"string"})", R"("output_schema": null)"),
       "permission_requires_host_api_minor_1"},
  });
}

// The presence tests read the whole document again; a value nested nearly as
// deep as the decoder allows must pass through them to the schema rules.
TEST(ParseManifestTest, DeepValueReachesValidation) {
  // The input schema is 9990 nested arrays. It must pass the presence scan and fail only at schema
  // validation, with the export's name in the fault.
  const std::string deep = std::string(9990, '[') + std::string(9990, ']');
  const std::string json = Replaced(kValidManifestJSON, R"("input_schema": {"type":"object"})",
                                    R"("input_schema": )" + deep);
  EXPECT_EQ(ParseManifest(json).err.Text(), "export greet: invalid_schema");
}

// requireFields takes raw JSON text and a list of keys. "null" passes with no keys but fails with
// one. A null value is missing, while 0, "", [], {} and false all count as present. Keys match
// case-sensitively after escapes are decoded, and when several are missing the first listed key is
// reported.
TEST(ParseManifestTest, RequireFields) {
  struct FieldCase {
    std::string raw;
    std::vector<std::string_view> keys;
    std::string want;
  };
  const std::vector<FieldCase> cases = {
      {"null", {}, ""},
      {"null", {"a"}, "missing_field: a"},
      {R"({"a": 0, "b": ""})", {"a", "b"}, ""},
      {R"({"a": [], "b": {}, "c": false})", {"a", "b", "c"}, ""},
      {R"({"a": 1, "b": null})", {"a", "b"}, "missing_field: b"},
      {R"({"A": 1})", {"a"}, "missing_field: a"},
      {R"({})", {"b", "a"}, "missing_field: b"},
      {R"({"\u0061": 1})", {"a"}, ""},
  };
  for (const FieldCase& c : cases) {
    SCOPED_TRACE(c.raw);
    EXPECT_EQ(requireFields(c.raw, c.keys).Text(), c.want);
  }
}

}  // namespace
}  // namespace runtimeprotocol
