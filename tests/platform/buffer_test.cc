#include "internal/platform/buffer/buffer.h"

#include <gtest/gtest.h>

#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#define VESCORA_TEST_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VESCORA_TEST_ADDRESS_SANITIZER 1
#endif
#endif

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

#ifdef VESCORA_TEST_ADDRESS_SANITIZER
// A large buffer is a mapping of its own, not a sanitizer heap block: the
// byte after its end must still be caught, whether or not it falls on a
// granule boundary.
TEST(BufferDeathTest, ByteAfterTheEndIsCaught) {
  constexpr std::size_t kHuge = std::size_t{2} << 20;
  for (std::size_t bytes : {kHuge, 3 * kHuge + 12345}) {
    SCOPED_TRACE(bytes);
    EXPECT_DEATH(
        {
          Buffer b = Allocate(bytes);
          reinterpret_cast<volatile char*>(b.get())[bytes] = 1;
        },
        "AddressSanitizer");
  }
}
#endif

}  // namespace
}  // namespace platform::buffer
