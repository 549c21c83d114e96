// Text textures: the outline is at most 4 pixels wide, alignment in the box,
// a text too wide for its box cut after a whole character with "…".
#include <gtest/gtest.h>

#include "golden_image.h"
#include "ink_columns.h"
#include "platform/image_codec.h"
#include "platform/pump.h"
#include "runtime/text/text_textures.h"

namespace torvex {
namespace {

class TextTextureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    if (!InitPump(nullptr, nullptr, &error)) GTEST_SKIP() << error;
  }
};

TEST_F(TextTextureTest, OutlineWidthSixIsDrawnAsFour) {
  TextTextureSpec spec;
  spec.text = u"ABC";
  spec.colour = 0x00FFFFFF;
  spec.width = 200;
  spec.height = 60;
  spec.emSize = 24;
  spec.align = 1;
  spec.family = "IPAGothic";
  std::vector<std::uint8_t> plain, four, six;
  ASSERT_TRUE(RenderTextPixels(spec, &plain));
  spec.outlineColour = 0xFF000000;
  spec.outlineWidth = 4;
  ASSERT_TRUE(RenderTextPixels(spec, &four));
  spec.outlineWidth = 6;
  ASSERT_TRUE(RenderTextPixels(spec, &six));
  EXPECT_EQ(six, four);
  const auto p = InkColumns(plain, 200, 60), o = InkColumns(four, 200, 60);
  EXPECT_EQ(p.first - o.first, 4);
  EXPECT_EQ(o.second - p.second, 4);
  // An outline colour without alpha draws no outline.
  spec.outlineColour = 0x00FF0000;
  ASSERT_TRUE(RenderTextPixels(spec, &six));
  EXPECT_EQ(six, plain);
  spec.text.clear();
  EXPECT_FALSE(RenderTextPixels(spec, &six));
}

// The sim planner's labels with names too long for them: a command's label
// (220 by 32, 22 px bold) and a small button's (160 by 30, 20 px bold). The
// text ends inside the box with "…" after a whole character; no glyph is
// cut by the edge of the picture.
TEST_F(TextTextureTest, LongPlannerLabelsEndWithAMarkInsideTheirBox) {
  struct Label {
    std::u16string text;
    int width, height;
    float size;
  };
  const Label labels[] = {{u"能力その0とても長い名前の予定", 220, 32, 22}, {u"電話をかけてみる長い名前", 160, 30, 20}};
  ImageBgra sheet;
  sheet.width = 220;
  sheet.height = 32 + 30;
  sheet.stride = sheet.width * 4;
  sheet.pixels.assign(static_cast<std::size_t>(sheet.stride) * sheet.height, 0);
  int top = 0;
  for (const Label& l : labels) {
    TextTextureSpec spec;
    spec.text = l.text;
    spec.colour = 0x00FFFFFF;
    spec.width = l.width;
    spec.height = l.height;
    spec.emSize = l.size;
    spec.style = 1;
    spec.family = "IPAGothic";
    std::vector<std::uint8_t> pixels;
    ASSERT_TRUE(RenderTextPixels(spec, &pixels));
    // Ink from the box's left edge (4) to inside its right one (width - 4).
    const auto [first, last] = InkColumns(pixels, l.width, l.height);
    EXPECT_GE(first, 4);
    EXPECT_LT(last, l.width - 4);
    EXPECT_GT(last, l.width * 3 / 4);  // the cut text still fills the box
    // Opaque white text over black, one label under the other.
    for (int y = 0; y < l.height; ++y) {
      for (int x = 0; x < l.width; ++x) {
        const std::uint8_t a = pixels[(static_cast<std::size_t>(y) * l.width + x) * 4 + 3];
        std::uint8_t* p = &sheet.pixels[static_cast<std::size_t>(top + y) * sheet.stride + x * 4];
        p[0] = p[1] = p[2] = a;
        p[3] = 255;
      }
    }
    top += l.height;
  }
  for (std::size_t i = 3; i < sheet.pixels.size(); i += 4) sheet.pixels[i] = 255;
  EnsureImageCodecs();
  EXPECT_TRUE(MatchesGolden(sheet, "long_planner_labels", GoldenTolerance{8, 0.002}));
}

}  // namespace
}  // namespace torvex
