/*
 * Tests the error value and Result. An empty Error is false with empty text; Wrap keeps the errors
 * it wraps reachable through Is, even in copies; Is goes by identity, not text; and Result holds
 * either a value or a non-empty error.
 */
#include "internal/platform/errors/errors.h"

#include <gtest/gtest.h>

namespace platform::errors {
namespace {

TEST(ErrorTest, NoneIsFalseAndEmpty) {
  Error none;
  EXPECT_FALSE(none);
  EXPECT_EQ(none.Text(), "");
  EXPECT_TRUE(Is(none, Error()));
}

TEST(ErrorTest, WrapKeepsInnerReachableThroughCopies) {
  const Error base = Error::New("invalid_plugin_artifact");
  const Error inner = Error::New("missing_field: id");
  const Error outer =
      Error::Wrap("invalid_plugin_artifact: manifest: missing_field: id", {base, inner});
  const Error copy = outer;
  EXPECT_EQ(copy.Text(), "invalid_plugin_artifact: manifest: missing_field: id");
  EXPECT_TRUE(Is(copy, base));
  EXPECT_TRUE(Is(copy, inner));
  EXPECT_FALSE(Is(copy, Error::New("invalid_plugin_artifact")));  // same text, other value
  // Is only looks down the wrap chain: a wrapped error does not match its wrapper.
  EXPECT_FALSE(Is(base, outer));
}

TEST(ErrorTest, WrapfFormsText) {
  const Error inner = Error::New("EOF");
  const Error e = Wrapf("invalid_json: ", inner);
  EXPECT_EQ(e.Text(), "invalid_json: EOF");
  // Wrapping a wrapper still reaches the innermost error, two levels down.
  EXPECT_TRUE(Is(Wrapf("export a: ", e), inner));
}

TEST(ResultTest, HoldsValueOrError) {
  Result<int> good(7);
  ASSERT_TRUE(good.ok());
  EXPECT_EQ(good.value(), 7);
  EXPECT_FALSE(good.error());
  Result<int> bad(Error::New("x"));
  EXPECT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().Text(), "x");
}

// An empty error would turn `if (!r.ok()) return r.error();` into success.
TEST(ResultDeathTest, RefusesEmptyError) {
  EXPECT_DEATH({ Result<int> none{Error()}; }, "");
}

}  // namespace
}  // namespace platform::errors
