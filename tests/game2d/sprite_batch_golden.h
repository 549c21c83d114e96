// A sprite batch's output compared with a small golden of our own (tests).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/render/sprite_batch_2d.h"
#include "text/golden_image.h"

namespace torvex::testing {

// Reads the batch's output back as an opaque frame of `width` x `height`,
// expects it to match the golden `name` in `golden_dir` and, unless goldens
// are being written, the same frame moved right by one pixel not to.
inline void ExpectSpriteBatchMatchesGolden(vk2d::ISpriteBatch2D* batch, int width, int height,
                                           const std::string& golden_dir, const std::string& diff_dir,
                                           const std::string& name) {
  std::vector<std::uint8_t> pixels;
  ASSERT_TRUE(vk2d::ReadSpriteBatchOutputForTest(batch, &pixels));
  ImageBgra frame;
  frame.width = width;
  frame.height = height;
  frame.stride = width * 4;
  frame.pixels = pixels;
  for (std::size_t i = 3; i < frame.pixels.size(); i += 4) frame.pixels[i] = 255;
  EXPECT_TRUE(MatchesGoldenIn(frame, golden_dir, diff_dir, name));
  if (std::getenv("TORVEX_UPDATE_GOLDEN") == nullptr) {
    EXPECT_FALSE(MatchesGoldenIn(MovedRightByOnePixel(frame), golden_dir, diff_dir + "/altered", name));
  }
}

}  // namespace torvex::testing
