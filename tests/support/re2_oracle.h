// RE2 itself, asked only for its parser's verdict on a pattern: the checker's
// own validator must agree with it. Header-only so that just the targets that
// link RE2 (the validator's tests and fuzz target) pull it in.
#ifndef VESCORA_TESTS_SUPPORT_RE2_ORACLE_H_
#define VESCORA_TESTS_SUPPORT_RE2_ORACLE_H_

#include <re2/re2.h>

#include <string>
#include <string_view>

namespace testsupport {

// RE2's parser text for `pattern`, or "" when its syntax is valid. The program
// budget is too small for any program, so RE2 stops right after parsing: a
// refusal as too large then means the syntax was accepted.
inline std::string RE2SyntaxError(std::string_view pattern) {
  RE2::Options options;
  options.set_log_errors(false);
  options.set_max_mem(1);
  const RE2 re(re2::StringPiece(pattern.data(), pattern.size()), options);
  if (re.ok() || re.error_code() == RE2::ErrorPatternTooLarge) return "";
  return re.error();
}

}  // namespace testsupport

#endif  // VESCORA_TESTS_SUPPORT_RE2_ORACLE_H_
