// The message window preview: typing at the text speed, reuse of the
// texture, the window's place at the bottom of a smaller preview, lines.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/image_codec.h"
#include "platform/pump.h"
#include "platform/text_canvas.h"
#include "render/recording_frame_target.h"
#include "runtime/render/image/image_preload.h"
#include "runtime/text/message_preview.h"
#include "runtime/text/message_window.h"
#include "runtime/storage/storage_resolver.h"

namespace torvex::testing {
namespace {

// Records what is uploaded so the test can read the pixels.
class PixelTarget final : public ComposedFrameTarget {
 public:
  std::uint32_t GetDeviceGeneration() const override { return 0; }
  std::uint32_t GetTextureGeneration() const override { return 0; }
  int GetScaleMode() const override { return 0; }
  void SetSystemUiSprites(const SystemUiSprite*, std::size_t) override {}
  void ClearSystemUiSprites() override {}
  void SetSystemUiVisible(bool) override {}
  void ClearTransitionLayer() override {}
  int CreateSystemUiTextureFromBgra32(const std::uint8_t* p, int w, int h, int stride) override {
    Keep(p, w, h, stride);
    ++creates;
    return 7;
  }
  void ReleaseTexture(int) override {}
  bool UpdateTexturePixels(int, const std::uint8_t* p, int w, int h, int stride) override {
    Keep(p, w, h, stride);
    ++updates;
    return true;
  }
  // Alpha-blind brightness of a pixel (sum of the colour bytes).
  int Brightness(int x, int y) const {
    const std::uint8_t* px = &pixels[static_cast<std::size_t>(y) * width * 4 + static_cast<std::size_t>(x) * 4];
    return px[0] + px[1] + px[2];
  }
  int creates = 0, updates = 0, width = 0;
  std::vector<std::uint8_t> pixels;

 private:
  void Keep(const std::uint8_t* p, int w, int h, int stride) {
    width = w;
    pixels.resize(static_cast<std::size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y) std::copy_n(p + static_cast<std::size_t>(y) * stride, w * 4, &pixels[y * w * 4]);
  }
};

class MessagePreviewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(InitPump(nullptr, nullptr, &error)) << error;
    ResetMessageWindowForTest();
    ResetMessagePreviewRender();
    SetComposedFrameTargetForTest(&m_target);
  }
  void TearDown() override {
    ResetMessagePreviewRender();
    SetComposedFrameTargetForTest(nullptr);
    ResetMessageWindowForTest();
  }
  ManualClock m_clock;
  PixelTarget m_target;
};

TEST_F(MessagePreviewTest, TypesAtTheTextSpeedAndReusesItsTexture) {
  m_clock.AdvanceMs(1000);
  SetTextSpeed(30);
  SetMessagePreview(0, 0, 320, 100, "0123456789", "");
  m_clock.AdvanceMs(250);
  EXPECT_EQ(RenderMessagePreview(), 7);
  EXPECT_EQ(GetMessagePreviewShownAtRender(), 8);
  // Nothing changed: no new drawing.
  EXPECT_EQ(RenderMessagePreview(), 7);
  EXPECT_EQ(m_target.creates + m_target.updates, 1);
  m_clock.AdvanceMs(50);  // 300 ms: all ten, drawn into the same texture
  EXPECT_EQ(RenderMessagePreview(), 7);
  EXPECT_EQ(GetMessagePreviewShownAtRender(), 10);
  EXPECT_EQ(m_target.creates, 1);
  EXPECT_EQ(m_target.updates, 1);
  const std::vector<std::uint8_t> typed = m_target.pixels;
  m_clock.AdvanceMs(1700 - 300);  // the loop starts again
  RenderMessagePreview();
  EXPECT_EQ(GetMessagePreviewShownAtRender(), 0);
  EXPECT_NE(m_target.pixels, typed);
  // The same as a first drawing: nothing typed stays on the kept canvas.
  const std::vector<std::uint8_t> restarted = m_target.pixels;
  ResetMessagePreviewRender();
  RenderMessagePreview();
  EXPECT_EQ(m_target.pixels, restarted);
}

TEST_F(MessagePreviewTest, NeedsRedrawOnlyWhileShownRenderedAndBehind) {
  m_clock.AdvanceMs(1000);
  SetTextSpeed(30);
  SetMessagePreview(0, 0, 320, 100, "0123456789", "");
  m_clock.AdvanceMs(100);
  EXPECT_FALSE(MessagePreviewNeedsRedraw()) << "never rendered";
  RenderMessagePreview();
  EXPECT_FALSE(MessagePreviewNeedsRedraw());
  m_clock.AdvanceMs(100);
  EXPECT_TRUE(MessagePreviewNeedsRedraw()) << "more characters are due";
  ClearMessagePreview();
  EXPECT_FALSE(MessagePreviewNeedsRedraw());
}

TEST_F(MessagePreviewTest, TheWindowSitsAtTheBottomOfASmallerPreview) {
  MessageWindowState& s = GetMessageWindowState();
  auto frame = std::make_shared<ImageBgra>();
  frame->width = 1280;
  frame->height = 196;
  frame->stride = 1280 * 4;
  frame->pixels.assign(static_cast<std::size_t>(frame->stride) * 196, 0xFF);  // opaque white
  s.frameImage = frame;
  s.frameWidth = 1280;
  s.frameHeight = 196;
  SetMessagePreview(0, 0, 640, 200, "", "");
  ASSERT_NE(RenderMessagePreview(), 0);
  EXPECT_EQ(m_target.Brightness(10, 100), 0);  // black above the window
  EXPECT_GT(m_target.Brightness(10, 103), 700);  // the window: 98 rows from row 102
  EXPECT_GT(m_target.Brightness(10, 199), 700);
}

// The scene picture is decoded ahead when the preview is set and stretched
// under the window once; a style change composes the preview again over the
// same picture.
TEST_F(MessagePreviewTest, TheScenePictureStaysUnderAStyleChange) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
      ("torvex_preview_scene_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  ImageBgra red;
  red.width = red.height = 8;
  red.stride = 32;
  red.pixels.resize(8 * 32);
  const std::uint8_t bgra[4] = {0, 0, 255, 255};
  for (std::size_t i = 0; i < red.pixels.size(); i += 4) std::memcpy(&red.pixels[i], bgra, 4);
  std::vector<std::uint8_t> png;
  ASSERT_TRUE(EncodePng(red, &png));
  ASSERT_TRUE(WriteWholeFile((dir / "scene.png").string(), png.data(), png.size()));
  StorageResolver::Instance().SetBaseDir(dir.string());

  // Setting the preview has the picture decoded ahead; drawing it takes it.
  std::vector<std::string> paths;
  ASSERT_EQ(ExpandPreloadName("scene", &paths), 1);
  preload::ImagePreloadStore& store = WinImagePreload::Store();
  const std::string key = PreloadCacheKey(paths[0]);
  SetMessagePreview(0, 0, 64, 40, "", "scene");
  EXPECT_NE(store.StateOf(key), preload::ImagePreloadStore::EntryState::kNone);
  ASSERT_NE(RenderMessagePreview(), 0);
  EXPECT_EQ(store.StateOf(key), preload::ImagePreloadStore::EntryState::kNone);
  EXPECT_EQ(m_target.Brightness(30, 20), 255);
  GetMessageWindowState().textColour ^= 0xFFFFFF;
  RenderMessagePreview();
  EXPECT_EQ(m_target.creates + m_target.updates, 2);
  EXPECT_EQ(m_target.Brightness(30, 20), 255);
  SetMessagePreview(0, 0, 64, 40, "x", "scene");  // the picture the preview has: nothing queued
  EXPECT_EQ(store.StateOf(key), preload::ImagePreloadStore::EntryState::kNone);
  SetMessagePreview(0, 0, 64, 40, "", "");
  RenderMessagePreview();
  EXPECT_EQ(m_target.Brightness(30, 20), 0);

  StorageResolver::Instance().Reset();
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

// A new text or a new font is broken into lines again, as a first drawing would.
TEST_F(MessagePreviewTest, ANewTextOrFontDrawsLikeAFirstDrawing) {
  m_clock.AdvanceMs(1000);
  SetTextSpeed(0);  // every character at once
  SetMessagePreview(0, 0, 1280, 200, "aa", "");
  m_clock.AdvanceMs(300);
  ASSERT_EQ(RenderMessagePreview(), 7);
  const auto first_drawing = [&] {
    const std::vector<std::uint8_t> kept = m_target.pixels;
    ResetMessagePreviewRender();
    RenderMessagePreview();
    EXPECT_EQ(kept, m_target.pixels);
  };
  // Two lines at the default size, more at twice that.
  SetMessagePreview(0, 0, 1280, 200, std::string(150, 'a'), "");
  m_clock.AdvanceMs(300);
  RenderMessagePreview();
  first_drawing();
  GetMessageWindowState().messageFont.family = MapFontFamily("Meiryo");
  GetMessageWindowState().messageFont.pixelHeight = 40;
  RenderMessagePreview();
  first_drawing();
}

TEST_F(MessagePreviewTest, LinesBreakAtLineFeedsAndAtTheWidth) {
  std::unique_ptr<TextCanvas> canvas = TextCanvas::Create(10, 10);
  ASSERT_NE(canvas, nullptr);
  TextFontSpec font;
  font.family = MapFontFamily("Meiryo");
  font.pixelHeight = 20;
  canvas->SetFont(font);
  const double width = canvas->MeasureText(u"aaaa") + 0.5;
  const auto lines = BreakPreviewLines(*canvas, u"aaaaaa\r\nbb\n", width);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].start, 0u);
  EXPECT_EQ(lines[0].length, 4u);
  EXPECT_EQ(lines[1].start, 4u);
  EXPECT_EQ(lines[1].length, 2u);  // the CR is skipped
  EXPECT_EQ(lines[2].start, 8u);
  EXPECT_EQ(lines[2].length, 2u);
}

}  // namespace
}  // namespace torvex::testing
