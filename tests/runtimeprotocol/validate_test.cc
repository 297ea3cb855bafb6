/*
 * Checks Manifest::Validate by copying a fixture manifest, applying one change per case and
 * comparing the complete fault text, where an empty text means the manifest passes. Each expected
 * text names a single fault, so cases that change two or more fields at once fix the order of the
 * checks. Across the cases the manifest version comes before everything; host and worker versions
 * come before the id; the id comes before the version text; and the version text comes before the
 * runtime. Later, the bus section precedes subscriptions, which precede permissions, then
 * dependencies, then exports. LuaManifest builds a lua base from ValidManifest so LuaLimits can
 * probe that runtime's extra rules.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "internal/platform/errors/errors.h"
#include "pkg/runtimeprotocol/manifest.h"
#include "tests/runtimeprotocol/manifest_fixture.h"

namespace runtimeprotocol {
namespace {

using fixture::MinimalManifest;
using fixture::ValidManifest;

// One table row: a label for SCOPED_TRACE, a change applied to a copy of the base, and the exact
// text Validate must produce.
struct Case {
  std::string name;
  // May overwrite any field or replace the whole manifest, as the stdio case does with
  // MinimalManifest.
  std::function<void(Manifest&)> change;
  std::string want;  // the complete fault text; empty when the manifest passes
};

// Runs each case against its own fresh copy of base, so no change leaks into the next case and
// every case starts from the same manifest.
void RunCases(const Manifest& base, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    // Labels any failed expectation with the case name, since all cases share the one EXPECT_EQ
    // below.
    SCOPED_TRACE(c.name);
    Manifest m = base;
    c.change(m);
    // Whole texts are compared, so a fault carrying detail, such as the quoted value after
    // invalid_version, must match that detail too.
    EXPECT_EQ(m.Validate().Text(), c.want);
  }
}

// A lua plugin may ask for none of the lua-limited lists and delivers only ephemerally.
Manifest LuaManifest() {
  // The first subscription becomes ephemeral and the first bus export a view because the lua cases
  // below refuse durable delivery and the read and service export kinds.
  Manifest m = ValidManifest();
  m.Runtime = "lua";
  // Exports and Operations stay present but empty, while Players and PacketSendIDs become absent;
  // LuaLimits shows that both forms pass and that an element in these lists faults.
  m.Exports.emplace();
  m.Permissions.Operations.emplace();
  m.Permissions.Players.reset();
  m.Permissions.PacketSendIDs.reset();
  (*m.Subscriptions)[0].Delivery = "ephemeral";
  (*m.Bus->Exports)[0].Kind = "view";
  return m;
}

// Every case table builds on one of these three manifests, so each must pass untouched or every
// row would inherit its fault.
TEST(ManifestValidateTest, FixturesPass) {
  EXPECT_EQ(ValidManifest().Validate().Text(), "");
  EXPECT_EQ(MinimalManifest().Validate().Text(), "");
  EXPECT_EQ(LuaManifest().Validate().Text(), "");
}

// Host and worker versions are probed on both sides of what the fixture accepts: host MinMinor
// faults at -1 and 11, host Major at 0 and 2, worker Major at 2 and worker MinMinor at -1 and 1.
TEST(ManifestValidateTest, VersionsAndIdentity) {
  RunCases(
      ValidManifest(),
      {
          {"manifest version 2 before every other fault",
           [](Manifest& m) {
             // Each of these five changes faults on its own elsewhere in this file, yet only the
             // manifest-version fault is told.
             m.ManifestVersion = 2;
             m.HostAPI.Major = 7;
             m.ID = "x";
             m.Runtime = "java";
             m.Mode = "never";
           },
           "unsupported_manifest_major"},
          {"manifest version 0", [](Manifest& m) { m.ManifestVersion = 0; },
           "unsupported_manifest_major"},
          {"host minor 11", [](Manifest& m) { m.HostAPI.MinMinor = 11; }, "unsupported_version"},
          {"host minor -1", [](Manifest& m) { m.HostAPI.MinMinor = -1; }, "unsupported_version"},
          {"host major 0", [](Manifest& m) { m.HostAPI.Major = 0; }, "unsupported_version"},
          {"host major 2", [](Manifest& m) { m.HostAPI.Major = 2; }, "unsupported_version"},
          {"worker major 2", [](Manifest& m) { m.WorkerProtocol.Major = 2; },
           "unsupported_version"},
          {"worker minor 1", [](Manifest& m) { m.WorkerProtocol.MinMinor = 1; },
           "unsupported_version"},
          {"worker minor -1", [](Manifest& m) { m.WorkerProtocol.MinMinor = -1; },
           "unsupported_version"},
          {"version before id",
           [](Manifest& m) {
             // The host minor fault outranks the bad ID, so version ranges are checked before
             // identity.
             m.HostAPI.MinMinor = 11;
             m.ID = "x";
           },
           "unsupported_version"},
          {"id of one segment", [](Manifest& m) { m.ID = "greeter"; }, "invalid_plugin_id"},
          {"id upper case", [](Manifest& m) { m.ID = "Example.greeter"; }, "invalid_plugin_id"},
          {"id before version text",
           [](Manifest& m) {
             // A one-segment ID is told before the malformed version text.
             m.ID = "greeter";
             m.Version = "1";
           },
           "invalid_plugin_id"},
          {"version with a leading zero, unwrapped", [](Manifest& m) { m.Version = "1.02.0"; },
           R"(invalid_version: "1.02.0")"},
          {"version before runtime",
           [](Manifest& m) {
             // An empty version is quoted as "" in the fault and is told before the unknown
             // runtime.
             m.Version = "";
             m.Runtime = "java";
           },
           R"(invalid_version: "")"},
      });
}

// Runtime names match case-sensitively, so "Python" faults. Go needs host minor 9 and a complete,
// supported os and arch pair, and the base runtime refuses either target field.
TEST(ManifestValidateTest, RuntimeTransportAndTargets) {
  // Sets the runtime to go with the given target; an empty string leaves that target field empty.
  auto go = [](Manifest& m, const char* os, const char* arch) {
    m.Runtime = "go";
    m.TargetOS = os;
    m.TargetArch = arch;
  };
  RunCases(
      ValidManifest(),
      {
          {"unknown runtime", [](Manifest& m) { m.Runtime = "java"; }, "unsupported_runtime"},
          {"runtime in other case", [](Manifest& m) { m.Runtime = "Python"; },
           "unsupported_runtime"},
          {"unknown transport", [](Manifest& m) { m.Transport = "http"; }, "unsupported_transport"},
          {"go with an unknown transport at minor 8",
           [&](Manifest& m) {
             // The unknown transport is told before go's minor-9 requirement.
             go(m, "", "");
             m.HostAPI.MinMinor = 8;
             m.Transport = "tcp";
           },
           "unsupported_transport"},
          {"go at minor 8 without targets",
           [&](Manifest& m) {
             // At minor 8 the minor requirement is told even though the targets are also missing.
             go(m, "", "");
             m.HostAPI.MinMinor = 8;
           },
           "go_requires_host_api_minor_9"},
          {"go at minor 9 without targets",
           [&](Manifest& m) {
             // Raising the minor to 9 exposes the missing targets, so the minor gate runs before
             // the target check.
             go(m, "", "");
             m.HostAPI.MinMinor = 9;
           },
           "unsupported_go_target"},
          {"go on windows/arm64", [&](Manifest& m) { go(m, "windows", "arm64"); },
           "unsupported_go_target"},
          {"go with os only", [&](Manifest& m) { go(m, "linux", ""); }, "unsupported_go_target"},
          {"go on windows over unix",
           [&](Manifest& m) {
             // windows/amd64 is an accepted go target, but not with the unix transport; the next
             // case shows tcp-loopback passes with it.
             go(m, "windows", "amd64");
             m.Transport = "unix";
           },
           "unsupported_transport_target"},
          {"go on windows over tcp-loopback",
           [&](Manifest& m) {
             go(m, "windows", "amd64");
             m.Transport = "tcp-loopback";
           },
           ""},
          {"go on darwin/arm64 at minor 9 over unix",
           [&](Manifest& m) {
             // Minor 9 is enough for go over unix on a supported target.
             go(m, "darwin", "arm64");
             m.HostAPI.MinMinor = 9;
             m.Transport = "unix";
           },
           ""},
          {"python with an arch", [](Manifest& m) { m.TargetArch = "amd64"; },
           "target_requires_go_runtime"},
          {"python with an os", [](Manifest& m) { m.TargetOS = "linux"; },
           "target_requires_go_runtime"},
          {"stdio at minor 0",
           [](Manifest& m) {
             // Starts over from MinimalManifest, which the case name places at minor 0, showing
             // stdio needs no minor gate.
             m = MinimalManifest();
             m.Transport = "stdio";
           },
           ""},
          {"python over tcp-loopback at minor 8",
           [](Manifest& m) {
             // tcp-loopback under the base runtime needs minor 9, and unix passes at minor 9 in
             // the next case.
             m.Transport = "tcp-loopback";
             m.HostAPI.MinMinor = 8;
           },
           "transport_requires_host_api_minor_9"},
          {"python over unix at minor 9",
           [](Manifest& m) {
             m.Transport = "unix";
             m.HostAPI.MinMinor = 9;
           },
           ""},
      });
}

// Under lua, the unix and tcp-loopback transports fault and minor 8 is the floor. Service mode is
// required, and each lua-limited permission list may be absent or empty but faults with one
// element.
TEST(ManifestValidateTest, LuaLimits) {
  // A subscription kind that is no bus member faults here, while the same kind with 65 trailing
  // 'j' characters passes under the base runtime in SubscriptionsDependenciesExports.
  RunCases(
      LuaManifest(),
      {
          {"unix at minor 10", [](Manifest& m) { m.Transport = "unix"; },
           "unsupported_lua_transport"},
          {"tcp-loopback before the lua gate",
           [](Manifest& m) {
             // The lua transport fault outranks the minor-8 floor that minor 7 would break.
             m.Transport = "tcp-loopback";
             m.HostAPI.MinMinor = 7;
           },
           "unsupported_lua_transport"},
          {"minor 7", [](Manifest& m) { m.HostAPI.MinMinor = 7; }, "lua_requires_host_api_minor_8"},
          {"oneshot", [](Manifest& m) { m.Mode = "oneshot"; }, "lua_requires_service_mode"},
          {"one export", [](Manifest& m) { m.Exports = ValidManifest().Exports; },
           "unsupported_lua_permission"},
          {"one operation",
           [](Manifest& m) { m.Permissions.Operations = {{"framework.chat.send"}}; },
           "unsupported_lua_permission"},
          {"one player", [](Manifest& m) { m.Permissions.Players = {{"list"}}; },
           "unsupported_lua_permission"},
          {"one raw direction",
           [](Manifest& m) { m.Permissions.RawPacketDirections = {{"inbound"}}; },
           "unsupported_lua_permission"},
          {"one send id", [](Manifest& m) { m.Permissions.PacketSendIDs = {{1}}; },
           "unsupported_lua_permission"},
          {"one preview id", [](Manifest& m) { m.Permissions.PacketPreviewIDs = {{1}}; },
           "unsupported_lua_permission"},
          {"present, empty lists",
           [](Manifest& m) {
             // emplace makes each list present but empty, which passes, so only elements trigger
             // unsupported_lua_permission.
             m.Permissions.Players.emplace();
             m.Permissions.RawPacketDirections.emplace();
             m.Permissions.PacketSendIDs.emplace();
             m.Permissions.PacketPreviewIDs.emplace();
           },
           ""},
          {"services, observe ids and purposes are not limited",
           [](Manifest& m) {
             // Services, PacketObserveIDs and Purposes lie outside the lua limits, so filled
             // values pass.
             m.Permissions.Services = {{"plugin.example.store.read", "chat.send"}};
             m.Permissions.PacketObserveIDs = {{9}};
             m.Permissions.Purposes = {{{"packet_observe:9", "Counts chat packets."}}};
           },
           ""},
          {"durable subscription", [](Manifest& m) { (*m.Subscriptions)[0].Delivery = "durable"; },
           "invalid_lua_subscription"},
          {"subscription kind that is no bus member",
           [](Manifest& m) { (*m.Subscriptions)[0].Kind = "player." + std::string(65, 'j'); },
           "invalid_lua_subscription"},
          {"bus export of kind read", [](Manifest& m) { (*m.Bus->Exports)[0].Kind = "read"; },
           "unsupported_lua_bus_export: greetings"},
          {"bus export of kind service", [](Manifest& m) { (*m.Bus->Exports)[0].Kind = "service"; },
           "unsupported_lua_bus_export: greetings"},
          {"bus export of kind event at minor 8",
           [](Manifest& m) {
             (*m.Bus->Exports)[0].Kind = "event";
             // Event bus exports pass at minor 8 under lua; outside lua they need minor 7, which
             // lua's minor-8 floor already meets.
             m.HostAPI.MinMinor = 8;
           },
           ""},
      });
}

// Entrypoints under ./ fault, unknown modes fault, oneshot passes outside lua, and state versions
// of 0 or below fault. The bus minor gate is told before the bus section's own faults, which come
// before export kinds.
TEST(ManifestValidateTest, EntrypointModeStateAndBus) {
  RunCases(
      ValidManifest(),
      {
          {"entrypoint under ./", [](Manifest& m) { m.Entrypoint = "./main.py"; },
           "invalid_entrypoint"},
          {"mode unknown", [](Manifest& m) { m.Mode = "daemon"; }, "invalid_mode"},
          {"oneshot", [](Manifest& m) { m.Mode = "oneshot"; }, ""},
          {"state version 0", [](Manifest& m) { m.StateVersion = 0; }, "invalid_state_version"},
          {"state version -1", [](Manifest& m) { m.StateVersion = -1; }, "invalid_state_version"},
          {"bus at minor 5 although itself invalid",
           [](Manifest& m) {
             // The bus needs minor 6, and that gate is told before the bad namespace.
             m.HostAPI.MinMinor = 5;
             m.Bus->Namespace = "Bad";
           },
           "bus_requires_host_api_minor_6"},
          {"bus section fault before export kinds",
           [](Manifest& m) {
             // At minor 6 the namespace fault is told before the view kind, which faults outside
             // lua.
             m.HostAPI.MinMinor = 6;
             m.Bus->Namespace = "Bad";
             (*m.Bus->Exports)[0].Kind = "view";
           },
           "invalid_bus_namespace"},
          {"view export under python", [](Manifest& m) { (*m.Bus->Exports)[0].Kind = "view"; },
           "unsupported_bus_export: greetings"},
          {"event export at minor 6",
           [](Manifest& m) {
             // Event exports need minor 7, and minor 7 passes in the next case.
             m.HostAPI.MinMinor = 6;
             (*m.Bus->Exports)[0].Kind = "event";
           },
           "bus_event_requires_host_api_minor_7"},
          {"event export at minor 7",
           [](Manifest& m) {
             m.HostAPI.MinMinor = 7;
             (*m.Bus->Exports)[0].Kind = "event";
           },
           ""},
          {"bus fault before subscription fault",
           [](Manifest& m) {
             (*m.Bus->Exports)[0].Kind = "view";
             (*m.Subscriptions)[0].Name = "Joins";
           },
           "unsupported_bus_export: greetings"},
      });
}

// Schema faults are prefixed with the export name, and an invalid input schema is told instead of
// the output schema's fault. A dependency min version faults with two parts or with a major unlike
// Major, while its minor and patch are free.
TEST(ManifestValidateTest, SubscriptionsDependenciesExports) {
  // Pushing this unchanged repeats the fixture's subscription name, so it yields
  // duplicate_subscription.
  const Subscription joins{"joins", "player.join", "durable"};
  // Matches the fixture's dependency, so pushing it unchanged gives duplicate_dependency.
  const Dependency store{"example.store", 1, "1.0.0", false};
  // A copy of the fixture's first export, used to build duplicate and invalid siblings.
  const Export greet = (*ValidManifest().Exports)[0];
  RunCases(
      ValidManifest(),
      {
          {"subscription name not local", [](Manifest& m) { (*m.Subscriptions)[0].Name = "a.b"; },
           "invalid_subscription"},
          {"subscription kind of one segment",
           [](Manifest& m) { (*m.Subscriptions)[0].Kind = "join"; }, "invalid_subscription"},
          {"subscription delivery unknown",
           [](Manifest& m) { (*m.Subscriptions)[0].Delivery = "Durable"; }, "invalid_subscription"},
          {"subscription kind that is no bus member, under python",
           [](Manifest& m) { (*m.Subscriptions)[0].Kind = "player." + std::string(65, 'j'); }, ""},
          {"two subscriptions of one name",
           [&](Manifest& m) {
             // A repeated name faults although kind and delivery differ, while the next case
             // repeats a kind under a new name and passes.
             m.Subscriptions->push_back({"joins", "player.quit", "ephemeral"});
           },
           "duplicate_subscription"},
          {"two subscriptions of one kind",
           [&](Manifest& m) {
             m.Subscriptions->push_back({"joins2", "player.join", "durable"});
           },
           ""},
          {"subscription fault before permission fault",
           [&](Manifest& m) {
             m.Subscriptions->push_back(joins);
             // This operation faults on its own, but the duplicate subscription is told first.
             m.Permissions.Operations = {{"plugin.x.y"}};
           },
           "duplicate_subscription"},
          {"permission fault before dependency fault",
           [](Manifest& m) {
             // The permission fault names the offending operation and outranks the dependency with
             // major 0.
             m.Permissions.Operations = {{"plugin.x.y"}};
             (*m.Dependencies)[0].Major = 0;
           },
           "invalid_permission: plugin.x.y"},
          {"dependency on itself", [](Manifest& m) { (*m.Dependencies)[0].ID = "example.greeter"; },
           "invalid_dependency"},
          {"dependency id of one segment", [](Manifest& m) { (*m.Dependencies)[0].ID = "store"; },
           "invalid_dependency"},
          {"dependency major 0", [](Manifest& m) { (*m.Dependencies)[0].Major = 0; },
           "invalid_dependency"},
          {"dependency major 2 with min version 1.9.0",
           [](Manifest& m) {
             (*m.Dependencies)[0].Major = 2;
             (*m.Dependencies)[0].MinVersion = "1.9.0";
           },
           "invalid_dependency"},
          {"dependency min version of two parts",
           [](Manifest& m) { (*m.Dependencies)[0].MinVersion = "1.0"; }, "invalid_dependency"},
          {"dependency minor and patch are free",
           [](Manifest& m) { (*m.Dependencies)[0].MinVersion = "1.99.7"; }, ""},
          {"dependency given twice", [&](Manifest& m) { m.Dependencies->push_back(store); },
           "duplicate_dependency"},
          {"dependency given twice, second invalid",
           [&](Manifest& m) {
             // The second entry repeats the ID with major 2, and its own fault is told rather than
             // a duplicate.
             Dependency again = store;
             again.Major = 2;
             m.Dependencies->push_back(again);
           },
           "invalid_dependency"},
          {"dependency fault before export fault",
           [](Manifest& m) {
             (*m.Dependencies)[0].Major = 0;
             (*m.Exports)[0].Major = 0;
           },
           "invalid_dependency"},
          {"export name with a dot", [](Manifest& m) { (*m.Exports)[0].Name = "greet.v1"; },
           "invalid_export"},
          {"export major 0", [](Manifest& m) { (*m.Exports)[0].Major = 0; }, "invalid_export"},
          {"two exports of one name with majors 1 and 2",
           [&](Manifest& m) {
             // The same name with a different major still faults as a duplicate, so the major does
             // not separate exports.
             Export again = greet;
             again.Major = 2;
             m.Exports->push_back(again);
           },
           "duplicate_export"},
          {"both schemas invalid: the input's fault",
           [](Manifest& m) {
             (*m.Exports)[0].InputSchema.text = "{}";
             (*m.Exports)[0].OutputSchema.text = R"({"type":"array"})";
           },
           "export greet: invalid_schema_type"},
          {"output schema invalid",
           [](Manifest& m) { (*m.Exports)[0].OutputSchema.text = R"({"type":"array"})"; },
           "export greet: invalid_schema_depth"},
          {"an invalid export before a later export's schema",
           [&](Manifest& m) {
             (*m.Exports)[0].OutputSchema.text = "{}";
             // Inserting the invalid export first makes its fault outrank the original export's
             // schema fault, now second in the list.
             Export bad = greet;
             bad.Name = "Bad";
             m.Exports->insert(m.Exports->begin(), bad);
           },
           "invalid_export"},
      });
}

// The schema fault is wrapped, not flattened into the text, so callers can still test for it.
TEST(ManifestValidateTest, SchemaFaultStaysReachable) {
  Manifest m = ValidManifest();
  (*m.Exports)[0].InputSchema.text = "{}";
  // The outer text carries the "export greet: " prefix, as the table above shows, while the
  // schema's own fault sits unchanged in Wrapped.
  const Error err = m.Validate();
  // ASSERT stops the test before indexing an empty Wrapped list.
  ASSERT_EQ(err.Wrapped().size(), 1u);
  EXPECT_EQ(err.Wrapped()[0].Text(), "invalid_schema_type");
}

}  // namespace
}  // namespace runtimeprotocol
