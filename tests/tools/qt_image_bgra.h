// A grabbed Qt picture in the layout the golden-image comparison reads.
#pragma once

#include <QImage>

#include <cstddef>
#include <cstring>

#include "tests/text/golden_image.h"

inline torvex::ImageBgra QtImageToBgra(const QImage& image) {
  const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  torvex::ImageBgra out;
  out.width = argb.width();
  out.height = argb.height();
  out.stride = out.width * 4;
  out.pixels.resize(static_cast<std::size_t>(out.stride) * static_cast<std::size_t>(out.height));
  for (int y = 0; y < out.height; ++y) {
    std::memcpy(&out.pixels[static_cast<std::size_t>(y) * out.stride], argb.constScanLine(y),
                static_cast<std::size_t>(out.stride));
  }
  return out;
}
