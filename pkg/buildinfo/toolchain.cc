#include <string_view>

#include "pkg/buildinfo/buildinfo_internal.h"

namespace buildinfo {
namespace {

// Trailing blanks of __clang_version__ would otherwise reach the -version line.
constexpr std::string_view TrimRight(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

}  // namespace

std::string_view ToolchainVersion() {
#if defined(__clang__)
  static constexpr char kText[] = "clang " __clang_version__;
#elif defined(__GNUC__)
  static constexpr char kText[] = "gcc " __VERSION__;
#else
  static constexpr char kText[] = "unknown";
#endif
  return TrimRight(kText);
}

std::string_view BuildOs() {
#if defined(__linux__)
  return "linux";
#elif defined(__APPLE__)
  return "darwin";
#elif defined(_WIN32)
  return "windows";
#else
  return "unknown";
#endif
}

std::string_view BuildArch() {
#if defined(__x86_64__) || defined(_M_X64)
  return "amd64";
#elif defined(__aarch64__) || defined(_M_ARM64)
  return "arm64";
#else
  // Set by the build from the target processor's own name.
  return VESCORA_TARGET_PROCESSOR;
#endif
}

}  // namespace buildinfo
