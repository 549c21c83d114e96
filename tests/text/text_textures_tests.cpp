// Text textures: the outline is at most 4 pixels wide, alignment in the box,
// a text too wide for its box cut after a whole character with "…"; tagged
// text (the backlog's lines) wrapped with its own margins and line pitch.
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

// The rows holding any alpha, as bands of consecutive rows: {first, last}.
std::vector<std::pair<int, int>> InkBands(const std::vector<std::uint8_t>& px, int w, int h) {
  std::vector<std::pair<int, int>> bands;
  for (int y = 0; y < h; ++y) {
    bool ink = false;
    for (int x = 0; x < w && !ink; ++x) ink = px[(static_cast<std::size_t>(y) * w + x) * 4 + 3] > 0;
    if (!ink) continue;
    if (!bands.empty() && bands.back().second == y - 1) {
      bands.back().second = y;
    } else {
      bands.push_back({y, y});
    }
  }
  return bands;
}

// A backlog entry too long for one line, as the backlog draws it (a box of
// 200 x 110): the pen starts at x 4 on every line, the lines wrap before
// x 196, the first line's top is 2 and the pitch is the size + 8 (22 at
// 14 pixels; 24 at a size of 0, which draws 16-pixel text); ruby lowers its
// line by half the size + 1; a line that would pass the bottom is left out.
TEST_F(TextTextureTest, AWrappedTaggedTextKeepsItsMarginsAndItsLinePitch) {
  struct Case {
    const char* what;
    std::u16string text;
    float size;
    int pitch, first_top;
    std::size_t lines;
  };
  const std::u16string line = u"ああああああああああああああああああああ";  // 20 characters
  const Case cases[] = {
      {"size 14", line + line, 14, 22, 2, 4},
      {"size 0", line + line, 0, 24, 2, 4},
      {"ruby on the first line", u"<ruby=るび>あ</ruby>" + line, 14, 22, 2 + 8, 2},
      {"cut at the bottom", line + line + line + line, 14, 22, 2, 5},
  };
  for (const Case& c : cases) {
    TextTextureSpec spec;
    spec.text = c.text;
    spec.colour = 0x00FFFFFF;
    spec.width = 200;
    spec.height = 110;
    spec.emSize = c.size;
    spec.family = "IPAGothic";
    std::vector<std::uint8_t> pixels, reference;
    ASSERT_TRUE(RenderTaggedTextPixels(spec, &pixels)) << c.what;
    // One line of the same characters alone: where its ink lies in its cell.
    TextTextureSpec one = spec;
    one.text = u"あ";
    ASSERT_TRUE(RenderTaggedTextPixels(one, &reference)) << c.what;
    const auto cell = InkBands(reference, 200, 110);
    ASSERT_EQ(cell.size(), 1u) << c.what;
    const int ink_below_top = cell[0].first - 2;
    EXPECT_GE(cell[0].second - cell[0].first, (c.size > 0 ? c.size : 16) * 2 / 3) << c.what << ": the glyph's height";

    const auto bands = InkBands(pixels, 200, 110);
    ASSERT_EQ(bands.size(), c.lines) << c.what;
    for (std::size_t i = 0; i < bands.size(); ++i) {
      const int top = c.first_top + c.pitch * static_cast<int>(i);
      EXPECT_EQ(bands[i].second, top - 2 + cell[0].second) << c.what << " line " << i;
      if (i > 0 || c.first_top == 2) {
        EXPECT_EQ(bands[i].first, top + ink_below_top) << c.what << " line " << i;
      } else {
        // The ruby's ink reaches above its base, inside the texture.
        EXPECT_LT(bands[i].first, top + ink_below_top - 3) << c.what;
        EXPECT_GE(bands[i].first, 0) << c.what;
      }
    }
    const auto [first, last] = InkColumns(pixels, 200, 110);
    EXPECT_EQ(first, InkColumns(reference, 200, 110).first) << c.what;
    EXPECT_GE(first, 4) << c.what;
    EXPECT_LT(last, 196) << c.what;
    EXPECT_GT(last, 196 - 2 * (c.size > 0 ? c.size : 16)) << c.what << ": a wrapped line fills its width";
  }
}

}  // namespace
}  // namespace torvex
