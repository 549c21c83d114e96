/*
 * Wraps two glibc allocator calls, mallopt and malloc_trim; with other C libraries both functions
 * do nothing.
 */
#include "platform/heap.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace torvex {

void TuneHeapForLargeBlocks() {
#if defined(__GLIBC__)
  mallopt(M_MMAP_THRESHOLD, static_cast<int>(kHeapOwnPagesFrom));
#endif
}

void ReleaseFreeHeapPages() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace torvex
