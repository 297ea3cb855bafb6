// The payload-schema check on a schema of about 1 MiB whose chain of "items"
// reaches the deepest accepted node, which holds the bulk: the shape that makes
// a per-level reading of the subtree costly.
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>

#include "pkg/runtimeprotocol/schema.h"
#include "pkg/runtimeprotocol/wire.h"

namespace {

// `nested` fills the deepest node's enum with deeply nested empty lists,
// otherwise with zeros.
std::string DeepSchema(bool nested) {
  constexpr std::size_t kTargetBytes = 1 << 20;
  std::string bulk;
  if (nested) {
    const std::string one = std::string(9900, '[') + std::string(9900, ']');
    while (bulk.size() + one.size() < kTargetBytes)
      bulk.append(bulk.empty() ? "" : ",").append(one);
  } else {
    while (bulk.size() < kTargetBytes) bulk.append(bulk.empty() ? "0" : ",0");
  }
  std::string schema = R"({"type":"string","enum":[)" + bulk + "]}";
  for (int level = 0; level < runtimeprotocol::MaxSchemaDepth; ++level) {
    schema = R"({"type":"array","items":)" + schema + "}";
  }
  return schema;
}

template <class Pass>
void run(benchmark::State& state, Pass pass) {
  const std::string schema = DeepSchema(state.range(0) != 0);
  for (auto _ : state) {
    platform::Error err = pass(schema);
    if (err) state.SkipWithError(err.Text().c_str());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(schema.size()));
}

void BM_ValidateSchema(benchmark::State& state) {
  run(state, [](const std::string& s) { return runtimeprotocol::ValidateSchema(s); });
}
BENCHMARK(BM_ValidateSchema)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_SchemaSyntax(benchmark::State& state) {
  run(state, [](const std::string& s) { return runtimeprotocol::schemaSyntax(s, 0); });
}
BENCHMARK(BM_SchemaSyntax)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_DecodeStrictSchema(benchmark::State& state) {
  run(state, [](const std::string& s) {
    runtimeprotocol::Schema schema;
    return runtimeprotocol::decodeStrict(s, schema, true);
  });
}
BENCHMARK(BM_DecodeStrictSchema)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
