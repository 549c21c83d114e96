/*
 * Loads a picture for hit tests and repacks it as one 32-bit value per pixel without row padding.
 */
#include "runtime/api/host/host_helpers.h"

#include <cstring>
#include <memory>

#include "runtime/render/image/image_loader.h"

namespace torvex {

bool LoadHitTestPixels(const std::string& name, std::vector<std::uint32_t>* pixels, int* width, int* height) {
  // Cleared before loading, so a failure leaves no earlier picture behind.
  pixels->clear();
  *width = 0;
  *height = 0;
  // The loader resolves script names, absolute and pack paths.
  std::string resolved;
  std::unique_ptr<ImageBgra> image;
  unsigned w = 0, h = 0;
  if (!LoadImage(name, &resolved, &image, &w, &h) || image == nullptr) return false;
  const int iw = image->width, ih = image->height, pitch = image->stride;
  // The row copies below rely on these bounds.
  if (iw < 1 || ih < 1 || pitch < iw * 4 ||
      image->pixels.size() < static_cast<std::size_t>(ih) * static_cast<std::size_t>(pitch)) {
    return false;
  }
  pixels->resize(static_cast<std::size_t>(iw) * static_cast<std::size_t>(ih));
  for (int y = 0; y < ih; ++y) {
    // Copies row by row because the pitch may be wider: 3 pixels at a pitch of 16 copy 12 bytes
    // and skip 4.
    std::memcpy(pixels->data() + static_cast<std::size_t>(y) * iw,
                image->pixels.data() + static_cast<std::size_t>(y) * pitch, static_cast<std::size_t>(iw) * 4);
  }
  *width = iw;
  *height = ih;
  return true;
}

}  // namespace torvex
