// Verify on whole packages held in memory, with the digest computed once
// outside the loop: the checker's work between reading the file and writing
// the report, hashing included. Each iteration allocates its bundle afresh,
// so fresh pages are paid for as in a real run.
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "bench/packages.h"
#include "internal/platform/sha256/sha256.h"
#include "internal/pluginartifact/bundle.h"

namespace {

struct Prepared {
  benchsupport::Package package;
  std::string digest;
};

const Prepared& PreparedPackage(const std::string& name) {
  static std::map<std::string, Prepared> cache;
  auto it = cache.find(name);
  if (it == cache.end()) {
    benchsupport::Package p = *benchsupport::MakePackage(name);
    std::string digest = platform::sha256::HexDigest(p.archive);
    it = cache.emplace(name, Prepared{std::move(p), std::move(digest)}).first;
  }
  return it->second;
}

void BM_Verify(benchmark::State& state, const std::string& name) {
  const Prepared& p = PreparedPackage(name);
  for (auto _ : state) {
    auto bundle = pluginartifact::Verify(p.package.archive, p.digest);
    if (!bundle.ok()) state.SkipWithError(bundle.error().Text().c_str());
    benchmark::DoNotOptimize(bundle);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(p.package.expanded_bytes));
  state.counters["entries"] = static_cast<double>(p.package.entries);
}
BENCHMARK_CAPTURE(BM_Verify, big_deflate, std::string("big-deflate"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Verify, big_stored, std::string("big-stored"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Verify, many_small, std::string("many-small"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Verify, typical, std::string("typical"))->Unit(benchmark::kMillisecond);

}  // namespace
