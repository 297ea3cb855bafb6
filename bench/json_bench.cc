// Strict decoding of a manifest-shaped document of about 1 MiB, the largest
// manifest.json a package may hold.
#include <benchmark/benchmark.h>

#include <string>

#include "pkg/runtimeprotocol/manifest.h"
#include "pkg/runtimeprotocol/wire.h"

namespace {

std::string LargeManifest() {
  constexpr std::size_t kTargetBytes = 1 << 20;
  std::string subscriptions;
  std::string exports;
  std::string ids;
  for (int i = 0; subscriptions.size() + exports.size() + ids.size() < kTargetBytes - 4096; ++i) {
    const std::string n = std::to_string(i);
    if (i > 0) {
      subscriptions += ",";
      exports += ",";
      ids += ",";
    }
    subscriptions += R"({"name": "sub)" + n + R"(", "kind": "player.joined", "delivery": "async"})";
    exports += R"({"name": "export)" + n + R"(", "major": 1,
      "input_schema": {"type": "object", "properties": {"id": {"type": "string", "pattern": "^[a-z<>]+$"},
        "count": {"type": "integer", "minimum": 0, "maximum": 1e3}}, "required": ["id"]},
      "output_schema": {"type": "array", "items": {"enum": [1, 2.5, "x", null]}}})";
    ids += n;
  }
  return R"({"manifest_version": 1, "id": "example.bench", "version": "1.0.0",
    "host_api": {"major": 1, "min_minor": 10}, "worker_protocol": {"major": 1, "min_minor": 0},
    "runtime": "python", "entrypoint": "main.py", "mode": "service", "session_required": false,
    "state_version": 1, "subscriptions": [)" +
         subscriptions + R"(],
    "permissions": {"operations": [], "services": [], "packet_send_ids": [)" +
         ids + R"(]},
    "dependencies": [], "exports": [)" +
         exports + "]}";
}

// Builds the document once outside the timed loop, so each iteration times only decodeStrict; the
// true argument is the mode the fuzzer pairs with refusing undeclared keys.
void BM_DecodeStrictManifest(benchmark::State& state) {
  const std::string doc = LargeManifest();
  for (auto _ : state) {
    // A fresh record each iteration, so no decoded field carries over from the previous pass.
    runtimeprotocol::Manifest m;
    platform::Error err = runtimeprotocol::decodeStrict(doc, m, true);
    // A failed decode marks the run as skipped with the error's text, which keeps a broken
    // document from being timed as if it were decoded.
    if (err) state.SkipWithError(err.Text().c_str());
    benchmark::DoNotOptimize(m);
  }
  // Throughput is iterations times document size: 200 iterations over a 1,048,000-byte document
  // report 209,600,000 bytes.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(doc.size()));
  // The generated size is only near 1 MiB, so the exact byte count is reported alongside.
  state.counters["doc_bytes"] = static_cast<double>(doc.size());
}
BENCHMARK(BM_DecodeStrictManifest)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// The passes one by one, to see where the time of a decode goes.
void BM_TokenWalk(benchmark::State& state) {
  const std::string doc = LargeManifest();
  for (auto _ : state) {
    // A new decoder over the same text each iteration; keeping walkJSON's result prevents the walk
    // from being dropped.
    platform::json::Decoder d(doc);
    benchmark::DoNotOptimize(runtimeprotocol::walkJSON(d));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(doc.size()));
}
BENCHMARK(BM_TokenWalk)->Unit(benchmark::kMillisecond);

void BM_ShapeCheck(benchmark::State& state) {
  const std::string doc = LargeManifest();
  // The strict walk runs once here, and its TrustedText feeds every iteration, so the loop times
  // exactFields alone.
  const platform::Result<platform::json::TrustedText> text = runtimeprotocol::WalkStrict(doc);
  if (!text.ok()) state.SkipWithError(text.error().Text().c_str());
  for (auto _ : state) {
    // After a failed walk the loop ends at once instead of reading a value that is not there.
    if (!text.ok()) break;
    benchmark::DoNotOptimize(runtimeprotocol::exactFields(
        text.value(), platform::json::TypeOf<runtimeprotocol::Manifest>(), true));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(doc.size()));
}
BENCHMARK(BM_ShapeCheck)->Unit(benchmark::kMillisecond);

}  // namespace
