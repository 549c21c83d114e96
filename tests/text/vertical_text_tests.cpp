// Vertical writing checked through a recording drawing context: glyph kinds,
// column layout with the carried marks and unsplit ruby, the pen report and
// the shadow of turned glyphs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recording_canvas.h"
#include "runtime/text/tagged_text.h"
#include "runtime/text/vertical_text.h"

namespace torvex {
namespace {

constexpr std::uint32_t kWhite = 0xFFFFFFFF;

class VerticalTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    font.family = "test";
    font.pixelHeight = 20;
    style.font = &font;
    style.defaultColour = 0xFFFFFF;
  }
  // Columns of five 20-pixel cells from x = 200 leftwards.
  void Draw(const std::u16string& tagged, std::uint64_t limit = UINT64_MAX, TextPen* pen = nullptr) {
    canvas.glyphs.clear();
    DrawTextRunsVertical(&canvas, ParseTaggedText(tagged, 0xFFFFFF), area, style, limit, pen, false, nullptr);
  }
  std::vector<RecordingCanvas::Glyph> Faces(int size = 20) const {
    std::vector<RecordingCanvas::Glyph> out;
    for (const auto& g : canvas.Faces(kWhite)) {
      if (g.size == size) out.push_back(g);
    }
    return out;
  }

  TextFontSpec font;
  HorizontalTextStyle style;
  RecordingCanvas canvas;
  TextRect area{0, 0, 200, 100};
};

TEST(VerticalGlyphKindTest, LatinAndBracketsTurnPunctuationSitsInTheCornerSmallKanaShifts) {
  const struct {
    char32_t ch;
    std::int32_t kind;
  } cases[] = {
      {U'A', kVerticalRotated},   {U'1', kVerticalRotated},   {U'Ω', kVerticalRotated},   {U'ー', kVerticalRotated},
      {U'「', kVerticalRotated},  {U'…', kVerticalRotated},   {U'（', kVerticalRotated},  {U'。', kVerticalCorner},
      {U'、', kVerticalCorner},   {U'，', kVerticalCorner},   {U'っ', kVerticalSmallKana}, {U'ャ', kVerticalSmallKana},
      {U'ㇰ', kVerticalSmallKana}, {U'あ', kVerticalUpright}, {U'漢', kVerticalUpright},  {U'Ａ', kVerticalUpright},
      {U'　', kVerticalUpright},  {U'😀', kVerticalUpright},
  };
  for (const auto& c : cases) EXPECT_EQ(VerticalGlyphKind(c.ch), c.kind) << static_cast<std::uint32_t>(c.ch);
}

TEST_F(VerticalTextTest, LatinIsTurnedAndAdvancesByItsWidthKanaStandsUprightAndAdvancesAnEm) {
  Draw(u"ABC");
  std::vector<RecordingCanvas::Glyph> faces = Faces();
  ASSERT_EQ(faces.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_TRUE(faces[i].turned);
    EXPECT_DOUBLE_EQ(faces[i].y - faces[0].y, 10.0 * i) << "half-em Latin advances";
    EXPECT_DOUBLE_EQ(faces[i].x, faces[0].x);
  }
  Draw(u"あいう");
  faces = Faces();
  ASSERT_EQ(faces.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_FALSE(faces[i].turned);
    EXPECT_DOUBLE_EQ(faces[i].x, 180.0) << "centred in the rightmost column";
    EXPECT_DOUBLE_EQ(faces[i].y, 20.0 * i);
  }
}

TEST_F(VerticalTextTest, CornerPunctuationSitsUpperRightAndSmallKanaSlightlyUpRight) {
  Draw(u"あ、っ");
  const std::vector<RecordingCanvas::Glyph> faces = Faces();
  ASSERT_EQ(faces.size(), 3u);
  EXPECT_DOUBLE_EQ(faces[1].x - faces[0].x, 11.0);  // 0.55 em right
  EXPECT_DOUBLE_EQ(faces[1].y - 20.0, -11.0);       // and up
  EXPECT_DOUBLE_EQ(faces[2].x - faces[0].x, 2.0);   // 0.1 em
  EXPECT_DOUBLE_EQ(faces[2].y - 40.0, -2.0);
}

std::vector<VerticalBreakItem> VerticalItems(std::u16string_view text) {
  std::vector<VerticalBreakItem> items;
  for (char16_t c : text) items.push_back({c, c == u'\n' ? 0.0f : 20.0f, -1});
  return items;
}

TEST(LayoutVerticalColumnsTest, ForbiddenMarksCarryTheCharacterBeforeThemUnlessTheColumnIsAllMarks) {
  const struct {
    std::u16string text;
    std::vector<ColumnPosition> expected;
    std::int32_t columns;
  } cases[] = {
      // 。 does not fit: お goes along into the next column.
      {u"あいうえお。", {{0, 0}, {0, 20}, {0, 40}, {0, 60}, {1, 0}, {1, 20}}, 2},
      // Two marks in a row take the character before both.
      {u"あいうえ」。", {{0, 0}, {0, 20}, {0, 40}, {1, 0}, {1, 20}, {1, 40}}, 2},
      // Nothing to take along: the mark runs past the bottom.
      {u"、、、、、。", {{0, 0}, {0, 20}, {0, 40}, {0, 60}, {0, 80}, {0, 100}}, 1},
      // Any other character simply starts the next column.
      {u"あいうえおか", {{0, 0}, {0, 20}, {0, 40}, {0, 60}, {0, 80}, {1, 0}}, 2},
      // A trailing line feed is no further column.
      {u"あい\n", {{0, 0}, {0, 20}, {0, 40}}, 1},
      {u"\n\n", {{0, 0}, {1, 0}}, 0},
  };
  for (const auto& c : cases) {
    std::int32_t columns = -1;
    const std::vector<ColumnPosition> pos = LayoutVerticalColumns(VerticalItems(c.text), 100.0f, &columns);
    ASSERT_EQ(pos.size(), c.expected.size());
    for (std::size_t i = 0; i < pos.size(); ++i) {
      EXPECT_EQ(pos[i].column, c.expected[i].column) << i;
      EXPECT_FLOAT_EQ(pos[i].y, c.expected[i].y) << i;
    }
    EXPECT_EQ(columns, c.columns);
  }
}

TEST_F(VerticalTextTest, CarriedMarkIsDrawnInTheNextColumnWithItsCharacter) {
  Draw(u"あいうえお。");
  const std::vector<RecordingCanvas::Glyph> faces = Faces();
  ASSERT_EQ(faces.size(), 6u);
  EXPECT_EQ(faces[4].text, u"お");
  EXPECT_DOUBLE_EQ(faces[4].x, 180.0 - 20.0) << "second column";
  EXPECT_DOUBLE_EQ(faces[4].y, 0.0);
  EXPECT_DOUBLE_EQ(faces[5].x, faces[4].x + 11.0);
}

TEST_F(VerticalTextTest, RubyGroupNeverSplitsAndStandsCentredBesideItsBase) {
  // The group's two cells do not fit below four kana: both move on.
  std::vector<VerticalBreakItem> items = VerticalItems(u"あいうえ");
  items.push_back({u'漢', 20.0f, 0});
  items.push_back({u'字', 20.0f, 0});
  std::int32_t columns = 0;
  const std::vector<ColumnPosition> pos = LayoutVerticalColumns(items, 100.0f, &columns);
  EXPECT_EQ(pos[4].column, 1);
  EXPECT_FLOAT_EQ(pos[4].y, 0.0f);
  EXPECT_EQ(pos[5].column, 1);
  EXPECT_FLOAT_EQ(pos[5].y, 20.0f);

  // Ruby of three 10-pixel characters along a 40-pixel base: 5 pixels in;
  // the column advance grows by the ruby strip (10 + 2).
  Draw(u"あいうえ<ruby=かんじ>漢字</ruby>");
  std::vector<RecordingCanvas::Glyph> base = Faces(20), ruby = Faces(10);
  ASSERT_EQ(base.size(), 6u);
  ASSERT_EQ(ruby.size(), 3u);
  EXPECT_DOUBLE_EQ(base[4].x, 200 + 10 - 2 * 32 - 10) << "second column";
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_DOUBLE_EQ(ruby[i].y, 5.0 + 10.0 * i);
    EXPECT_GT(ruby[i].x, base[4].x + 20) << "right of the base";
  }

  // A reading longer than its base is centred but never starts above the area.
  Draw(u"<ruby=かんじかんじ>字</ruby>");
  ruby = Faces(10);
  ASSERT_EQ(ruby.size(), 6u);
  EXPECT_DOUBLE_EQ(ruby[0].y, 0.0);
}

TEST_F(VerticalTextTest, GlyphLimitRevealsRubyOnlyWithTheLastCharacterOfItsBase) {
  Draw(u"<ruby=かんじ>漢字</ruby>", 1);
  EXPECT_EQ(Faces(20).size(), 1u);
  EXPECT_TRUE(Faces(10).empty());
  Draw(u"<ruby=かんじ>漢字</ruby>", 2);
  EXPECT_EQ(Faces(20).size(), 2u);
  EXPECT_EQ(Faces(10).size(), 3u);
}

TEST_F(VerticalTextTest, PenNamesTheLeftEdgeOfTheLastColumnEvenAfterATrailingLineFeed) {
  const struct {
    std::u16string text;
    TextPen pen;
  } cases[] = {
      {u"あい\n", {180, 40, 20}},
      {u"あい\nう", {160, 20, 20}},
      {u"あいうえおか", {160, 20, 20}},
      {u"", {180, 0, 20}},
  };
  for (const auto& c : cases) {
    TextPen pen;
    DrawTextRunsVertical(&canvas, ParseTaggedText(c.text, 0xFFFFFF), area, style, UINT64_MAX, &pen, true, nullptr);
    EXPECT_EQ(pen.x, c.pen.x);
    EXPECT_EQ(pen.y, c.pen.y);
    EXPECT_EQ(pen.lineHeight, c.pen.lineHeight);
  }
  EXPECT_TRUE(canvas.glyphs.empty()) << "measuring draws nothing";
}

TEST_F(VerticalTextTest, ShadowLandsAtTheSameScreenOffsetForTurnedAndUprightGlyphs) {
  style.shadowOn = true;
  style.shadowColour = 0;
  style.shadowDx = 3;
  style.shadowDy = 1;
  for (const std::u16string text : {u"A", u"あ"}) {
    Draw(text);
    const std::vector<RecordingCanvas::Glyph> face = canvas.Faces(kWhite), shadow = canvas.Faces(0xFF000000);
    ASSERT_EQ(face.size(), 1u);
    ASSERT_EQ(shadow.size(), 1u);
    EXPECT_DOUBLE_EQ(shadow[0].x - face[0].x, 3.0);
    EXPECT_DOUBLE_EQ(shadow[0].y - face[0].y, 1.0);
  }
}

}  // namespace
}  // namespace torvex
