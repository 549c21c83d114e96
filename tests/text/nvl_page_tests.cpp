// NVL pages: the page-fill rule, messages becoming paragraphs, the page's
// settings, the re-layout for vertical writing, a restored page, and the
// author's default of vertical writing.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/debug_output.h"
#include "recording_canvas.h"
#include "runtime/core/run_mode.h"
#include "runtime/text/message_window.h"
#include "runtime/text/nvl_page.h"
#include "runtime/text/vertical_writing.h"

namespace torvex {
namespace {

class NvlPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetMessageWindowForTest();
    SetTextSpeed(0);
    // Every paragraph measures `extent` (its vertical width 400) at a line height of 36.
    SetNvlMeasureForTest([this](NvlPageState& page, const std::u16string& text) {
      page.lineHeight = 36;
      if (page.vertical) return 400;
      return text.find(u"big") != std::u16string::npos ? 700 : extent;
    });
  }
  void TearDown() override { ResetMessageWindowForTest(); }
  static NvlPageState& Page() { return GetNvlPageState(); }

  std::int32_t extent = 100;
};

TEST_F(NvlPageTest, FiveParagraphsOf100FillAPageAndTheSixthStartsTheNext) {
  NvlSetEnabled(true);
  for (int i = 1; i <= 5; ++i) NvlAddParagraph("p" + std::to_string(i));
  ASSERT_EQ(Page().paragraphs.size(), 5u);
  EXPECT_EQ(Page().Gap(), 18);
  EXPECT_EQ(Page().UsedExtent(), 572);
  NvlAddParagraph("p6");
  ASSERT_EQ(Page().paragraphs.size(), 1u);
  EXPECT_EQ(Page().paragraphs[0].text, "p6");
  EXPECT_EQ(Page().typingIndex, 0);

  // A paragraph larger than the page stands alone on its page, uncut; the
  // author is told once where it comes from.
  SetRunMode("debug");
  DebugCapture capture;
  NvlNewPage();
  SetMessageSource("scenario/nvl.txt", 7);
  NvlAddParagraph("big");
  ASSERT_EQ(Page().paragraphs.size(), 1u);
  EXPECT_EQ(Page().paragraphs[0].extent, 700);
  EXPECT_TRUE(capture.Contains("入りきらず")) << capture.Text();
  EXPECT_TRUE(capture.Contains("（scenario/nvl.txt 7行目）: \"big\"")) << capture.Text();
  capture.Clear();
  NvlAddParagraph("next");
  EXPECT_FALSE(capture.Contains("入りきらず"));
  SetMessageSource({}, 0);
  SetRunMode("release");
  ASSERT_EQ(Page().paragraphs.size(), 1u);
  EXPECT_EQ(Page().paragraphs[0].text, "next");
}

TEST_F(NvlPageTest, MessagesBecomeParagraphsWithTheSpeakerAndClearingLeavesNvl) {
  SetMessageText("adv");
  NvlNewPage();
  EXPECT_EQ(GetDisplayedMessageText(), "adv") << "a new page does nothing while NVL is off";

  NvlSetEnabled(true);
  EXPECT_TRUE(IsNvlMode());
  EXPECT_EQ(GetDisplayedMessageText(), "");
  EXPECT_EQ(GetMessageWindowState().visible, 1);
  SetSpeakerName("アキ");
  SetMessageText("おはよう");
  ClearSpeakerName();
  SetMessageText("「はい」");
  ASSERT_EQ(Page().paragraphs.size(), 2u);
  EXPECT_EQ(Page().paragraphs[0].text, "<color=#E8C860>アキ</color>　おはよう");
  EXPECT_EQ(Page().paragraphs[1].text, "「はい」");
  EXPECT_TRUE(Page().lastIsCurrentLine);
  EXPECT_EQ(GetDisplayedMessageText(), "「はい」") << "the newest paragraph is typed in the window";
  NvlPageState::ClearFlag();
  EXPECT_FALSE(Page().lastIsCurrentLine);

  ClearMessageWindow();
  EXPECT_FALSE(IsNvlMode());
  EXPECT_TRUE(Page().paragraphs.empty());
}

// What a load does before the restored line runs again: an NVL page and the
// line on it stay; outside NVL the window's text goes.
TEST_F(NvlPageTest, ClearingUnlessNvlKeepsTheNvlPageAndItsLine) {
  NvlSetEnabled(true);
  SetMessageText("kept");
  ClearMessageWindowUnlessNvl();
  EXPECT_TRUE(IsNvlMode());
  ASSERT_EQ(Page().paragraphs.size(), 1u);
  EXPECT_EQ(GetDisplayedMessageText(), "kept");

  NvlSetEnabled(false);
  SetMessageText("gone");
  ASSERT_EQ(GetDisplayedMessageText(), "gone");
  ClearMessageWindowUnlessNvl();
  EXPECT_EQ(GetDisplayedMessageText(), "");
  EXPECT_FALSE(IsNvlMode());
}

TEST_F(NvlPageTest, AreaAndPanelSettings) {
  NvlSetArea(10, 20, 10, 30);
  EXPECT_EQ(Page().areaX, 10);
  EXPECT_EQ(Page().areaW, 64);
  EXPECT_EQ(Page().areaH, 64);
  const struct {
    const char* colour;
    float opacity;
    std::uint32_t stored;  // 0x00BBGGRR
    float storedOpacity;
  } cases[] = {
      {"#1A2B3C", 1.5f, 0x3C2B1A, 1.0f},
      {"abc", 0.5f, 0x3C2B1A, 0.5f},      // too short: the colour stays
      {"FF102030", -1.0f, 0x302010, 0.0f},  // the last six digits
  };
  for (const auto& c : cases) {
    NvlSetPanel(c.colour, c.opacity);
    EXPECT_EQ(Page().panelColour, c.stored) << c.colour;
    EXPECT_FLOAT_EQ(Page().panelOpacity, c.storedOpacity) << c.colour;
  }
}

TEST_F(NvlPageTest, SwitchingToVerticalDropsTheOldestParagraphsThatNoLongerFit) {
  NvlSetEnabled(true);
  for (const char* text : {"a", "b", "c"}) NvlAddParagraph(text);
  GetVerticalWriting().SetOn(true);
  EXPECT_TRUE(Page().vertical);
  ASSERT_EQ(Page().paragraphs.size(), 2u) << "3 x 400 + gaps exceeds the width 1080";
  EXPECT_EQ(Page().paragraphs[0].text, "b");
  EXPECT_EQ(Page().typingIndex, 1);
  EXPECT_EQ(Page().Limit(), 1080);
  GetVerticalWriting().SetOn(false);
  EXPECT_EQ(Page().paragraphs[0].extent, 100);
}

TEST_F(NvlPageTest, RestoredPageIsDrawnWholeWithoutEmptyTexts) {
  for (int i = 0; i < 3; ++i) NvlAddParagraph("ignored while off");
  EXPECT_TRUE(Page().paragraphs.empty());
  NvlRestoreFromSaved({"one", "", "two"});
  EXPECT_TRUE(IsNvlMode());
  ASSERT_EQ(Page().paragraphs.size(), 2u);
  EXPECT_EQ(Page().paragraphs[1].text, "two");
  EXPECT_EQ(Page().typingIndex, -1);
  EXPECT_FALSE(Page().lastIsCurrentLine);
}

// Glyph drawing of the page through a recording context: 20-pixel lines.
class NvlGlyphTest : public NvlPageTest {
 protected:
  void SetUp() override {
    NvlPageTest::SetUp();
    MessageWindowState& s = GetMessageWindowState();
    s.messageFont.family = "recording";
    s.messageFont.pixelHeight = 20;
    s.boldFont = s.messageFont;
    s.shadowOn = 0;
    for (const char16_t* text : {u"あいう", u"かきくけこ"}) {
      NvlParagraph p;
      p.wideText = text;
      Page().paragraphs.push_back(p);
    }
  }
  // Face glyphs by their top y (horizontal) or left x (vertical).
  std::map<double, std::u16string> Faces(bool by_x) const {
    std::map<double, std::u16string> out;
    for (const auto& g : canvas.Faces()) out[by_x ? g.x : g.y] += g.text;
    return out;
  }
  RecordingCanvas canvas;
  std::int32_t cursor = 60, bottom = 0;
  TextPen pen;
  bool drawn = false;
};

TEST_F(NvlGlyphTest, TypedParagraphKeepsItsWholeHeightSoLaterParagraphsNeverMove) {
  Page().typingIndex = 1;
  GetMessageWindowState().displayedText = u"かき";
  DrawMessageGlyphs(&canvas, 1.0f, 0, 0, 0, 5, &cursor, &pen, &drawn, &bottom);
  EXPECT_TRUE(drawn);
  // 60 + 20, the automatic gap of 18 without a line height, then 20 more.
  EXPECT_EQ(bottom, 118);
  EXPECT_EQ(cursor, 136);
  const std::map<double, std::u16string> rows = Faces(false);
  EXPECT_EQ(rows.at(60), u"あいう");
  EXPECT_EQ(rows.at(98), u"かき") << "only the shown part of the typed paragraph";

  GetMessageWindowState().displayedText = u"かきくけこ";
  canvas.Clear();
  std::int32_t whole = 60;
  DrawMessageGlyphs(&canvas, 1.0f, 0, 0, 0, 2, &whole, &pen, &drawn, &bottom);
  EXPECT_EQ(whole, cursor);
  EXPECT_EQ(Faces(false).at(98), u"かきくけこ");
}

TEST_F(NvlGlyphTest, VerticalPageRunsItsParagraphsRightToLeftSeparatedByTheGap) {
  Page().vertical = true;
  DrawMessageGlyphs(&canvas, 1.0f, 0, 0, 0, 2, &cursor, &pen, &drawn, &bottom);
  EXPECT_EQ(bottom, 650);
  const std::map<double, std::u16string> columns = Faces(true);
  ASSERT_EQ(columns.size(), 2u);
  // The area's right edge is 1180: the first column's glyphs sit at 1160;
  // the second paragraph starts 18 further left.
  EXPECT_EQ(columns.at(1160), u"あいう");
  EXPECT_EQ(columns.at(1160 - 18 - 20), u"かきくけこ");
  EXPECT_EQ(pen.x, 1160 - 18 - 20);
}

TEST(VerticalWritingTest, TheSettingFollowsTheDefaultOnlyWhileItEqualsIt) {
  VerticalWriting w;
  int changes = 0;
  w.onChange = [&] { ++changes; };
  w.SetDefault(true);
  EXPECT_TRUE(w.on);
  EXPECT_EQ(changes, 1);
  w.SetOn(false);
  w.SetDefault(false);
  EXPECT_FALSE(w.on);
  EXPECT_EQ(changes, 2) << "set explicitly: a new default leaves it";
  w.SetDefault(true);
  EXPECT_TRUE(w.on) << "it equalled the default in force again";
  EXPECT_EQ(changes, 3);
  w.SetOn(true);
  EXPECT_EQ(changes, 3) << "no change, no call";
}

}  // namespace
}  // namespace torvex
