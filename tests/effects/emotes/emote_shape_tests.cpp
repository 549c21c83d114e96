#include "runtime/effects/emotes/emote_shapes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/image_codec.h"
#include "runtime/effects/emotes/emote_presets.h"

namespace torvex::emote {
namespace {

using Pixels = std::vector<std::uint8_t>;

std::uint8_t AlphaAt(const Pixels& pixels, int side, float design_x, float design_y) {
  const int x = static_cast<int>(design_x * side / 100.0f);
  const int y = static_cast<int>(design_y * side / 100.0f);
  return pixels[(static_cast<std::size_t>(y) * side + x) * 4 + 3];
}

Pixels Shape(std::string_view name, std::uint32_t edge = 0, bool no_edge = false, int side = 200) {
  Pixels pixels;
  EXPECT_TRUE(RasterizePresetShape(name, 0, edge, no_edge, side, &pixels)) << name;
  return pixels;
}

bool HasInk(const Pixels& pixels) {
  for (std::size_t i = 3; i < pixels.size(); i += 4) {
    if (pixels[i] != 0) return true;
  }
  return false;
}

TEST(EmoteShapes, EveryPresetDrawsAtTheSmallestAndLargestSide) {
  // Pictures to look at land beside the test program, wherever it was started from.
  const std::filesystem::path folder = std::filesystem::path(GetExeDirectory()) / "emote_shapes";
  std::filesystem::create_directories(folder);
  for (const std::string& name : PresetNames()) {
    for (const auto& [asked, side] : {std::pair{8, 16}, std::pair{2000, 1024}}) {
      Pixels pixels;
      ASSERT_TRUE(RasterizePresetShape(name, 0, 0, false, asked, &pixels)) << name;
      ASSERT_EQ(pixels.size(), static_cast<std::size_t>(side) * side * 4) << name;
      EXPECT_TRUE(HasInk(pixels)) << name << " at " << side;
    }
    Pixels review;
    ASSERT_TRUE(RasterizePresetShape(name, 0, 0, false, 256, &review));
    ImageBgra image{256, 256, 256 * 4, review};
    std::vector<std::uint8_t> png;
    ASSERT_TRUE(EncodePng(image, &png)) << name;
    std::ofstream(folder / (name + ".png"), std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  }
}

TEST(EmoteShapes, UnknownNamesDrawNothing) {
  Pixels pixels{1, 2, 3};
  EXPECT_FALSE(RasterizePresetShape("nose", 0, 0, false, 64, &pixels));
  EXPECT_TRUE(pixels.empty());
  EXPECT_TRUE(RasterizePresetShape(" Kira ", 0, 0, false, 64, &pixels));
}

TEST(EmoteShapes, OutlinesFollowThePresetRowAndTheNoEdgeSwitch) {
  // No outline in the row: the default is the same picture as no-edge.
  for (const char* name : {"gloom", "anger", "moya", "blush"}) {
    EXPECT_EQ(Shape(name), Shape(name, 0, true)) << name;
  }
  // The heart keeps its row's outline when no edge colour is given.
  EXPECT_NE(Shape("heart"), Shape("heart", 0, true));
  // Blush is drawn in role 3 only: an edge colour adds nothing.
  EXPECT_EQ(Shape("blush", 0xFF00FF00u), Shape("blush", 0, true));
  // The outline widens the picture: a point just outside the dots is inked.
  const Pixels dots = Shape("dots");
  const Pixels bare = Shape("dots", 0, true);
  EXPECT_GT(AlphaAt(dots, 200, 50, 56 - 6.8f - 1.5f), 200);
  EXPECT_EQ(AlphaAt(bare, 200, 50, 56 - 6.8f - 1.5f), 0);
  // The note's highlights (role 2) are white over the body, never outlined.
  const Pixels note = Shape("note");
  const std::size_t at = (static_cast<std::size_t>(71 * 2) * 200 + 31 * 2) * 4;
  EXPECT_GT(note[at + 0], 0xD0);
  EXPECT_GT(note[at + 1], 0xD0);
}

TEST(EmoteShapes, DizzyIsASpiralOfEightArcs) {
  const Pixels dizzy = Shape("dizzy", 0, true, 400);
  // The eighth arc (radius 28.5 around 46.5, 50, lower half) is drawn.
  EXPECT_GT(AlphaAt(dizzy, 400, 46.5f, 78.5f), 200);
  // The first arc (radius 4 around the centre, upper half).
  EXPECT_GT(AlphaAt(dizzy, 400, 50, 46), 200);
  // A ninth arc would reach radius 32 above the centre.
  EXPECT_EQ(AlphaAt(dizzy, 400, 50, 18), 0);
  EXPECT_EQ(AlphaAt(dizzy, 400, 50, 50 - 25 - 3.5f), 0);
  EXPECT_GT(AlphaAt(dizzy, 400, 50, 50 - 25), 200);  // the seventh arc, radius 25
}

TEST(EmoteShapes, SymmetricShapesStaySymmetric) {
  const int side = 200;
  for (const char* name : {"dots", "anger", "notice", "surprise"}) {
    const Pixels pixels = Shape(name, 0, true, side);
    int mismatches = 0;
    for (int y = 0; y < side; ++y) {
      for (int x = 0; x < side; ++x) {
        const int a = pixels[(static_cast<std::size_t>(y) * side + x) * 4 + 3];
        const int b = pixels[(static_cast<std::size_t>(y) * side + (side - 1 - x)) * 4 + 3];
        if (std::abs(a - b) > 8) ++mismatches;
      }
    }
    // The "!" highlight stroke sits on the left only.
    EXPECT_LE(mismatches, std::string_view(name) == "surprise" ? 400 : 0) << name;
  }
}

}  // namespace
}  // namespace torvex::emote
