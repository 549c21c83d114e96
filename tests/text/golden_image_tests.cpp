// The golden comparison itself: altered copies of real goldens must fail
// (a picture moved by one pixel, a region changed by 10/255), the golden
// itself must pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "golden_image.h"
#include "platform/files.h"
#include "platform/image_codec.h"
#include "platform/scratch_dir.h"

namespace torvex {
namespace {

ImageBgra MovedRightByOnePixel(const ImageBgra& image) {
  ImageBgra moved = image;
  for (int y = 0; y < image.height; ++y) {
    for (int x = image.width - 1; x > 0; --x) {
      std::copy_n(&image.pixels[y * image.stride + (x - 1) * 4], 4, &moved.pixels[y * moved.stride + x * 4]);
    }
  }
  return moved;
}

// Every channel of a block of the middle 10 steps darker (or lighter where
// it is already dark).
ImageBgra RegionChangedByTenSteps(const ImageBgra& image) {
  ImageBgra changed = image;
  const int w = std::max(1, image.width / 4), h = std::max(1, image.height / 4);
  for (int y = image.height / 2 - h / 2; y < image.height / 2 + h / 2; ++y) {
    for (int x = image.width / 2 - w / 2; x < image.width / 2 + w / 2; ++x) {
      for (int c = 0; c < 3; ++c) {
        std::uint8_t& v = changed.pixels[y * changed.stride + x * 4 + c];
        v = static_cast<std::uint8_t>(v >= 10 ? v - 10 : v + 10);
      }
    }
  }
  return changed;
}

TEST(GoldenImage, OnePixelMoveAndATenStepRegionFail) {
  if (std::getenv("TORVEX_UPDATE_GOLDEN") != nullptr) GTEST_SKIP() << "goldens are being rewritten";
  EnsureImageCodecs();
  testing::ScratchDir scratch;
  const std::string diffs = scratch.path() + "/diff";
  for (const char* name : {"typed_line", "scenario_line", "sample_nvl_page", "sample_vertical_page"}) {
    ImageBgra golden;
    ASSERT_EQ(DecodeImageFile(std::string(TORVEX_TEXT_GOLDEN_DIR) + "/" + name + ".png", &golden),
              ImageCodecStatus::kOk)
        << name;
    EXPECT_TRUE(MatchesGoldenIn(golden, TORVEX_TEXT_GOLDEN_DIR, diffs, name)) << name;
    EXPECT_FALSE(MatchesGoldenIn(MovedRightByOnePixel(golden), TORVEX_TEXT_GOLDEN_DIR, diffs, name)) << name;
    EXPECT_FALSE(MatchesGoldenIn(RegionChangedByTenSteps(golden), TORVEX_TEXT_GOLDEN_DIR, diffs, name)) << name;
    EXPECT_TRUE(FileExists(diffs + "/" + name + "_diff.png")) << "a failure leaves its diff image";
  }
}

}  // namespace
}  // namespace torvex
