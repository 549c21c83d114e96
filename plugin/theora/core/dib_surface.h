// One decoded picture as a top-down 24- or 32-bit pixel bitmap (B G R [A]
// bytes, rows padded to 4 bytes). Not locked; its owner serialises its use.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace veltheora {

class DibSurface final {
 public:
  /// Replaces the bitmap by a new zero-filled one; false leaves it empty.
  bool Create(int width, int height, int bitsPerPixel);
  /// Keeps the bitmap for the same request, else makes one of the size
  /// rounded up to the alignment.
  bool Ensure(int width, int height, int bitsPerPixel, int alignment);
  void Release();

  bool HasBitmap() const { return bitmap_ != nullptr; }
  std::uint8_t* bits() const { return bitmap_.get(); }
  int stride = 0;
  int width = 0;
  int height = 0;
  int bitsPerPixel = 0;
  int requestedWidth = 0;
  int requestedHeight = 0;
  int alignedWidth = 0;
  int alignedHeight = 0;

 private:
  std::unique_ptr<std::uint8_t[]> bitmap_;
};

/// A list of 64-bit values under its own mutex.
class LockedValueList final {
 public:
  void Append(std::int64_t value) {
    std::lock_guard<std::mutex> lock(mutex_);
    values_.push_back(value);
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    values_.clear();
  }
  std::vector<std::int64_t> TakeAll() {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::move(values_);
  }
  std::size_t Count() {
    std::lock_guard<std::mutex> lock(mutex_);
    return values_.size();
  }

 private:
  std::mutex mutex_;
  std::vector<std::int64_t> values_;
};

}  // namespace veltheora
