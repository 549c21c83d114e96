// The message window rendered into an offscreen render core's overlay and
// read back: typewriter under a fake clock, chrome layout, a story line
// with a name, fonts and their settings, and choice labels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <vector>

#include "golden_image.h"
#include "ink_columns.h"
#include "platform/clock.h"
#include "platform/debug_output.h"
#include "platform/files.h"
#include "platform/image_codec.h"
#include "platform/pump.h"
#include "render/render_test_support.h"
#include "runtime/api/api_message_text.h"
#include "runtime/api/message_window_tick.h"
#include "runtime/core/run_mode.h"
#include "runtime/render/render_core.h"
#include "runtime/save/system/system_save_sections.h"
#include "runtime/text/backlog.h"
#include "runtime/screens/part_image_loader.h"
#include "runtime/text/choice_model.h"
#include "runtime/text/choice_settings.h"
#include "runtime/text/face_window.h"
#include "runtime/text/font_settings.h"
#include "runtime/text/message_face.h"
#include "runtime/text/message_window.h"
#include "runtime/text/message_window_fade.h"
#include "runtime/text/nvl_page.h"
#include "runtime/text/reading_settings.h"
#include "runtime/text/tagged_text.h"
#include "save/save_test_support.h"

namespace torvex {
namespace {

constexpr int kFrameW = 640;
constexpr int kFrameH = 360;

std::shared_ptr<ImageBgra> Solid(int w, int h, std::uint32_t argb) {
  auto image = std::make_shared<ImageBgra>();
  image->width = w;
  image->height = h;
  image->stride = w * 4;
  image->pixels.resize(static_cast<std::size_t>(w) * h * 4);
  for (std::size_t i = 0; i < image->pixels.size(); i += 4) {
    image->pixels[i] = static_cast<std::uint8_t>(argb);
    image->pixels[i + 1] = static_cast<std::uint8_t>(argb >> 8);
    image->pixels[i + 2] = static_cast<std::uint8_t>(argb >> 16);
    image->pixels[i + 3] = static_cast<std::uint8_t>(argb >> 24);
  }
  return image;
}

// A story line as the scenario's message command puts it into the window:
// the backlog entry, the name plate, the text typed at the text speed and
// the window shown.
void ShowStoryLine(const std::string& speaker, const std::string& text, const std::string& script = {},
                   const std::string& label = {}, std::uint64_t index = 0) {
  Backlog::Push(speaker, text, script, label, {}, index);
  if (speaker.empty()) {
    ClearSpeakerName();
  } else {
    SetSpeakerName(speaker);
  }
  SetMessageText(text);
  if (!GetMessageWindowState().visible) SetMessageWindowVisible(true);
  InvalidateMessageWindow();
}

// One pass of the click wait while a line shows: the typewriter advances and
// the window is rendered, throttled.
bool TickLineWait() {
  const bool complete = TickMessageWindow();
  RenderMessageWindowImage(true);
  return complete;
}

struct Frame {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;
  const std::uint8_t* At(int x, int y) const { return pixels.data() + (static_cast<std::size_t>(y) * width + x) * 4; }
  // Pixels brighter than the backdrop in a rectangle (text ink).
  int Ink(int x0, int y0, int x1, int y1) const {
    int n = 0;
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        if (At(x, y)[1] > 128) ++n;
      }
    }
    return n;
  }
  ImageBgra Crop(int x0, int y0, int w, int h) const {
    ImageBgra out;
    out.width = w;
    out.height = h;
    out.stride = w * 4;
    for (int y = y0; y < y0 + h; ++y) {
      out.pixels.insert(out.pixels.end(), At(x0, y), At(x0, y) + w * 4);
    }
    for (std::size_t i = 3; i < out.pixels.size(); i += 4) out.pixels[i] = 255;
    return out;
  }
};

class MessageWindowRenderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_core = test::NewOffscreenRenderCore(kFrameW, kFrameH);
  }
  static void TearDownTestSuite() {
    SetMessageWindowRenderCore(nullptr);
    delete s_core;
    s_core = nullptr;
  }
  void SetUp() override {
    if (!s_core) GTEST_SKIP() << "no Vulkan device or no GUI";
    clock = std::make_unique<ManualClock>();
    clock->SetUs(1000000);
    s_core->ReleaseOverlay();
    SetMessageWindowRenderCore(s_core);
    SetMessageWindowClientSizeSource([](int* w, int* h) {
      *w = kFrameW;
      *h = kFrameH;
      return true;
    });
    ResetMessageWindowForTest();
    Backlog::Clear();
    Backlog::SetMaxEntries(100);
    // A window of text only: a dark fill under the text area at the bottom.
    SetMessageTextArea(80, 540, 1120, 160);
    SetMessageBackgroundColour("#102030");
    SetBackgroundOpacity(1.0f);
    SetMessageWindowFont("MS Gothic", 32, false, "#FFFFFF", false, "#000000", 2, 2);
    SetTextSpeed(30);
  }
  void TearDown() override {
    SetMessageWindowClientSizeSource(nullptr);
    ResetMessageWindowForTest();
    clock.reset();
  }
  // Draws and reads the frame into `f` (when given); false when it could not
  // be read: callers assert it before they look at a pixel.
  [[nodiscard]] bool Capture(Frame* f = nullptr) {
    s_core->DrawFrame();
    Frame read;
    if (!s_core->CaptureFrameBgra32(&read.width, &read.height, &read.pixels)) return false;
    if (f != nullptr) *f = std::move(read);
    return true;
  }
  // Text area in frame pixels (design / 2).
  int TextInk(const Frame& f) { return f.Ink(40, 272, 600, 350); }

  static RenderCore* s_core;
  std::unique_ptr<ManualClock> clock;
};
RenderCore* MessageWindowRenderTest::s_core = nullptr;

TEST_F(MessageWindowRenderTest, SetTextTypesOneCharacterPer30MsIntoTheOverlay) {
  SetMessageWindowVisible(true);
  SetMessageText("あいうえお");
  InvalidateMessageWindow();
  EXPECT_EQ(GetOverlayOwner(), "メッセージ枠");
  Frame first;
  ASSERT_TRUE(Capture(&first));
  int last_ink = TextInk(first);
  EXPECT_EQ(last_ink, 0);
  for (int k = 1; k <= 5; ++k) {
    clock->AdvanceMs(29);
    TickMessageWindow();
    EXPECT_EQ(GetMessageWindowState().shownChars, k - 1);
    clock->AdvanceMs(1);
    TickMessageWindow();
    ASSERT_EQ(GetMessageWindowState().shownChars, k);
    RenderMessageWindowImage(true);
    Frame shot;
    ASSERT_TRUE(Capture(&shot));
    const int ink = TextInk(shot);
    EXPECT_GT(ink, last_ink) << k;
    last_ink = ink;
  }
  EXPECT_TRUE(IsTextComplete());
  Frame done;
  ASSERT_TRUE(Capture(&done));
  // The text area's dark fill is opaque over the black frame clear.
  EXPECT_NEAR(done.At(45, 345)[2], 0x10, 3);
  EXPECT_NEAR(done.At(45, 345)[0], 0x30, 3);
  EXPECT_TRUE(MatchesGolden(done.Crop(40, 270, 200, 40), "typed_line"));
}

// Each typed letter hands the overlay only the rectangle that changed; the
// frame is the one a whole hand of the picture gives, also after another
// picture took the overlay in between.
TEST_F(MessageWindowRenderTest, TypedLettersHandOnlyWhatChangedAndAnotherPictureInBetweenIsReplaced) {
  // An opaque scene under the window, so that a frame can be drawn in part.
  const auto scene_px = test::PatternBgra(kFrameW, kFrameH, 255, 3);
  const int scene = s_core->CreateSystemUiTextureFromBgra32(scene_px.data(), kFrameW, kFrameH, kFrameW * 4);
  ASSERT_GE(scene, 1);
  const SystemUiSprite backdrop = MakeSystemUiSprite(scene, 0, 0, kFrameW, kFrameH, 1.0f, 0);
  s_core->SetSystemUiFadeInMs(0);
  s_core->SetSystemUiVisible(true);
  s_core->SetSystemUiSprites(&backdrop, 1);
  s_core->SetSkipUnchangedFrames(true);
  SetMessageWindowVisible(true);
  SetMessageText("あいうえお");
  InvalidateMessageWindow();
  ASSERT_TRUE(Capture());
  const std::vector<std::uint8_t> other(static_cast<std::size_t>(kFrameW) * kFrameH * 4, 0x7F);
  for (int k = 1; k <= 5; ++k) {
    clock->AdvanceMs(30);
    TickMessageWindow();
    RenderMessageWindowImage(false);
    Frame typed;
    ASSERT_TRUE(Capture(&typed));
    EXPECT_TRUE(s_core->LastFramePartial()) << k;
    ASSERT_TRUE(s_core->SetOverlayPixelsBgra32(other.data(), kFrameW, kFrameH, kFrameW * 4));
    ASSERT_TRUE(Capture());
    MarkMessageWindowDirty();
    RenderMessageWindowImage(false);
    Frame again;
    ASSERT_TRUE(Capture(&again));
    EXPECT_TRUE(typed.pixels == again.pixels) << k << ": the letters drawn in part differ from the whole picture";
  }
  s_core->SetSkipUnchangedFrames(false);
  s_core->SetSystemUiSprites(nullptr, 0);
  s_core->SetSystemUiVisible(false);
  s_core->ReleaseTexture(scene);
}

TEST_F(MessageWindowRenderTest, StoryLineShowsWithItsNameTypedOutAndLandsInTheBacklog) {
  ShowStoryLine("アキ", "おはよう。", "scenario/start.txt", "*start", 12);
  ASSERT_EQ(GetBacklogCount(), 1);
  EXPECT_EQ(GetBacklogSpeaker(0), "アキ");
  EXPECT_EQ(GetBacklogText(0), "おはよう。");
  EXPECT_TRUE(IsBacklogEntryJumpable(0));
  EXPECT_EQ(GetMessageWindowState().visible, 1);

  Frame start;
  ASSERT_TRUE(Capture(&start));
  const int name_ink = start.Ink(20, 240, 120, 272);
  EXPECT_GT(name_ink, 20);  // the name plate shows before the text types
  EXPECT_EQ(TextInk(start), 0);
  int steps = 0;
  while (!TickLineWait() && steps < 100) {
    clock->AdvanceMs(30);
    ++steps;
  }
  EXPECT_EQ(steps, 5);
  Frame done;
  ASSERT_TRUE(Capture(&done));
  EXPECT_GT(TextInk(done), 100);
  EXPECT_TRUE(MatchesGolden(done.Crop(20, 240, 200, 70), "scenario_line"));

  // Hiding releases the overlay at the next render.
  SetMessageWindowVisible(false);
  RenderMessageWindowImage(false);
  EXPECT_EQ(GetOverlayOwner(), "メッセージ枠の解除");
  EXPECT_FALSE(s_core->HasOverlay());
}

TEST_F(MessageWindowRenderTest, ShownLinesGetScreenThumbnailsAndOnlyTheNewest100AreKept) {
  Backlog::SetMaxEntries(200);
  for (int i = 0; i < 101; ++i) {
    ShowStoryLine("", "line " + std::to_string(i), {}, {}, static_cast<std::uint64_t>(i));
    s_core->DrawFrame();
    s_core->Present();
    Backlog::AfterLineShown(i == 0 ? "第一話" : "", true);
    std::vector<std::uint8_t> pixels;
    std::int32_t w = 0, h = 0;
    ASSERT_TRUE(Backlog::GetThumbnail(i, &pixels, &w, &h)) << i;  // waits for the copy
    ASSERT_EQ(w, 256);
    ASSERT_EQ(h, 144);
    if (i == 0) {
      // The text area's dark fill lies in the bottom part of the frame.
      const std::uint8_t* p = pixels.data() + (static_cast<std::size_t>(130) * 256 + 20) * 4;
      EXPECT_NEAR(p[0], 0x30, 6);
      EXPECT_NEAR(p[2], 0x10, 6);
    }
  }
  EXPECT_EQ(Backlog::GetSceneTitle(0), "第一話");
  const auto& entries = Backlog::Entries();
  EXPECT_FALSE(entries.front().thumbnail && entries.front().thumbnail->Present());
  EXPECT_TRUE(entries[1].thumbnail && entries[1].thumbnail->Present());
  EXPECT_TRUE(entries.back().thumbnail && entries.back().thumbnail->Present());
}

TEST_F(MessageWindowRenderTest, BackgroundIsCentredOnTheFrameBottomAtHalfOpacity) {
  MessageWindowState& s = GetMessageWindowState();
  // A 400x200 frame with a 4-pixel opaque border, a 200x100 red background
  // and a 100x50 green text-area picture.
  auto frame = Solid(400, 200, 0x00000000);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 400; ++x) {
      if (x < 4 || y < 4 || x >= 396 || y >= 196) std::memcpy(&frame->pixels[(y * 400 + x) * 4], "\xFF\xFF\xFF\xFF", 4);
    }
  }
  s.frameImage = frame;
  s.frameWidth = 400;
  s.frameHeight = 200;
  s.backgroundImage = Solid(200, 100, 0xFFFF0000);
  s.textAreaImage = Solid(100, 50, 0xFF00FF00);
  SetBackgroundOpacity(0.5f);
  SetMessageWindowPosition(440, 520);
  SetMessageWindowClientSizeSource([](int* w, int* h) {
    *w = 1280;
    *h = 720;
    return true;
  });
  SetMessageWindowVisible(true);
  InvalidateMessageWindow();
  const TextCanvas* canvas = GetMessageWindowCanvasForTest();
  ASSERT_NE(canvas, nullptr);
  auto px = [&](int x, int y) { return canvas->Pixels() + static_cast<std::size_t>(y) * canvas->Stride() + x * 4; };
  // Background at x 100..299, y 100..199 of the window (origin 440, 520).
  EXPECT_EQ(px(440 + 110, 520 + 105)[2], 255);
  EXPECT_NEAR(px(440 + 110, 520 + 105)[3], 128, 2);
  EXPECT_EQ(px(440 + 110, 520 + 95)[3], 0);  // above the background
  EXPECT_EQ(px(440 + 90, 520 + 150)[3], 0);  // left of it
  EXPECT_NEAR(px(440 + 290, 520 + 190)[3], 128, 2);
  // Text-area picture centred on the background, opaque.
  EXPECT_EQ(px(440 + 200, 520 + 150)[1], 255);
  EXPECT_EQ(px(440 + 200, 520 + 150)[3], 255);
  // Frame opaque on top.
  EXPECT_EQ(px(440 + 1, 520 + 199)[3], 255);
  EXPECT_EQ(px(440 + 1, 520 + 199)[2], 255);
}

TEST_F(MessageWindowRenderTest, ShakingTextRendersOnEveryPassAndTypingIsThrottled) {
  SetTextSpeed(0);
  SetMessageText("<shake>ゆれる文字</shake>");
  SetMessageWindowVisible(true);
  InvalidateMessageWindow();
  ASSERT_EQ(GetMessageWindowState().dirty, 0);
  const TextCanvas* canvas = GetMessageWindowCanvasForTest();
  ASSERT_NE(canvas, nullptr);
  auto snapshot = [&] {
    return std::vector<std::uint8_t>(canvas->Pixels(), canvas->Pixels() + canvas->Stride() * canvas->Height());
  };
  std::vector<std::uint8_t> before = snapshot();
  bool moved = false;
  for (int i = 0; i < 5 && !moved; ++i) {
    clock->AdvanceMs(50);
    RedrawMessageWindowNow();  // nothing is dirty: only the effect renders
    moved = snapshot() != before;
  }
  EXPECT_TRUE(moved);

  // While typing, a throttled render waits 16 ms for the next hand-over.
  SetTextSpeed(30);
  SetMessageText("あいう");
  RenderMessageWindowImage(false);
  clock->AdvanceMs(30);
  TickMessageWindow();
  ASSERT_EQ(GetMessageWindowState().dirty, 1);
  RenderMessageWindowImage(true);
  EXPECT_EQ(GetMessageWindowState().dirty, 0);  // 30 ms since the last hand-over
  clock->AdvanceMs(5);
  MarkMessageWindowDirty();
  RenderMessageWindowImage(true);
  EXPECT_EQ(GetMessageWindowState().dirty, 1);
  clock->AdvanceMs(11);
  RenderMessageWindowImage(true);
  EXPECT_EQ(GetMessageWindowState().dirty, 0);
}

TEST_F(MessageWindowRenderTest, InlinePicturesAreFittedIntoTheirBoxes) {
  // A 40x20 blue picture in a 32-pixel box: 32x16, centred vertically.
  InlineImageCache::Instance().Put(u"icons/blue", Solid(40, 20, 0xFF0000FF));
  SetTextSpeed(0);
  SetMessageText("<img=icons/blue>");
  SetMessageWindowVisible(true);
  SetMessageWindowClientSizeSource([](int* w, int* h) {
    *w = 1280;
    *h = 720;
    return true;
  });
  InvalidateMessageWindow();
  const TextCanvas* canvas = GetMessageWindowCanvasForTest();
  ASSERT_NE(canvas, nullptr);
  auto px = [&](int x, int y) { return canvas->Pixels() + static_cast<std::size_t>(y) * canvas->Stride() + x * 4; };
  EXPECT_EQ(px(80 + 16, 540 + 16)[0], 255);
  EXPECT_EQ(px(80 + 16, 540 + 16)[2], 0);
  EXPECT_NE(px(80 + 16, 540 + 4)[0], 255);  // above the fitted picture
  EXPECT_EQ(LookupInlineImage(u"../escape"), nullptr);
}

TEST_F(MessageWindowRenderTest, NothingToDrawLeavesTheOverlayAlone) {
  SetMessageTextArea(0, 0, 0, 0);
  SetMessageWindowVisible(true);
  InvalidateMessageWindow();
  EXPECT_FALSE(s_core->HasOverlay());
  SetMessageTextArea(80, 540, 1120, 160);
  SetHideWhenEmpty(true);
  InvalidateMessageWindow();
  EXPECT_FALSE(s_core->HasOverlay());
}

// An NVL page makes way for a choice as soon as its wait begins, before the
// list has a picture of its own, and comes back when the wait ends.
TEST_F(MessageWindowRenderTest, AnNvlPageGivesWayWhileAChoiceWaitRuns) {
  SetTextSpeed(0);
  NvlSetEnabled(true);
  SetMessageWindowVisible(true);
  SetMessageText("ページの文章です");
  InvalidateMessageWindow();
  Frame f;
  ASSERT_TRUE(Capture(&f));
  const int ink = f.Ink(0, 0, f.width, f.height);
  EXPECT_GT(ink, 50) << "the page's text is drawn";

  GetChoiceSettings().choiceShown = true;
  RenderMessageWindowImage(false);
  ASSERT_TRUE(Capture(&f));
  EXPECT_EQ(f.Ink(0, 0, f.width, f.height), 0) << "the page's text stays up under the choice";

  GetChoiceSettings().choiceShown = false;
  RenderMessageWindowImage(false);
  ASSERT_TRUE(Capture(&f));
  EXPECT_EQ(f.Ink(0, 0, f.width, f.height), ink);
  NvlSetEnabled(false);
}

TEST_F(MessageWindowRenderTest, LongTextShrinksInFivePercentStepsButNotBelow100) {
  MessageWindowState& s = GetMessageWindowState();
  s.requestedTextScale = 130;
  SetMessageTextArea(80, 540, 600, 120);
  SetMessageWindowFont("MS Gothic", 32, false, "#FFFFFF", false, "#000000", 2, 2);
  SetTextSpeed(0);
  SetMessageText(std::string(60, 'W') + "<b>bold</b>");
  SetMessageWindowVisible(true);
  InvalidateMessageWindow();
  EXPECT_LT(s.appliedTextScale, 130);
  EXPECT_GE(s.appliedTextScale, 100);
  EXPECT_EQ((130 - s.appliedTextScale) % 5, 0);
}

TEST(FontSettingsTest, ScaleAndSizeMakeTheFontHeight) {
  ResetMessageWindowForTest();
  MessageWindowState& s = GetMessageWindowState();
  s.appliedTextScale = 115;
  s.fontSize = 24;
  ApplyFontSettings();
  EXPECT_EQ(s.messageFont.pixelHeight, 27);
  ApplyFontSettings();
  EXPECT_EQ(s.messageFont.pixelHeight, 27);
  EXPECT_EQ(s.fontSize, 24.0f);
  EXPECT_EQ(s.boldFont.weight, 700);
  s.appliedTextScale = 100;
  s.fontSize = 0;
  ApplyFontSettings();
  EXPECT_EQ(s.messageFont.pixelHeight, 20);
  ResetMessageWindowForTest();
}

TEST(FontSettingsTest, StyleColourAndSetters) {
  ResetMessageWindowForTest();
  SetFontSettings(FontSettings{});
  std::uint32_t colour = 0x123456;
  ParseHexColour("#80FF0000", &colour);
  EXPECT_EQ(colour, 0x0000FFu);
  ParseHexColour("#F00", &colour);
  EXPECT_EQ(colour, 0x0000FFu);
  ParseHexColour("zz00FF", &colour);
  EXPECT_EQ(colour, 0xFF0000u);
  // setFont with a family and a size turns the shadow on at (2, 2).
  MessageWindowState& s = GetMessageWindowState();
  s.shadowOn = 0;
  s.shadowOffsetX = 9;
  EXPECT_TRUE(SetMessageWindowFont("Meiryo", 24.0f, false, "", true, "", 2, 2));
  EXPECT_EQ(s.shadowOn, 1);
  EXPECT_EQ(s.shadowOffsetX, 2);
  EXPECT_EQ(s.messageFont.family, "Meiryo");
  EXPECT_EQ(ResolveFontFamily("Unknown Face"), "Unknown Face");
  AddFontAlias("Display", "Family");
  EXPECT_EQ(ResolveFontFamily("Display"), "Family");
  ClearFontAliases();
  ResetMessageWindowForTest();
}

TEST_F(MessageWindowRenderTest, TheWindowIsBlendedOverTheSceneButCurtainsAreNot) {
  SetMessageWindowVisible(true);
  SetMessageText("x");
  InvalidateMessageWindow();
  const auto overlay_quad_blends = [&] {
    s_core->DrawFrame();
    for (const ScalerSprite& q : s_core->LastFrameListForTest()) {
      if (q.texture != nullptr && q.texture == s_core->GetOverlayTextureForTest()) return q.alphaBlend != 0;
    }
    ADD_FAILURE() << "no overlay quad";
    return false;
  };
  EXPECT_TRUE(overlay_quad_blends()) << "transparent parts of the window must show the scene";
  SetMessageWindowVisible(false);
  RenderMessageWindowImage(false);
  ASSERT_TRUE(FadeToBlack(0, 100000, 0));
  EXPECT_FALSE(overlay_quad_blends());
  ResetMessageWindowFadeForTest();
}

class FontSaveTest : public test::SaveTest {};

TEST_F(FontSaveTest, SaveAndLoadRoundTrip) {
  SetFontSettings(FontSettings{});
  FontSettings& settings = GetFontSettings();
  settings.FontFamily = "Meiryo UI";
  settings.Bold = true;
  settings.Outline = true;
  settings.StyleColor = "#112233";
  SaveFontSettings(settings);
  SetFontSettings(FontSettings{});
  LoadFontSettingsFromSave();
  const FontSettings& f = GetFontSettings();
  EXPECT_EQ(f.FontFamily, "Meiryo UI");
  EXPECT_TRUE(f.Bold);
  EXPECT_TRUE(f.Outline);
  EXPECT_TRUE(f.DropShadow);
  EXPECT_EQ(f.StyleColor, "#112233");
  SetFontSettings(FontSettings{});
}

class ChoiceLabelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    if (!InitPump(nullptr, nullptr, &error)) GTEST_SKIP() << error;
    ResetChoicesForTest();
  }
  void TearDown() override { ResetChoicesForTest(); }
};

TEST_F(ChoiceLabelTest, RedLabelAtHalfAlphaStaysAtMostHalfOpaque) {
  std::vector<std::uint8_t> px;
  ASSERT_TRUE(RenderChoiceLabelPixels("はい、行きます", 320, 40, 0x80FF0000, &px));
  int max_alpha = 0, transparent = 0;
  for (std::size_t i = 0; i < px.size(); i += 4) {
    EXPECT_EQ(px[i + 2], 255);
    EXPECT_EQ(px[i], 0);
    max_alpha = std::max<int>(max_alpha, px[i + 3]);
    if (px[i + 3] == 0) ++transparent;
  }
  EXPECT_LE(max_alpha, 128);
  EXPECT_GE(max_alpha, 110);  // solid glyph strokes
  EXPECT_GT(transparent, static_cast<int>(px.size() / 4 / 2));
  EXPECT_FALSE(RenderChoiceLabelPixels("", 10, 10, 0xFFFFFFFF, &px));
}

TEST_F(ChoiceLabelTest, AlignmentKeepsSixteenPixelsInside) {
  std::vector<std::uint8_t> px;
  ASSERT_TRUE(RenderChoiceLabelPixels("abc", 300, 40, 0xFFFFFFFF, &px));
  EXPECT_GE(InkColumns(px, 300, 40).first, 16);
  EXPECT_LE(InkColumns(px, 300, 40).first, 20);
  GetChoiceSettings().textAlign = 2;
  ASSERT_TRUE(RenderChoiceLabelPixels("abc", 300, 40, 0xFFFFFFFF, &px));
  EXPECT_LE(InkColumns(px, 300, 40).second, 300 - 16);
  EXPECT_GE(InkColumns(px, 300, 40).second, 300 - 22);
  EXPECT_GT(MeasureChoiceTextWidth("abc"), 20);
  EXPECT_EQ(MeasureChoiceTextWidth(""), 0);
}

TEST_F(ChoiceLabelTest, ListPictureBandsFollowTheEntryStates) {
  for (const char* label : {"one", "two", "three"}) {
    ChoiceEntry entry;
    entry.label = entry.value = label;
    entry.enabled = std::string(label) != "two";
    GetChoiceEntries().push_back(entry);
  }
  const ChoiceSettings& m = GetChoiceSettings();
  auto band_alpha = [&](const std::vector<std::uint8_t>& px, int entry) {
    const int x = m.textX + 2, y = m.textY + entry * m.textRowHeight + 1;
    return px[(static_cast<std::size_t>(y) * 800 + x) * 4 + 3];
  };
  std::vector<std::uint8_t> px;
  ASSERT_TRUE(RenderChoiceListPixels(800, 600, 1, &px));  // the cursor on the disabled entry
  EXPECT_EQ(band_alpha(px, 0), 160);
  EXPECT_EQ(band_alpha(px, 1), 80);
  ASSERT_TRUE(RenderChoiceListPixels(800, 600, 2, &px));
  EXPECT_EQ(band_alpha(px, 2), 200);
  EXPECT_EQ(px[(0 * 800 + 0) * 4 + 3], 0);
}

}  // namespace
}  // namespace torvex

namespace torvex {
namespace {

// A face picture of one colour for every name but "face/missing".
// "face/red" is a red square of 60; "face/tall" a red picture 60 x 120.
class SolidFaceLoader final : public PartImageLoader {
 public:
  SolidFaceLoader() : PartImageLoader("Character") {}
  bool LoadPixels(const std::string& name, const std::string&, std::vector<std::uint8_t>* pixels, int* w, int* h,
                  int* s, std::string*) override {
    if (name != "face/red" && name != "face/tall") return false;
    *w = 60;
    *h = name == "face/tall" ? 120 : 60;
    *s = 60 * 4;
    pixels->assign(static_cast<std::size_t>(*s) * *h, 0);
    for (std::size_t i = 0; i < pixels->size(); i += 4) {
      (*pixels)[i + 2] = 0xFF;  // BGRA red
      (*pixels)[i + 3] = 0xFF;
    }
    return true;
  }
};

// Faces loaded from the solid loader into the window, typed at once; the
// face and the loader are put back at the end.
struct FaceScope {
  SolidFaceLoader loader;
  MessageFace& face = GetMessageFace();
  std::function<void()> saved;
  FaceScope() {
    SetCharacterImageLoader(&loader);
    face.ResetForTest();
    saved = std::move(face.onChange);
    face.onChange = &OnMessageFaceChanged;
    SetTextSpeed(0);
    SetMessageWindowVisible(true);
  }
  ~FaceScope() {
    face.ShowManual("", "");
    face.onChange = std::move(saved);
    SetCharacterImageLoader(nullptr);
  }
};

TEST_F(MessageWindowRenderTest, FacePushesTheTextAsideAndReadLinesTakeTheReadColour) {
  FaceScope scope;
  MessageFace& face = scope.face;
  face.ShowManual("face/missing|face/red", "");
  const FaceWindowImage& image = GetFaceWindowImage();
  ASSERT_EQ(image.width, 60);
  // The automatic square at the text area's corner; the text starts 16 px
  // right of it.
  EXPECT_EQ(image.faceX, 80);
  EXPECT_EQ(image.faceHeight, 160);
  EXPECT_EQ(GetMessageWindowState().textLeft, 80 + 160 + 16);
  ReadingSettings::Instance().SetCurrentLineRead(true);
  SetMessageText("あいうえお");
  ReadingSettings::Instance().SetCurrentLineRead(false);
  InvalidateMessageWindow();
  Frame f;
  ASSERT_TRUE(Capture(&f));
  const std::uint8_t* centre = f.At(80, 310);  // design (160, 620), frame / 2
  EXPECT_GT(centre[2], 200);
  EXPECT_LT(centre[1], 40);
  EXPECT_EQ(f.Ink(40, 272, 120, 350), 0);  // no text over the face
  int read_coloured = 0, white = 0;
  for (int y = 272; y < 350; ++y) {
    for (int x = 128; x < 600; ++x) {
      const std::uint8_t* p = f.At(x, y);
      if (p[0] > 200 && p[1] > 180 && p[2] < 170) ++read_coloured;  // #96DCF5
      if (p[0] > 230 && p[1] > 230 && p[2] > 230) ++white;
    }
  }
  EXPECT_GT(read_coloured, 20);
  EXPECT_EQ(white, 0);

  // A face that does not load leaves the text where the area puts it.
  face.ShowManual("face/missing", "");
  EXPECT_TRUE(image.pixels.empty());
  EXPECT_EQ(GetMessageWindowState().textLeft, 80);
}

// The face belongs to the window's still pictures: the advance icon and the
// plain fill of a window without pictures are drawn over it, the fill blended
// over both.
TEST_F(MessageWindowRenderTest, TheFaceLiesUnderTheAdvanceIconAndThePlainFill) {
  FaceScope scope;
  MessageFace& face = scope.face;
  SetMessageWindowClientSizeSource([](int* w, int* h) {
    *w = 1280;
    *h = 720;
    return true;
  });
  SetMessageBackgroundColour("#0000FF");
  SetBackgroundOpacity(0.5f);
  // A 100x100 face at the text area's corner, the text (and its fill) not
  // moved aside.
  face.areaX = 80;
  face.areaY = 540;
  face.areaWidth = 100;
  face.areaHeight = 100;
  face.textShift = 0;
  face.ShowManual("face/red", "");
  ASSERT_FALSE(GetFaceWindowImage().pixels.empty());
  ASSERT_EQ(GetMessageWindowState().textLeft, 80);
  // A green 20x20 icon on the face.
  MessageWindowState& s = GetMessageWindowState();
  s.advanceIconImage = Solid(20, 20, 0xFF00FF00);
  s.iconSheetWidth = s.iconSheetHeight = 20;
  SetAdvanceIconPos(100, 560);
  SetMessageText("");
  InvalidateMessageWindow();
  const TextCanvas* canvas = GetMessageWindowCanvasForTest();
  ASSERT_NE(canvas, nullptr);
  auto px = [&](int x, int y) { return canvas->Pixels() + static_cast<std::size_t>(y) * canvas->Stride() + x * 4; };
  // The half-opaque blue fill over the green icon over the red face; over
  // the face alone; over nothing beside it.
  const std::uint8_t* on_icon = px(110, 570);
  EXPECT_NEAR(on_icon[0], 128, 3);
  EXPECT_NEAR(on_icon[1], 127, 3);
  EXPECT_EQ(on_icon[2], 0);
  EXPECT_EQ(on_icon[3], 255);
  const std::uint8_t* on_face = px(90, 620);
  EXPECT_NEAR(on_face[0], 128, 3);
  EXPECT_NEAR(on_face[2], 127, 3);
  EXPECT_EQ(on_face[3], 255);
  const std::uint8_t* beside = px(300, 620);
  EXPECT_EQ(beside[0], 255);
  EXPECT_EQ(beside[2], 0);
  EXPECT_NEAR(beside[3], 127, 2);
}

TEST_F(MessageWindowRenderTest, TextCutAtTheBottomIsLoggedOncePerMessageWithItsSource) {
  SetTextSpeed(0);
  SetMessageWindowVisible(true);
  SetRunMode("debug");
  DebugCapture capture;
  // Five 32-pixel lines fit the 160-pixel area; the sixth and seventh are cut.
  SetMessageSource("scenario/long.txt", 42);
  SetMessageText("一\n二\n三\n四\n五\n六\n七");
  InvalidateMessageWindow();
  InvalidateMessageWindow();
  const std::string log = capture.Text();
  const std::string needle = "（scenario/long.txt 42行目）: \"一 二 三";
  ASSERT_NE(log.find(needle), std::string::npos) << log;
  EXPECT_EQ(log.find(needle), log.rfind(needle)) << "logged once";
  // A message that fits says nothing; a script's text names no file.
  capture.Clear();
  SetMessageText("一\n二");
  InvalidateMessageWindow();
  EXPECT_FALSE(capture.Contains("入りきらず"));
  SetMessageSource({}, 0);
  SetMessageText("一\n二\n三\n四\n五\n六\n七");
  InvalidateMessageWindow();
  EXPECT_TRUE(capture.Contains("入りきらず、入らない分は表示されません（シナリオ外）")) << capture.Text();
  SetRunMode("release");
}

// The image moved one pixel to the right, its first column repeated.
ImageBgra ShiftedRight(const ImageBgra& image) {
  ImageBgra out = image;
  for (int y = 0; y < image.height; ++y) {
    const std::uint8_t* row = image.pixels.data() + static_cast<std::size_t>(y) * image.stride;
    std::copy(row, row + (image.width - 1) * 4, out.pixels.begin() + static_cast<std::ptrdiff_t>(y) * image.stride + 4);
  }
  return out;
}

// Text outside the BMP, ruby on a line below another and under the name,
// ruby wider than its base, and a tall face, each drawn and compared with its golden frame. The
// goldens are strict: the same frame one pixel to the side fails.
TEST_F(MessageWindowRenderTest, SurrogatesRubyLinesAndATallFaceMatchTheirGoldens) {
  FaceScope scope;
  MessageFace& face = scope.face;

  struct Case {
    const char* name;
    const char* speaker;
    const char* text;
    const char* face;
  };
  const Case cases[] = {
      {"surrogate_pairs", "", "𝐀𝐁𝐂𝐃 𠮷野家 a𝑥b 𝟏𝟐𝟑", ""},
      {"ruby_lines", "アキ", "<ruby=かん>漢</ruby><ruby=じ>字</ruby>の行\nつぎの<ruby=ぎょう>行</ruby>にも\n三行目",
       ""},
      // Ruby wider than its base: side by side without overlapping, the
      // first inside the text area.
      {"ruby_wide", "",
       "<ruby=あいうえおか>亜</ruby><ruby=かきくけこさ>伊</ruby><ruby=さしすせそ>宇</ruby>と<ruby=なまえよみ>名</ruby>"
       "<ruby=にるよみ>似</ruby>",
       ""},
      {"tall_face", "", "顔の横の文", "face/tall"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    face.ShowManual(c.face, "");
    if (*c.speaker) {
      SetSpeakerName(c.speaker);
    } else {
      ClearSpeakerName();
    }
    SetMessageText(c.text);
    InvalidateMessageWindow();
    Frame f;
    ASSERT_TRUE(Capture(&f));
    const ImageBgra image = f.Crop(0, 200, kFrameW, 160);
    EXPECT_TRUE(MatchesGolden(image, c.name, GoldenTolerance{2, 0.0005}));
    if (std::getenv("TORVEX_UPDATE_GOLDEN") == nullptr) {
      // The same frame one pixel to the right, and one pixel down.
      EXPECT_FALSE(MatchesGolden(ShiftedRight(image), c.name, GoldenTolerance{2, 0.0005}));
      EXPECT_FALSE(MatchesGolden(f.Crop(0, 199, kFrameW, 160), c.name, GoldenTolerance{2, 0.0005}));
    }
  }
  // The tall face is fitted to the box height, centred across and standing
  // on the box's bottom.
  const FaceDrawRect r = FittedFaceRect(GetFaceWindowImage());
  EXPECT_DOUBLE_EQ(r.width, 80.0);
  EXPECT_DOUBLE_EQ(r.height, 160.0);
  EXPECT_DOUBLE_EQ(r.x, 80.0 + 40.0);
  EXPECT_DOUBLE_EQ(r.y, 540.0);
  ClearSpeakerName();
}

// The window keeps its stored position; its placement is held inside the
// client, at 0 when it is larger than the client.
TEST(MessageWindowPlacement, ClampsTheStoredPositionIntoTheClient) {
  const struct {
    int x, y, textWidth, clientWidth;
    int placedX, placedY;
  } cases[] = {
      {1500, 500, 1000, 1280, 280, 500},
      {1500, 500, 1400, 1280, 0, 500},
      {-30, 900, 400, 1280, 0, 520},  // 200 high in a 720 high client
      {1500, 0, 1000, 0, 1500, 0},    // no extent along x: not clamped
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.textWidth);
    MessageWindowState s;
    s.x = c.x;
    s.y = c.y;
    s.textAreaW = c.textWidth;
    s.textAreaH = 200;
    s.visible = 1;
    const MessageWindowRect r = PlaceMessageWindow(s, c.clientWidth, 720);
    EXPECT_EQ(std::vector<int>({r.x, r.y, r.width, r.height}), std::vector<int>({c.placedX, c.placedY, c.textWidth, 200}));
    EXPECT_TRUE(r.shown);
    EXPECT_EQ(s.x, c.x);
  }
  MessageWindowState empty;  // nothing to size it by: 1x1
  const MessageWindowRect r = PlaceMessageWindow(empty, 1280, 720);
  EXPECT_EQ(std::vector<int>({r.width, r.height}), std::vector<int>({1, 1}));
  EXPECT_FALSE(r.shown);
}

}  // namespace
}  // namespace torvex
