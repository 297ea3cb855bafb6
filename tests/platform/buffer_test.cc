#include "internal/platform/buffer/buffer.h"

#include <gtest/gtest.h>

#include <cstring>

namespace platform::buffer {
namespace {

// Every byte asked for is writable, on both sides of the huge-page size where
// the allocation is rounded up and aligned (the sanitizer build checks bounds).
TEST(BufferTest, EveryByteIsUsable) {
  constexpr std::size_t kHuge = std::size_t{2} << 20;
  for (std::size_t bytes :
       {std::size_t{0}, std::size_t{1}, kHuge - 1, kHuge, kHuge + 1, 3 * kHuge + 12345}) {
    SCOPED_TRACE(bytes);
    Buffer b = Allocate(bytes);
    ASSERT_NE(b, nullptr);
    std::memset(b.get(), 0x5a, bytes);
    if (bytes > 0) {
      EXPECT_EQ(b[bytes - 1], 0x5a);
    }
  }
}

}  // namespace
}  // namespace platform::buffer
