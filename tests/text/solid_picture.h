// A solid picture written as a PNG file under a game folder, for the tests
// that give the message window its buttons.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/image_codec.h"

namespace torvex::testing {

// Writes a solid PNG of w x h in 0xAARRGGBB under the game folder; answers
// its game path.
inline std::string WritePicture(const std::filesystem::path& dir, const std::string& name, int w, int h,
                                std::uint32_t argb) {
  ImageBgra image;
  image.width = w;
  image.height = h;
  image.stride = w * 4;
  image.pixels.resize(static_cast<std::size_t>(w) * h * 4);
  for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
    image.pixels[i] = static_cast<std::uint8_t>(argb);
    image.pixels[i + 1] = static_cast<std::uint8_t>(argb >> 8);
    image.pixels[i + 2] = static_cast<std::uint8_t>(argb >> 16);
    image.pixels[i + 3] = static_cast<std::uint8_t>(argb >> 24);
  }
  std::vector<std::uint8_t> png;
  const std::filesystem::path path = dir / (name + ".png");
  std::filesystem::create_directories(path.parent_path());
  EXPECT_TRUE(EncodePng(image, &png) && WriteWholeFile(path.string(), png.data(), png.size()));
  return name + ".png";
}

}  // namespace torvex::testing
