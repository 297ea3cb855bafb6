/*
 * Table-driven check of Clean on purely lexical inputs: each row's input is cleaned once and must
 * equal its expected text, and SCOPED_TRACE names the failing input.
 */
#include "internal/platform/path/path.h"

#include <gtest/gtest.h>

#include <string>

namespace platform::path {
namespace {

TEST(CleanTest, Lexical) {
  struct Case {
    std::string in, want;
  };
  // Worked row: in "abc/def/../../../ghi/jkl/../../../mno" two ".." cancel abc and def, the third
  // has nothing to cancel and stays, the next two cancel ghi and jkl, and the last stays, giving
  // "../../mno"; under a leading "/" the rows instead expect ".." to be dropped.
  const Case cases[] = {
      // Already clean.
      {"abc", "abc"},
      {"a/b/c", "a/b/c"},
      {".", "."},
      {"..", ".."},
      {"../../abc", "../../abc"},
      {"/", "/"},
      {"/abc", "/abc"},
      // Empty, trailing and doubled slashes.
      {"", "."},
      {"abc/", "abc"},
      {"./", "."},
      {"../", ".."},
      {"/abc/", "/abc"},
      {"abc//def//ghi", "abc/def/ghi"},
      {"///abc//", "/abc"},
      // "." segments.
      {"abc/./def", "abc/def"},
      {"/./abc", "/abc"},
      {"abc/.", "abc"},
      // ".." segments.
      {"abc/def/ghi/../jkl", "abc/def/jkl"},
      {"abc/def/../ghi/../jkl", "abc/jkl"},
      {"abc/def/../..", "."},
      {"abc/def/../../..", ".."},
      {"/abc/def/../../..", "/"},
      {"/..", "/"},
      {"abc/def/../../../ghi/jkl/../../../mno", "../../mno"},
      {"abc/./../def", "def"},
      {"abc/../../././../def", "../../def"},
      {"../a/..", ".."},
      {"..a/../b", "b"},  // "..a" is an ordinary segment
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(Clean(c.in), c.want);
  }
}

}  // namespace
}  // namespace platform::path
