// The pieces behind the build information that come from elsewhere: what the
// build records about itself (the revision settings and the toolchain's version
// and target, partly from generated sources, see CMakeLists.txt here) and the
// lenient reading of the stamp's JSON.
#ifndef VESCORA_PKG_BUILDINFO_BUILDINFO_INTERNAL_H_
#define VESCORA_PKG_BUILDINFO_BUILDINFO_INTERNAL_H_

#include <string_view>

#include "internal/platform/errors/errors.h"
#include "pkg/buildinfo/buildinfo.h"

namespace buildinfo {

// "vcs.revision" and "vcs.modified" of the checkout the executable was built
// from; an empty list when it was not built from a git checkout.
Settings recordedSettings();

// The compiler's version text, e.g. "gcc 12.2.0" or "clang 14.0.6".
std::string_view toolchainVersion();

// The target in the manifest's vocabulary: "linux", "darwin", "windows" and
// "amd64", "arm64" (other architectures by their own name).
std::string_view buildOS();
std::string_view buildArch();

// Reads the stamp's JSON object leniently into `stamp` (all members empty
// before): keys match exactly, else regardless of letter case; unknown keys
// are ignored; a wrong JSON kind, even for a member never used, fails.
platform::Error readStampJSON(std::string_view text, Info& stamp);

}  // namespace buildinfo

#endif  // VESCORA_PKG_BUILDINFO_BUILDINFO_INTERNAL_H_
