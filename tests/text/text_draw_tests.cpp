// Horizontal drawing: characters outside the BMP as one glyph each, and
// lines that carry ruby getting the room their ruby needs above them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/pump.h"
#include "platform/text.h"
#include "platform/text_canvas.h"
#include "recording_canvas.h"
#include "runtime/text/line_break.h"
#include "runtime/text/text_draw.h"

namespace torvex {
namespace {

class SurrogatePairTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    if (!InitPump(nullptr, nullptr, &error)) GTEST_SKIP() << error;
    canvas = TextCanvas::Create(400, 400);
    ASSERT_NE(canvas, nullptr);
    font.family = "MS Gothic";
    font.pixelHeight = 28;
    canvas->SetFont(font);
    style.font = &font;
  }
  TextPen Layout(std::u16string_view text, int width, bool breakTable) {
    TextPen pen;
    DrawTextRunsHorizontal(canvas.get(), ParseTaggedText(text, 0), {0, 0, width, 1000}, style, nullptr, breakTable,
                           &pen, false, nullptr);
    return pen;
  }
  std::unique_ptr<TextCanvas> canvas;
  TextFontSpec font;
  HorizontalTextStyle style;
};

TEST_F(SurrogatePairTest, OneCodePointIsOneGlyphInMeasureAndLayout) {
  // A kanji of plane 2, mathematical letters and an emoji, among BMP text.
  for (const char* utf8 : {"𠮷野家", "𝐀𝐁𝐂x", "a😀b", "𠮷"}) {
    const std::u16string text = Utf8ToWide(utf8);
    int expected = 0;
    for (std::size_t i = 0; i < text.size();) {
      std::size_t units = 1;
      const char32_t cp = CodePointAt(text, i, &units);
      const int whole = canvas->MeasureText(std::u16string_view(text).substr(i, units));
      EXPECT_EQ(GlyphWidthCache::Advance(canvas.get(), cp), whole) << utf8;
      if (units == 2) {
        // Each half alone would be a glyph of its own, far wider together.
        const int halves = canvas->MeasureText(text.substr(i, 1)) + canvas->MeasureText(text.substr(i + 1, 1));
        EXPECT_LT(whole, halves) << utf8;
      }
      expected += whole;
      i += units;
    }
    for (bool table : {false, true}) {
      const TextPen pen = Layout(text, 1000, table);
      EXPECT_EQ(pen.y, 0) << utf8;
      EXPECT_EQ(pen.x, expected) << utf8 << " table " << table;
    }
  }
  // Seven plane-2 kanji in a box three wide: lines of 3, 3 and 1, with and
  // without the break table.
  const std::u16string seven = Utf8ToWide("𠮷𠮷𠮷𠮷𠮷𠮷𠮷");
  const int advance = canvas->MeasureText(Utf8ToWide("𠮷"));
  for (bool table : {false, true}) {
    const TextPen pen = Layout(seven, advance * 3, table);
    EXPECT_EQ(pen.y, 2 * pen.lineHeight) << table;
    EXPECT_EQ(pen.x, advance) << table;
  }
  // The break table has one item per code point.
  EXPECT_EQ(ComputeLineBreakFlags(canvas.get(), ParseTaggedText(seven, 0), font, &font, nullptr, advance * 3),
            (std::vector<std::uint8_t>{0, 0, 0, 1, 0, 0, 1}));
}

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
