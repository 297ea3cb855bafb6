// The pattern validator against RE2 itself: the same verdict and the same text
// for every pattern, as long as the pattern is small enough for RE2 to be asked
// (RE2 expands repetitions before it finds a program too large, so a pattern
// past the size limit would cost it gigabytes; there only RE2's parser, through
// RE2::Set, is asked whether the syntax is valid).
#include <re2/set.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "internal/platform/regexp/regexp.h"
#include "tests/support/re2_oracle.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view pattern(reinterpret_cast<const char*>(data), size);
  const platform::regexp::Analysis ours = platform::regexp::Analyze(pattern);
  const platform::Error checked = platform::regexp::Check(pattern);
  if (!ours.error.empty()) {
    FUZZ_CHECK(checked.Text() == ours.error, checked.Text());
  } else {
    FUZZ_CHECK(
        ours.expanded_size >= 1 && ours.expanded_size <= platform::regexp::kMaxExpandedSize + 1,
        std::to_string(ours.expanded_size));
    FUZZ_CHECK(!checked == (ours.expanded_size <= platform::regexp::kMaxExpandedSize),
               checked.Text());
  }

  if (ours.error.empty() && ours.expanded_size > platform::regexp::kMaxExpandedSize) {
    RE2::Options options;
    options.set_log_errors(false);
    RE2::Set set(options, RE2::UNANCHORED);
    std::string error;
    FUZZ_CHECK(set.Add(re2::StringPiece(pattern.data(), pattern.size()), &error) == 0, error);
    return 0;
  }
  const std::string theirs = testsupport::RE2SyntaxError(pattern);
  FUZZ_CHECK(ours.error == theirs, "ours: " + ours.error + "\n  RE2:  " + theirs);
  return 0;
}
