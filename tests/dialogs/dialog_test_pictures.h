// A PNG picture of one byte value in every channel, for the dialog tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/image_codec.h"

namespace torvex::testing {

inline std::vector<std::uint8_t> SolidPngBytes(int width, int height, std::uint8_t value = 0x7F) {
  ImageBgra image;
  image.width = width;
  image.height = height;
  image.stride = width * 4;
  image.pixels.assign(static_cast<std::size_t>(image.stride) * height, value);
  std::vector<std::uint8_t> png;
  EXPECT_TRUE(EncodePng(image, &png));
  return png;
}

}  // namespace torvex::testing
