// The ZIP reader's central-directory work on the largest directory a package
// may have (4096 entries): opening the archive, which reads every header once
// to count them, and walking the headers again as verification does.
#include <benchmark/benchmark.h>

#include <optional>

#include "bench/packages.h"
#include "internal/platform/zip/zip.h"

namespace {

const std::string& ManySmall() {
  static const std::string archive = benchsupport::MakePackage("many-small")->archive;
  return archive;
}

// The many-small archive opened once, outside the timed loop.
std::optional<platform::zip::Archive> OpenManySmall(benchmark::State& state) {
  auto opened = platform::zip::Archive::Open(ManySmall());
  if (!opened.ok()) {
    state.SkipWithError("the archive does not open");
    return std::nullopt;
  }
  return opened.value();
}

void BM_ZipOpen(benchmark::State& state) {
  const std::string& archive = ManySmall();
  for (auto _ : state) {
    auto result = platform::zip::Archive::Open(archive);
    if (!result.ok()) state.SkipWithError("the archive does not open");
    benchmark::DoNotOptimize(result);
  }
  state.SetItemsProcessed(state.iterations() * 4096);
}
BENCHMARK(BM_ZipOpen)->Unit(benchmark::kMicrosecond);

void BM_ZipWalk(benchmark::State& state) {
  const auto opened = OpenManySmall(state);
  if (!opened) return;
  for (auto _ : state) {
    std::uint64_t bytes = 0;
    for (const platform::zip::Entry& entry : *opened) bytes += entry.uncompressed_size;
    benchmark::DoNotOptimize(bytes);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(opened->size()));
}
BENCHMARK(BM_ZipWalk)->Unit(benchmark::kMicrosecond);

// Opening each entry and inflating it into a buffer of its declared size,
// without the name rules: the reader's share of verifying many small entries.
void BM_ZipReadAllSmallEntries(benchmark::State& state) {
  const std::string& archive = ManySmall();
  const auto opened = OpenManySmall(state);
  if (!opened) return;
  std::string out;
  std::int64_t bytes = 0;
  for (auto _ : state) {
    for (const platform::zip::Entry& entry : *opened) {
      auto reader = platform::zip::EntryReader::Open(archive, entry);
      out.resize(entry.uncompressed_size);
      if (!reader.ok() || reader.value().ReadAll(out)) state.SkipWithError("an entry fails");
      bytes += static_cast<std::int64_t>(out.size());
    }
  }
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_ZipReadAllSmallEntries)->Unit(benchmark::kMillisecond);

}  // namespace
