// Horizontal drawing: typed prefixes that keep surrogate pairs whole, and
// lines that carry ruby getting the room their ruby needs above them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text.h"
#include "recording_canvas.h"
#include "runtime/text/text_draw.h"

namespace torvex {
namespace {

TEST(TypewriterPrefix, NeverEndsInsideASurrogatePair) {
  const std::u16string text = Utf8ToWide("a𠮷b");
  EXPECT_EQ(CountVisibleTextChars(text), 4);
  EXPECT_EQ(TruncateTaggedText(text, 1), u"a");
  EXPECT_EQ(TruncateTaggedText(text, 2), Utf8ToWide("a𠮷"));
  EXPECT_EQ(TruncateTaggedText(text, 3), Utf8ToWide("a𠮷"));
  EXPECT_EQ(TruncateTaggedText(text, 4), text);
}

// With the recording canvas a 20-pixel font has 20-pixel lines and an ascent
// of 16; its ruby font (10 pixels, ascent 8) sits 11 pixels above the base
// line's top: 16 - 17 (88 % of the em) - 1 (12 % of the ruby em) - 8 - 1.
class RubyLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    font.family = "Test";
    font.pixelHeight = 20;
    style.font = &font;
    style.defaultColour = 0xFFFFFF;
  }
  TextPen Draw(std::u16string_view text, const TextRect& area) {
    canvas.glyphs.clear();
    TextPen pen;
    DrawTextRunsHorizontal(&canvas, ParseTaggedText(text, 0xFFFFFF), area, style, nullptr, false, &pen, false,
                           nullptr);
    return pen;
  }
  // The y of the first recorded glyph of exactly that text.
  double YOf(std::u16string_view text) const {
    for (const auto& g : canvas.glyphs) {
      if (g.text == text) return g.y;
    }
    ADD_FAILURE() << "not drawn";
    return -1;
  }
  RecordingCanvas canvas;
  TextFontSpec font;
  HorizontalTextStyle style;
};

TEST_F(RubyLineTest, ALineWithRubyGetsTheRubysHeightAboveIt) {
  struct Case {
    const char16_t* text;
    int bottom;
    double lineOne, ruby, base, lineThree;  // y of each; -1: not drawn
  };
  const Case cases[] = {
      // Ruby on the second line: that line and the one after move down by 11;
      // the ruby ends where the first line's cell ends.
      {u"あい\n<ruby=かん>漢</ruby>字\nうえ", 1000, 0, 20, 31, 51},
      // A window of three lines still shows three; the last moves down.
      {u"あい\n<ruby=かん>漢</ruby>字\nうえ", 41, 0, 20, 31, 51},
      // A fourth line would start at the bottom and is not drawn.
      {u"あい\n<ruby=かん>漢</ruby>字\nうえ\nおか", 60, 0, 20, 31, 51},
  };
  for (const Case& c : cases) {
    const TextPen pen = Draw(c.text, {0, 0, 400, c.bottom});
    EXPECT_EQ(YOf(u"あい"), c.lineOne) << c.bottom;
    EXPECT_EQ(YOf(u"かん"), c.ruby) << c.bottom;
    EXPECT_EQ(YOf(u"漢"), c.base) << c.bottom;
    EXPECT_EQ(YOf(u"うえ"), c.lineThree) << c.bottom;
    for (const auto& g : canvas.glyphs) EXPECT_NE(g.text, u"おか");
    EXPECT_EQ(pen.y, c.bottom == 60 ? 60 + 11 : 40 + 11) << c.bottom;
  }
  // Ruby on the first line keeps inside the area: nothing above its top.
  Draw(u"<ruby=かん>漢</ruby>字", {0, 100, 400, 1000});
  EXPECT_EQ(YOf(u"かん"), 100);
  EXPECT_EQ(YOf(u"漢"), 111);
  // Without ruby nothing moves.
  Draw(u"あい\nうえ", {0, 0, 400, 1000});
  EXPECT_EQ(YOf(u"うえ"), 20);
  // Measuring gives the pen that drawing gives.
  TextPen measured;
  DrawTextRunsHorizontal(&canvas, ParseTaggedText(u"あい\n<ruby=かん>漢</ruby>字", 0), {0, 0, 400, 1000}, style,
                         nullptr, false, &measured, true, nullptr);
  const TextPen drawn = Draw(u"あい\n<ruby=かん>漢</ruby>字", {0, 0, 400, 1000});
  EXPECT_EQ(measured.y, drawn.y);
  EXPECT_EQ(measured.x, drawn.x);
}

TEST_F(RubyLineTest, ATypedPrefixHasTheRoomBeforeItsRubyShows) {
  const auto full = ParseTaggedText(u"あい\nう<ruby=かん>漢</ruby>", 0xFFFFFF);
  const auto prefix = ParseTaggedText(u"あい\nう", 0xFFFFFF);
  DrawTextRunsHorizontal(&canvas, prefix, {0, 0, 400, 1000}, style, &full, true, nullptr, false, nullptr);
  EXPECT_EQ(YOf(u"う"), 31);
}

TEST_F(RubyLineTest, TheStopAtTheBottomIsReported) {
  EXPECT_FALSE(Draw(u"あい\nうえ", {0, 0, 400, 40}).cut);
  EXPECT_TRUE(Draw(u"あい\nうえ\nおか", {0, 0, 400, 40}).cut);
  // A wrap past the bottom is a cut too.
  EXPECT_TRUE(Draw(u"あいうえおか", {0, 0, 40, 40}).cut);
}

}  // namespace
}  // namespace torvex
