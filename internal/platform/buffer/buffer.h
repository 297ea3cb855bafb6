// Large byte buffers for a whole archive and for inflated entries, allocated
// once at their final size and never filled first. Faulting fresh pages in is
// a large part of checking a big package, so a buffer of a huge page or more
// is mapped on its own, aligned for and advised to use huge pages, which take
// far fewer faults. Being a mapping, it is also never filled or poisoned
// whole by a sanitizer's allocator; only a guard past its end is poisoned.
// Not a general allocator.
#ifndef VESCORA_INTERNAL_PLATFORM_BUFFER_BUFFER_H_
#define VESCORA_INTERNAL_PLATFORM_BUFFER_BUFFER_H_

#include <cstddef>
#include <memory>

namespace platform::buffer {

// Releases what Allocate gave: a mapping when mapped_bytes is not 0, a heap
// block otherwise.
struct Free {
  std::size_t mapped_bytes = 0;
  std::size_t bytes = 0;  // the size asked for: the guard follows it
  void operator()(char* p) const;
};
using Buffer = std::unique_ptr<char[], Free>;

// `bytes` uninitialised bytes, or null when the process cannot have them. A
// request for 0 bytes still gives a buffer.
Buffer Allocate(std::size_t bytes);

// Prepares the allocator of a short-lived process that checks one archive:
// blocks of up to 32 MiB come from the heap, freed memory stays there for
// reuse instead of going back to the system to be faulted in again, and the
// heap is grown once by 64 MiB advised to use huge pages. Call it first thing
// in main; it changes only speed. Where the heap's end cannot be read it
// changes nothing, and where the heap did not grow it advises nothing.
void TuneHeap();

}  // namespace platform::buffer

#endif  // VESCORA_INTERNAL_PLATFORM_BUFFER_BUFFER_H_
