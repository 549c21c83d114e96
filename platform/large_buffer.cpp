/*
 * Small requests come from malloc and larger ones from 2 MiB-aligned memory; both go back through
 * free, so no record of the kind is kept.
 */
#include "platform/large_buffer.h"

#include <sys/mman.h>

#include <cstdlib>

namespace torvex {
namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

}  // namespace

LargeBuffer::~LargeBuffer() { Release(); }

void LargeBuffer::Release() {
  std::free(m_data);
  m_data = nullptr;
  m_size = 0;
}

bool LargeBuffer::Allocate(std::size_t size) {
  Release();
  if (size == 0) return true;
  if (size < kHugePage) {
    m_data = static_cast<std::uint8_t*>(std::malloc(size));
  } else {
    // aligned_alloc is given a whole multiple of the alignment: 3 MiB becomes 4 MiB, while m_size
    // keeps 3 MiB.
    const std::size_t rounded = (size + kHugePage - 1) / kHugePage * kHugePage;
    m_data = static_cast<std::uint8_t*>(std::aligned_alloc(kHugePage, rounded));
    if (m_data != nullptr) madvise(m_data, rounded, MADV_HUGEPAGE);  // advice only: failure is harmless
  }
  if (m_data == nullptr) return false;
  m_size = size;
  return true;
}

}  // namespace torvex
