// Uninitialised byte buffers for large, short-lived scratch data (decoded
// image planes). Big ones are aligned to 2 MiB and offered to the kernel
// for transparent huge pages: their first touch then costs a few faults
// instead of one per 4 KiB page, which dominates a fresh 64 MiB buffer.
#pragma once

#include <cstddef>
#include <cstdint>

namespace torvex {

class LargeBuffer final {
 public:
  LargeBuffer() = default;
  ~LargeBuffer();
  LargeBuffer(const LargeBuffer&) = delete;
  LargeBuffer& operator=(const LargeBuffer&) = delete;

  /// Replaces the contents by `size` uninitialised bytes; false (and empty)
  /// when there is no memory.
  bool Allocate(std::size_t size);
  std::uint8_t* Data() const { return m_data; }
  std::size_t Size() const { return m_size; }

 private:
  void Release();
  std::uint8_t* m_data = nullptr;
  std::size_t m_size = 0;
};

}  // namespace torvex
