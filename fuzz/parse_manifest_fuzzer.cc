// Manifest parsing: strict decode, presence tests and validation. An accepted
// manifest must hold every required list, since later stages read them
// without looking.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "pkg/runtimeprotocol/manifest.h"
#include "pkg/runtimeprotocol/wire.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view b(reinterpret_cast<const char*>(data), size);

  const runtimeprotocol::ParsedManifest first = runtimeprotocol::ParseManifest(b);
  const runtimeprotocol::ParsedManifest second = runtimeprotocol::ParseManifest(b);
  FUZZ_CHECK(static_cast<bool>(first.err) == static_cast<bool>(second.err),
             first.err.Text() + " / " + second.err.Text());
  if (first.err) {
    FUZZ_CHECK(!first.err.Text().empty(), "a fault without text");
    return 0;
  }
  const runtimeprotocol::Manifest& m = first.manifest;
  FUZZ_CHECK(m == second.manifest, "the same bytes parsed to two records");
  FUZZ_CHECK(m.Subscriptions.has_value(), "subscriptions");
  FUZZ_CHECK(m.Dependencies.has_value(), "dependencies");
  FUZZ_CHECK(m.Exports.has_value(), "exports");
  FUZZ_CHECK(m.Permissions.Operations.has_value(), "operations");
  FUZZ_CHECK(m.Permissions.Services.has_value(), "services");
  if (m.Bus) FUZZ_CHECK(m.Bus->Exports.has_value(), "bus exports");
  for (const runtimeprotocol::Export& e : *m.Exports) {
    FUZZ_CHECK(!e.InputSchema.text.empty() && e.InputSchema.text != "null", e.Name);
    FUZZ_CHECK(!e.OutputSchema.text.empty() && e.OutputSchema.text != "null", e.Name);
  }
  FUZZ_CHECK(runtimeprotocol::SafeRelativePath(m.Entrypoint), m.Entrypoint);

  // Parsing adds tests to the strict decode and never forgives what it refuses.
  runtimeprotocol::Manifest decoded;
  const platform::Error derr = runtimeprotocol::decodeStrict(b, decoded, true);
  FUZZ_CHECK(!derr, derr.Text());
  FUZZ_CHECK(decoded == m, "parsing changed the decoded record");
  return 0;
}
