// Break tables from fixed widths, typewriter prefixes that break where the
// whole text breaks, and characters outside the BMP as one glyph each.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/pump.h"
#include "platform/text.h"
#include "platform/text_canvas.h"
#include "runtime/text/line_break.h"
#include "runtime/text/text_draw.h"

namespace torvex {
namespace {

std::vector<BreakItem> Items(std::u16string_view text, float width = 10.0f) {
  std::vector<BreakItem> items;
  for (char16_t c : text) items.push_back({c == u'\n' ? 10u : c, c == u'\n' ? 0.0f : width});
  return items;
}

// Indices where a new line starts.
std::vector<int> Breaks(std::u16string_view text, float maxWidth) {
  const auto flags = FindLineBreaks(Items(text), maxWidth);
  std::vector<int> out;
  for (std::size_t i = 0; i < flags.size(); ++i) {
    if (flags[i]) out.push_back(static_cast<int>(i));
  }
  return out;
}

TEST(FindLineBreaks, EnglishWordsBreakAtTheBlank) {
  EXPECT_EQ(Breaks(u"hello world", 80), std::vector<int>{6});
  EXPECT_EQ(Breaks(u"well-known", 70), std::vector<int>{5});
  // No break point in a long word: the overflowing character starts the line.
  EXPECT_EQ(Breaks(u"abcdefgh", 50), std::vector<int>{5});
  EXPECT_EQ(Breaks(u"abc defgh", 0), std::vector<int>{});
}

TEST(FindLineBreaks, LineFeedResetsAndTrailingBlanksHang) {
  EXPECT_EQ(Breaks(u"abcd\nefgh", 40), std::vector<int>{});
  EXPECT_EQ(Breaks(u"abcd    ", 40), std::vector<int>{});
}

TEST(FindLineBreaks, NeverBeforeALineStartMark) {
  // Four wide characters fit; the fifth would start the line but may not.
  const std::u16string marks = u"。、っーぁぃぅぇぉゃゅょァィゥェォッャュョ〉》」』】〜！），．？!),.:;?]";
  for (char16_t mark : marks) {
    std::u16string text = u"あいうえ";
    text.push_back(mark);
    EXPECT_EQ(Breaks(text, 40), std::vector<int>{3}) << WideToUtf8(std::u16string(1, mark));
  }
  EXPECT_EQ(Breaks(u"あいうえお", 40), std::vector<int>{4});
  // Only marks before the overflow: the break falls before the overflowing one.
  EXPECT_EQ(Breaks(u"あ。。。。", 40), std::vector<int>{4});
}

TEST(IsLineStartForbidden, TheShortList) {
  for (char16_t c : std::u16string(u"!),.?]、。〉》」』】！），．？")) EXPECT_TRUE(IsLineStartForbidden(c));
  for (char16_t c : std::u16string(u"っー:;〜あ")) EXPECT_FALSE(IsLineStartForbidden(c));
}

class TextLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    if (!InitPump(nullptr, nullptr, &error)) GTEST_SKIP() << error;
    canvas = TextCanvas::Create(400, 400);
    ASSERT_NE(canvas, nullptr);
    font.family = "MS Gothic";
    font.pixelHeight = 20;
    canvas->SetFont(font);
  }
  // Drawn (not measured), with or without the break table.
  TextPen Layout(std::u16string_view text, int width, bool breakTable) {
    HorizontalTextStyle style;
    style.font = &font;
    TextPen pen;
    DrawTextRunsHorizontal(canvas.get(), ParseTaggedText(text, 0), {0, 0, width, 1000}, style, nullptr, breakTable,
                           &pen, false, nullptr);
    return pen;
  }
  TextPen Measure(const std::vector<TextRun>& runs, const std::vector<TextRun>* full, int width) {
    HorizontalTextStyle style;
    style.font = &font;
    TextPen pen;
    DrawTextRunsHorizontal(canvas.get(), runs, {0, 0, width, 1000}, style, full, true, &pen, true, nullptr);
    return pen;
  }
  std::unique_ptr<TextCanvas> canvas;
  TextFontSpec font;
};

TEST_F(TextLayoutTest, EveryTypewriterPrefixBreaksWhereTheFullTextBreaks) {
  const std::u16string text = u"The quick brown fox jumps over the lazy dog. 吾輩は猫である。名前はまだ無い。";
  const auto full = ParseTaggedText(text, 0);
  const int width = 150;
  const TextPen end = Measure(full, nullptr, width);
  ASSERT_GT(end.y, end.lineHeight);  // several lines
  int last_y = 0;
  bool differs = false;
  for (int n = 1; n <= static_cast<int>(text.size()); ++n) {
    const auto prefix = ParseTaggedText(TruncateTaggedText(text, n), 0);
    const TextPen with_full = Measure(prefix, &full, width);
    // The pen never goes back a line, and the last prefix ends where the text does.
    EXPECT_GE(with_full.y, last_y) << n;
    last_y = with_full.y;
    // Broken by its own table a prefix would often keep a word on the line.
    const TextPen own = Measure(prefix, nullptr, width);
    if (own.y != with_full.y || own.x != with_full.x) differs = true;
  }
  EXPECT_EQ(last_y, end.y);
  EXPECT_TRUE(differs);
  // Each prefix's pen equals the full layout's pen after that many characters:
  // the full text cut by a bottom limit stops at the same lines.
  const auto breaks = ComputeLineBreakFlags(canvas.get(), full, font, &font, nullptr, width);
  int line = 0;
  for (int n = 1; n <= static_cast<int>(text.size()); ++n) {
    if (breaks[n - 1] && n - 1 > 0) ++line;
    const auto prefix = ParseTaggedText(TruncateTaggedText(text, n), 0);
    EXPECT_EQ(Measure(prefix, &full, width).y, line * end.lineHeight) << n;
  }
}

TEST_F(TextLayoutTest, NoBreakTableKeepsAFullStopOnItsLine) {
  const auto runs = ParseTaggedText(u"あいうえ。", 0);
  const int advance = canvas->MeasureText(u"あ");
  HorizontalTextStyle style;
  style.font = &font;
  TextPen pen;
  DrawTextRunsHorizontal(canvas.get(), runs, {0, 0, advance * 4, 1000}, style, nullptr, false, &pen, true, nullptr);
  EXPECT_EQ(pen.y, 0);
  EXPECT_EQ(pen.x, advance * 5);
}

TEST_F(TextLayoutTest, BottomStopsAndSizedRunsKeepTheLineHeight) {
  const auto runs = ParseTaggedText(u"ab<size=40>cd</size>\nef\ngh", 0);
  HorizontalTextStyle style;
  style.font = &font;
  TextPen pen;
  DrawTextRunsHorizontal(canvas.get(), runs, {0, 0, 400, 1000}, style, nullptr, false, &pen, true, nullptr);
  EXPECT_EQ(pen.y, 2 * pen.lineHeight);
  TextPen stopped;
  DrawTextRunsHorizontal(canvas.get(), runs, {0, 0, 400, pen.lineHeight + 1}, style, nullptr, false, &stopped, true,
                         nullptr);
  EXPECT_EQ(stopped.y, 2 * pen.lineHeight);
  EXPECT_EQ(stopped.x, 0);
}

TEST_F(TextLayoutTest, WindowsFamiliesMapToInstalledGothicFaces) {
  EXPECT_EQ(MapFontFamily("MS Gothic"), "IPAGothic");
  for (const char* name : {"Meiryo", "Meiryo UI", "Yu Gothic UI", "MS UI Gothic", "Segoe UI"}) {
    const std::string mapped = MapFontFamily(name);
    EXPECT_TRUE(mapped == "Noto Sans CJK JP" || mapped == "IPAPGothic" || mapped == "IPAGothic") << name;
  }
  EXPECT_EQ(MapFontFamily("meiryo"), "meiryo");  // names are matched as written
  EXPECT_EQ(MapFontFamily("Some Face"), "Some Face");
}

TEST_F(TextLayoutTest, OneCodePointOutsideTheBmpIsOneGlyphInMeasureAndLayout) {
  font.pixelHeight = 28;
  canvas->SetFont(font);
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

TEST_F(TextLayoutTest, WidthCacheEmptiesWhenTheFontGenerationMoves) {
  GlyphWidthCache::Advance(canvas.get(), u'A');
  ASSERT_GE(GlyphWidthCache::TableCount(), 1u);
  BumpFontGeneration();
  GlyphWidthCache::ForDc(canvas.get());
  EXPECT_EQ(GlyphWidthCache::TableCount(), 1u);
}

}  // namespace
}  // namespace torvex
