// Horizontal drawing: typed prefixes that keep surrogate pairs whole, and
// lines that carry ruby getting the room their ruby needs above them.
#include <gtest/gtest.h>

#include <algorithm>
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

// The recording canvas gives each UTF-16 unit outside ASCII the em (20)
// as its width: "…" takes 20, a surrogate pair 40.
TEST(FitTextToWidth, CutsAfterAWholeCharacterAndAddsTheMark) {
  RecordingCanvas canvas;
  TextFontSpec font;
  font.family = "Test";
  font.pixelHeight = 20;
  canvas.SetFont(font);
  struct Case {
    std::u16string text;
    double width;
    std::u16string shown;
  };
  const Case cases[] = {
      {u"能力", 40, u"能力"},
      {u"能力その0", 60, u"能力…"},
      {u"能力その0", 59, u"能…"},
      {u"𠮷𠮷𠮷𠮷", 100, u"𠮷𠮷…"},
      {u"𠮷𠮷𠮷𠮷", 99, u"𠮷…"},  // never half a pair
      {u"能力", 20, u"…"},
      {u"能力", 19, u""},
  };
  for (const Case& c : cases) EXPECT_EQ(FitTextToWidth(&canvas, c.text, c.width), c.shown) << c.width;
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

// Ruby wider than its base: centred where there is room, else moved right
// past the ruby before it, and never left of the area; the bases stay where
// they are. Each kana of the ruby font is 10 pixels, each base 20.
TEST_F(RubyLineTest, WideRubyNeverOverlapsTheRubyBeforeItNorLeavesTheArea) {
  struct Case {
    const char16_t* text;
    std::vector<double> rubyX;  // of each ruby in order
    std::vector<double> baseX;
  };
  const Case cases[] = {
      // 60, 60 and 50 pixels over 20-pixel bases at 65, 85 and 105.
      {u"<ruby=ああああああ>亜</ruby><ruby=いいいいいい>伊</ruby><ruby=ううううう>宇</ruby>", {65, 125, 185},
       {65, 85, 105}},
      // Room enough after the first: the second is centred again.
      {u"<ruby=なにぬね>名</ruby>ののの<ruby=にに>似</ruby>", {65, 145}, {65, 145}},
      // On the next line the first ruby starts inside the area again.
      {u"<ruby=ああああ>亜</ruby>\n<ruby=いいいい>伊</ruby>", {65, 65}, {65, 65}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.text));
    Draw(c.text, {65, 0, 600, 1000});
    std::vector<double> ruby, bases;
    for (const auto& g : canvas.glyphs) {
      (g.size == 10 ? ruby : bases).push_back(g.x);
    }
    EXPECT_EQ(ruby, c.rubyX);
    for (double b : c.baseX) EXPECT_NE(std::find(bases.begin(), bases.end(), b), bases.end()) << b;
  }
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
