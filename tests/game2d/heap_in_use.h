// The heap's bytes in use, for tests that bound what a reader keeps of a
// text: counted with glibc's allocator only (not under the sanitizers,
// which bring their own).
#pragma once

#include <cstddef>

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#include <malloc.h>
#define TORVEX_HEAP_COUNTED 1
#endif

namespace torvex::testing {

#ifdef TORVEX_HEAP_COUNTED
inline std::size_t HeapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}
#endif

}  // namespace torvex::testing
