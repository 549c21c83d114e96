#include "platform/heap.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <unistd.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace torvex {
namespace {

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)

// Called through a volatile pointer, so the writes before a free stay.
void* (*volatile fill)(void*, int, std::size_t) = std::memset;

std::size_t ResidentBytes() {
  long pages = 0;
  if (std::FILE* file = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(file, "%*s %ld", &pages) != 1) pages = 0;
    std::fclose(file);
  }
  return static_cast<std::size_t>(pages) * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// The allocator would raise its own-pages size to that of a freed large
// block, and a later picture-sized block would stay in the heap after free.
TEST(Heap, LargeBlocksKeepPagesOfTheirOwnAfterALargerOneIsFreed) {
  TuneHeapForLargeBlocks();
  void* volatile larger = std::malloc(8u << 20);
  fill(larger, 1, 4096);
  std::free(larger);
  const std::size_t before = mallinfo2().hblkhd;
  void* volatile block = std::malloc(kHeapOwnPagesFrom + 4096);
  EXPECT_GE(mallinfo2().hblkhd, before + kHeapOwnPagesFrom);
  std::free(block);
}

TEST(Heap, FreePagesInsideTheHeapGoBackToTheSystem) {
  // 64 MB in blocks below the own-pages size; every other one is freed, so
  // the holes stay inside the heap with the kept blocks between them.
  constexpr std::size_t kBlocks = 1024, kSize = 64 * 1024;
  static_assert(kSize < kHeapOwnPagesFrom);
  std::vector<char*> blocks(kBlocks);
  for (char*& b : blocks) {
    b = static_cast<char*>(std::malloc(kSize));
    fill(b, 1, kSize);
  }
  for (std::size_t i = 0; i < kBlocks; i += 2) std::free(blocks[i]);
  const std::size_t before = ResidentBytes();
  ReleaseFreeHeapPages();
  EXPECT_LT(ResidentBytes() + (16u << 20), before);
  for (std::size_t i = 1; i < kBlocks; i += 2) std::free(blocks[i]);
}

#endif

}  // namespace
}  // namespace torvex
