// The golden comparison itself: altered copies of real goldens must fail
// (a picture moved by one pixel, a region changed by 10/255), the golden
// itself must pass.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "golden_image.h"
#include "platform/files.h"
#include "platform/image_codec.h"
#include "platform/scratch_dir.h"

namespace torvex {
namespace {

TEST(GoldenImage, OnePixelMoveAndATenStepRegionFail) {
  if (std::getenv("TORVEX_UPDATE_GOLDEN") != nullptr) GTEST_SKIP() << "goldens are being rewritten";
  EnsureImageCodecs();
  testing::ScratchDir scratch;
  const std::string diffs = scratch.path() + "/diff";
  for (const char* name : {"typed_line", "scenario_line", "sample_nvl_page", "sample_vertical_page", "glyph_text"}) {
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
