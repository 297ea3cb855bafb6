// What the build records about itself for the build information: the revision
// settings and the toolchain's version and target. The settings and the stamp
// come from sources that the build generates (see CMakeLists.txt here).
#ifndef VESCORA_PKG_BUILDINFO_BUILDINFO_INTERNAL_H_
#define VESCORA_PKG_BUILDINFO_BUILDINFO_INTERNAL_H_

#include <string_view>

#include "pkg/buildinfo/buildinfo.h"

namespace buildinfo {

// "vcs.revision" and "vcs.modified" of the checkout the executable was built
// from; an empty list when it was not built from a git checkout.
Settings RecordedSettings();

// The compiler's version text, e.g. "gcc 12.2.0" or "clang 14.0.6".
std::string_view ToolchainVersion();

// The target in the manifest's vocabulary: "linux", "darwin", "windows" and
// "amd64", "arm64" (other architectures by their own name).
std::string_view BuildOs();
std::string_view BuildArch();

}  // namespace buildinfo

#endif  // VESCORA_PKG_BUILDINFO_BUILDINFO_INTERNAL_H_
