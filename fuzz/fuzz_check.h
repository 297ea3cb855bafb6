// Invariant checks inside fuzz targets. A broken invariant prints what broke
// and aborts, so libFuzzer keeps the input as a crash like any sanitizer report.
#ifndef VESCORA_FUZZ_FUZZ_CHECK_H_
#define VESCORA_FUZZ_FUZZ_CHECK_H_

#include <cstdio>
#include <cstdlib>
#include <string_view>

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

}  // namespace fuzzcheck

// FUZZ_CHECK(condition, detail): `detail` is any text that helps read the failure.
#define FUZZ_CHECK(cond, detail) \
  ((cond) ? (void)0 : ::fuzzcheck::Fail(#cond, (detail), __FILE__, __LINE__))

#endif  // VESCORA_FUZZ_FUZZ_CHECK_H_
