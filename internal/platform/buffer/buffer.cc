#include "internal/platform/buffer/buffer.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace platform::buffer {
namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

}  // namespace

void Free::operator()(char* p) const { std::free(p); }

Buffer Allocate(std::size_t bytes) {
  if (bytes < kHugePage) return Buffer(static_cast<char*>(std::malloc(bytes == 0 ? 1 : bytes)));
  if (bytes > SIZE_MAX - kHugePage) return nullptr;
  const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
  void* p = std::aligned_alloc(kHugePage, rounded);
  // The advice only speeds up the first touch; a buffer without it still works.
  if (p != nullptr) (void)madvise(p, rounded, MADV_HUGEPAGE);
  return Buffer(static_cast<char*>(p));
}

void TuneHeap() {
  // A JSON document of hostile shape can make the readers build and drop
  // containers of many MiB in turn; returned to the system each time, every
  // one of them costs its page faults again.
  (void)mallopt(M_MMAP_THRESHOLD, 32 << 20);
  (void)mallopt(M_TRIM_THRESHOLD, 1 << 30);
  (void)mallopt(M_TOP_PAD, 64 << 20);
  // A block larger than what the heap has left makes it grow by the pad now,
  // so that the stretch to advise is known.
  const auto start = reinterpret_cast<std::uintptr_t>(sbrk(0));
  void* volatile probe = std::malloc(std::size_t{1} << 20);
  std::free(probe);
  const auto end = reinterpret_cast<std::uintptr_t>(sbrk(0));
  const std::uintptr_t first = (start + kHugePage - 1) / kHugePage * kHugePage;
  if (end > first) (void)madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

}  // namespace platform::buffer
