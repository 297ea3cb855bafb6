#include "internal/platform/buffer/buffer.h"

#include <malloc.h>
#include <sanitizer/asan_interface.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace platform::buffer {
namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
// Past the last byte of a mapped buffer, poisoned in the sanitizer build so
// that a write beyond the end is caught as on the heap; untouched otherwise.
constexpr std::size_t kGuardBytes = 4096;

std::uintptr_t RoundUp(std::uintptr_t n, std::size_t unit) { return (n + unit - 1) / unit * unit; }

}  // namespace

void Free::operator()(char* p) const {
  if (mapped_bytes == 0) {
    std::free(p);
    return;
  }
  // The next mapping at this address must not inherit the guard's poison.
  ASAN_UNPOISON_MEMORY_REGION(p + bytes, kGuardBytes);
  (void)munmap(p, mapped_bytes);
}

Buffer Allocate(std::size_t bytes) {
  if (bytes < kHugePage) return Buffer(static_cast<char*>(std::malloc(bytes == 0 ? 1 : bytes)));
  if (bytes > SIZE_MAX - kGuardBytes - 2 * kHugePage) return nullptr;
  // One huge page more than kept leaves room to start on a huge-page
  // boundary; the stretches before and after are given back at once.
  const std::size_t kept = RoundUp(bytes + kGuardBytes, kHugePage);
  const std::size_t mapped = kept + kHugePage;
  void* m = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (m == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(m);
  const std::uintptr_t first = RoundUp(start, kHugePage);
  const std::uintptr_t end = first + kept;
  if (first > start) (void)munmap(m, first - start);
  if (start + mapped > end) (void)munmap(reinterpret_cast<void*>(end), start + mapped - end);
  char* p = reinterpret_cast<char*>(first);
  // The advice only speeds up the first touch; a buffer without it still works.
  (void)madvise(p, kept, MADV_HUGEPAGE);
  ASAN_POISON_MEMORY_REGION(p + bytes, kGuardBytes);
  return Buffer(p, Free{.mapped_bytes = kept, .bytes = bytes});
}

void TuneHeap() {
  // Without the heap's end there is no stretch to advise, and no reason to
  // change how the allocator uses the heap.
  void* const before = sbrk(0);
  if (before == reinterpret_cast<void*>(-1)) return;
  // A JSON document of hostile shape can make the readers build and drop
  // containers of many MiB in turn; returned to the system each time, every
  // one of them costs its page faults again.
  (void)mallopt(M_MMAP_THRESHOLD, 32 << 20);
  (void)mallopt(M_TRIM_THRESHOLD, 1 << 30);
  (void)mallopt(M_TOP_PAD, 64 << 20);
  // A block larger than what the heap has left makes it grow by the pad now,
  // so that the stretch to advise is known.
  void* volatile probe = std::malloc(std::size_t{1} << 20);
  std::free(probe);
  void* const after = sbrk(0);
  if (after == reinterpret_cast<void*>(-1)) return;
  const auto start = reinterpret_cast<std::uintptr_t>(before);
  const auto end = reinterpret_cast<std::uintptr_t>(after);
  const std::uintptr_t first = RoundUp(start, kHugePage);
  if (end > first) (void)madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

}  // namespace platform::buffer
