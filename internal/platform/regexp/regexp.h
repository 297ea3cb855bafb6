// Whether a text is a regular expression in RE2's default syntax (Perl
// extensions, UTF-8), judged the way RE2's parser judges it and with its error
// texts, and how large it would be once its repetitions were expanded.
//
// Not a matcher: nothing is compiled and no program is built, so a pattern
// costs time and memory linear in its length however it nests or repeats.
// Building a matcher is what makes hostile patterns expensive, and the checker
// only needs the verdict.
#ifndef VESCORA_INTERNAL_PLATFORM_REGEXP_REGEXP_H_
#define VESCORA_INTERNAL_PLATFORM_REGEXP_REGEXP_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "internal/platform/errors/errors.h"

namespace platform::regexp {

// The largest expanded size accepted: a literal, a class, ".", an anchor or an
// empty match counts 1; a sequence or an alternation the sum of its parts;
// x*, x+ and x? size(x) + 1; x{n} and x{n,m} size(x) * max(n, m, 1); x{n,}
// size(x) * (n + 1). It stands where RE2 would refuse to build a program.
inline constexpr std::int64_t kMaxExpandedSize = 100000;

// The fault text for a pattern past kMaxExpandedSize, as RE2 words it.
inline constexpr std::string_view kTooLarge = "pattern too large - compile failed";

struct Analysis {
  // RE2's parser text for the first syntax fault; empty when the syntax is valid.
  std::string error;
  // The expanded size, counted up to kMaxExpandedSize + 1 and no further;
  // meaningful only when `error` is empty.
  std::int64_t expanded_size = 0;
};

// Reads `pattern` once, left to right.
Analysis Analyze(std::string_view pattern);

// The syntax fault, else kTooLarge past kMaxExpandedSize, else no fault.
Error Check(std::string_view pattern);

}  // namespace platform::regexp

#endif  // VESCORA_INTERNAL_PLATFORM_REGEXP_REGEXP_H_
