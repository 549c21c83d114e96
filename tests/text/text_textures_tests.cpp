// Text textures: the outline is at most 4 pixels wide, alignment in the box.
#include <gtest/gtest.h>

#include "ink_columns.h"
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

}  // namespace
}  // namespace torvex
