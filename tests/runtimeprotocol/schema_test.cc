#include "pkg/runtimeprotocol/schema.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace runtimeprotocol {
namespace {

std::string Number(char first, std::size_t bytes) {
  return std::string(1, first) + "." + std::string(bytes - 2, '1');
}

TEST(BoundedRatTest, LengthAndExponentLimits) {
  const struct {
    std::string literal;
    bool ok;
  } cases[] = {
      {"0", true},
      {"-12.5e-3", true},
      {"1e1024", true},
      {"1E-1024", true},
      {"1e+0001024", true},
      {"1e1025", false},
      {"1e-1025", false},
      {"1e99999999999999999999", false},
      {"1e", false},
      {"1e+", false},
      {"1e5e5", false},
      {"x", false},
      {Number('1', 256), true},
      {Number('1', 257), false},
      {Number('1', 250) + "e-1024", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.literal);
    EXPECT_EQ(boundedRat(c.literal).has_value(), c.ok);
  }
  EXPECT_EQ(boundedRat("0.1"), boundedRat("1e-1"));
}

// The syntax pass stops deeper trees before they are decoded, so the semantic
// pass's own depth limit shows only on a tree built directly.
TEST(SchemaCheckTest, DepthLimitOnBuiltTree) {
  for (const int leaf_depth : {MaxSchemaDepth, MaxSchemaDepth + 1}) {
    SCOPED_TRACE(leaf_depth);
    auto root = std::make_unique<Schema>();
    Schema* node = root.get();
    for (int depth = 0; depth < leaf_depth; ++depth) {
      node->Type = "array";
      node->Items = std::make_unique<Schema>();
      node = node->Items.get();
    }
    node->Type = "null";
    EXPECT_EQ(Schema::check(root.get(), 0).Text(),
              leaf_depth > MaxSchemaDepth ? "invalid_schema_depth" : "");
  }
  EXPECT_EQ(Schema::check(nullptr, 0).Text(), "invalid_schema_depth");
}

}  // namespace
}  // namespace runtimeprotocol
