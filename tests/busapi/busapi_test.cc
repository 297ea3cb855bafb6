/*
 * Checks the text of the two bus errors and that ErrInstanceReplaced matches ErrUnavailable under
 * platform::errors::Is, but not the reverse.
 */
#include "pkg/busapi/busapi.h"

#include <gtest/gtest.h>

namespace busapi {
namespace {

TEST(BusAPITest, ErrorValues) {
  EXPECT_EQ(ErrUnavailable.Text(), "unavailable");
  EXPECT_EQ(ErrInstanceReplaced.Text(), "instance_replaced: unavailable");
  EXPECT_TRUE(platform::errors::Is(ErrInstanceReplaced, ErrUnavailable));
  EXPECT_FALSE(platform::errors::Is(ErrUnavailable, ErrInstanceReplaced));
}

}  // namespace
}  // namespace busapi
