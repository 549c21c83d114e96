/*
 * Allocates and sizes the zero-filled buffer that holds a picture. Ensure rounds the request up to
 * an alignment and goes to Create when the stored request differs; Create starts with Release, so
 * a failure leaves the surface empty with its fields at zero.
 */
#include "plugin/theora/core/dib_surface.h"

#include <new>

namespace veltheora {

bool DibSurface::Create(int w, int h, int bpp) {
  Release();
  if (w < 1 || h < 1 || (bpp != 24 && bpp != 32)) return false;
  // Rows are padded to whole 4-byte groups: 5 pixels of 24 bits are 15 bytes, giving a stride of
  // 16.
  const std::int64_t rowBytes = ((static_cast<std::int64_t>(w) * (bpp / 8) + 3) / 4) * 4;
  const std::int64_t total = rowBytes * h;
  // The first limit lets the stride fit an int, the second caps the buffer at 2 GiB.
  if (rowBytes > INT32_MAX || total > (std::int64_t{1} << 31)) return false;
  bitmap_.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(total)]());
  if (!bitmap_) return false;
  stride = static_cast<int>(rowBytes);
  width = w;
  height = h;
  bitsPerPixel = bpp;
  return true;
}

bool DibSurface::Ensure(int w, int h, int bpp, int alignment) {
  const int a = alignment > 0 ? alignment : 1;
  // Rounds up to a multiple of a: 1080 with alignment 16 becomes 1088.
  const int aw = static_cast<int>(((static_cast<std::int64_t>(w) + a - 1) / a) * a);
  const int ah = static_cast<int>(((static_cast<std::int64_t>(h) + a - 1) / a) * a);
  if (HasBitmap() && requestedWidth == w && requestedHeight == h && bitsPerPixel == bpp && alignedWidth == aw &&
      alignedHeight == ah) {
    return true;
  }
  if (!Create(aw, ah, bpp)) return false;
  // Set after Create, whose Release zeroes these fields.
  requestedWidth = w;
  requestedHeight = h;
  alignedWidth = aw;
  alignedHeight = ah;
  return true;
}

void DibSurface::Release() {
  bitmap_.reset();
  stride = width = height = bitsPerPixel = 0;
  requestedWidth = requestedHeight = alignedWidth = alignedHeight = 0;
}

}  // namespace veltheora
