// One valid manifest, as JSON text and as the record it decodes to, from which
// the manifest tests derive each case by changing one thing.
#ifndef VESCORA_TESTS_RUNTIMEPROTOCOL_MANIFEST_FIXTURE_H_
#define VESCORA_TESTS_RUNTIMEPROTOCOL_MANIFEST_FIXTURE_H_

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "pkg/runtimeprotocol/manifest.h"

namespace runtimeprotocol::fixture {

inline constexpr std::string_view kDigest =
    "sha256:0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

// Host API 1.10, so that every gated feature it uses is allowed; the gate
// tests lower the minor.
inline constexpr std::string_view kValidManifestJSON = R"({
  "manifest_version": 1,
  "id": "example.greeter",
  "version": "1.2.3",
  "host_api": {"major": 1, "min_minor": 10},
  "worker_protocol": {"major": 1, "min_minor": 0},
  "runtime": "python",
  "entrypoint": "src/main.py",
  "mode": "service",
  "session_required": true,
  "state_version": 1,
  "subscriptions": [{"name": "joins", "kind": "player.join", "delivery": "durable"}],
  "permissions": {
    "operations": ["framework.chat.send"],
    "services": ["plugin.example.store.read"],
    "players": ["list"],
    "packet_send_ids": [7],
    "purposes": {"service:plugin.example.store.read": "Loads saved greetings."}
  },
  "dependencies": [{"id": "example.store", "major": 1, "min_version": "1.4.0", "optional": true}],
  "exports": [{"name": "greet", "major": 1, "input_schema": {"type":"object"}, "output_schema": {"type":"string"}}],
  "bus": {
    "namespace": "example.greeter",
    "exports": [{"name": "greetings", "kind": "read", "major": 1, "shared": false,
                 "candidate_readable": false,
                 "schema_digest": "sha256:0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"}]
  }
})";

// The record kValidManifestJSON decodes to.
inline Manifest ValidManifest() {
  Manifest m;
  m.ManifestVersion = 1;
  m.ID = "example.greeter";
  m.Version = "1.2.3";
  m.HostAPI = {1, 10};
  m.WorkerProtocol = {1, 0};
  m.Runtime = "python";
  m.Entrypoint = "src/main.py";
  m.Mode = "service";
  m.SessionRequired = true;
  m.StateVersion = 1;
  m.Subscriptions = {{"joins", "player.join", "durable"}};
  m.Permissions.Operations = {{"framework.chat.send"}};
  m.Permissions.Services = {{"plugin.example.store.read"}};
  m.Permissions.Players = {{"list"}};
  m.Permissions.PacketSendIDs = {{7}};
  m.Permissions.Purposes = {{{"service:plugin.example.store.read", "Loads saved greetings."}}};
  m.Dependencies = {{{"example.store", 1, "1.4.0", true}}};
  m.Exports = {{{"greet", 1, {R"({"type":"object"})"}, {R"({"type":"string"})"}}}};
  m.Bus = BusManifest{"example.greeter",
                      {{{"greetings", "read", 1, false, false, std::string(kDigest)}}}};
  return m;
}

// The least a manifest may hold: host API 1.0, empty lists, no optional
// member, no bus.
inline constexpr std::string_view kMinimalManifestJSON = R"({
  "manifest_version": 1,
  "id": "example.greeter",
  "version": "1.2.3",
  "host_api": {"major": 1, "min_minor": 0},
  "worker_protocol": {"major": 1, "min_minor": 0},
  "runtime": "python",
  "entrypoint": "src/main.py",
  "mode": "service",
  "session_required": true,
  "state_version": 1,
  "subscriptions": [],
  "permissions": {"operations": [], "services": []},
  "dependencies": [],
  "exports": []
})";

// The record kMinimalManifestJSON decodes to.
inline Manifest MinimalManifest() {
  Manifest m = ValidManifest();
  m.HostAPI.MinMinor = 0;
  m.Subscriptions.emplace();
  m.Permissions = {};
  m.Permissions.Operations.emplace();
  m.Permissions.Services.emplace();
  m.Dependencies.emplace();
  m.Exports.emplace();
  m.Bus.reset();
  return m;
}

// `text` with its one occurrence of `from` replaced by `to`; a fixture edit
// that matches nowhere or twice would silently test something else.
inline std::string Replaced(std::string_view text, std::string_view from, std::string_view to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string_view::npos) << from;
  if (at == std::string_view::npos) return std::string(text);
  EXPECT_EQ(text.find(from, at + 1), std::string_view::npos) << from;
  std::string out(text);
  out.replace(at, from.size(), to);
  return out;
}

}  // namespace runtimeprotocol::fixture

#endif  // VESCORA_TESTS_RUNTIMEPROTOCOL_MANIFEST_FIXTURE_H_
