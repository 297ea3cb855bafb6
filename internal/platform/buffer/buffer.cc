#include "internal/platform/buffer/buffer.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

namespace platform::buffer {

void Free::operator()(char* p) const { std::free(p); }

Buffer Allocate(std::size_t bytes) {
  constexpr std::size_t kHugePage = std::size_t{2} << 20;
  if (bytes < kHugePage) return Buffer(static_cast<char*>(std::malloc(bytes == 0 ? 1 : bytes)));
  if (bytes > SIZE_MAX - kHugePage) return nullptr;
  const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
  void* p = std::aligned_alloc(kHugePage, rounded);
  // The advice only speeds up the first touch; a buffer without it still works.
  if (p != nullptr) (void)madvise(p, rounded, MADV_HUGEPAGE);
  return Buffer(static_cast<char*>(p));
}

}  // namespace platform::buffer
