// Deterministic plugin packages for measuring the checker, built with the
// test ZIP builder. Each one holds a valid manifest and its entrypoint, so the
// checker accepts it and the whole path (hash, walk, inflate, CRC, manifest)
// is measured, not an early refusal.
#ifndef VESCORA_BENCH_PACKAGES_H_
#define VESCORA_BENCH_PACKAGES_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace benchsupport {

struct Package {
  std::string archive;               // the ZIP bytes
  std::uint64_t expanded_bytes = 0;  // sum of the entries' uncompressed sizes
  std::size_t entries = 0;
};

// big-deflate: a few text entries that fill the expanded-size limit exactly,
//   in an archive of about 30 MiB.
// big-stored: stored incompressible entries, an archive just under the
//   archive-size limit.
// many-small: the most entries a package may have, 1-7 KiB of text each.
// typical: about 200 entries, text and stored images, about 2 MiB.
std::vector<std::string_view> PackageNames();

// Nothing for a name not listed above. The same name always gives the same bytes.
std::optional<Package> MakePackage(std::string_view name);

}  // namespace benchsupport

#endif  // VESCORA_BENCH_PACKAGES_H_
