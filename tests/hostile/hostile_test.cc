// Hostile archives through Verify: each is refused with its reason, or, where
// the ZIP rules allow it, accepted as the package it really is.
#include <gtest/gtest.h>

#include "internal/platform/sha256/sha256.h"
#include "internal/pluginartifact/bundle.h"
#include "tests/hostile/hostile_cases.h"

namespace {

TEST(HostileArchiveTest, EachCaseGivesItsReason) {
  for (const hostile::Case& c : hostile::Cases()) {
    SCOPED_TRACE(c.name);
    auto bundle = pluginartifact::Verify(c.archive, platform::sha256::HexDigest(c.archive));
    if (c.reason.empty()) {
      EXPECT_TRUE(bundle.ok()) << bundle.error().Text();
      continue;
    }
    ASSERT_FALSE(bundle.ok());
    EXPECT_EQ(bundle.error().Text(), std::string("invalid_plugin_artifact: ").append(c.reason));
  }
}

}  // namespace
