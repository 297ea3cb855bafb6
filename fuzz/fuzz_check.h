// Invariant checks inside fuzz targets, and the helpers several targets share.
// A broken invariant prints what broke and aborts, so libFuzzer keeps the
// input as a crash like any sanitizer report.
#ifndef VESCORA_FUZZ_FUZZ_CHECK_H_
#define VESCORA_FUZZ_FUZZ_CHECK_H_

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace fuzzcheck {

[[noreturn]] inline void Fail(const char* what, std::string_view detail, const char* file,
                              int line) {
  std::fprintf(stderr, "%s:%d: invariant broken: %s\n  detail: %.*s\n", file, line, what,
               static_cast<int>(detail.size()), detail.data());
  std::abort();
}

inline bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

// An argument list from fuzz input: one NUL byte ends each argument.
inline std::vector<std::string> SplitArgs(std::string_view b) {
  std::vector<std::string> args;
  while (!b.empty()) {
    const std::size_t end = b.find('\0');
    args.emplace_back(b.substr(0, end));
    if (end == std::string_view::npos) break;
    b.remove_prefix(end + 1);
  }
  return args;
}

}  // namespace fuzzcheck

// FUZZ_CHECK(condition, detail): `detail` is any text that helps read the failure.
#define FUZZ_CHECK(cond, detail) \
  ((cond) ? (void)0 : ::fuzzcheck::Fail(#cond, (detail), __FILE__, __LINE__))

#endif  // VESCORA_FUZZ_FUZZ_CHECK_H_
