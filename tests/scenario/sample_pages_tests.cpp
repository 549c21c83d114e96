// The sample game's pages chapter played into an offscreen render core: a
// full NVL page and a vertically written page, each compared at half the
// design size (640x360) with a golden image.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "platform/image_codec.h"
#include "platform/pump.h"
#include "platform/window.h"
#include "scenario/sample_game_folder.h"
#include "render/render_test_support.h"
#include "runtime/core/core_test_hooks.h"
#include "runtime/media/media_folders.h"
#include "runtime/render/render_core.h"
#include "runtime/save/read_flags.h"
#include "runtime/save/location/save_location.h"
#include "runtime/scenario/scenario_engine.h"
#include "runtime/scenario/scenario_macros.h"
#include "runtime/scenario/scenario_waits.h"
#include "runtime/script/system_script_engine.h"
#include "runtime/script/system_script_files.h"
#include "runtime/script/system_script_scenario.h"
#include "runtime/text/message_window.h"
#include "runtime/text/nvl_page.h"
#include "text/golden_image.h"

namespace torvex {
namespace {

constexpr int kFrameW = 1280;
constexpr int kFrameH = 720;

// The frame at half size (2 x 2 averages), opaque.
ImageBgra HalfSize(int width, int height, const std::vector<std::uint8_t>& px) {
  ImageBgra out;
  out.width = width / 2;
  out.height = height / 2;
  out.stride = out.width * 4;
  out.pixels.resize(static_cast<std::size_t>(out.stride) * out.height);
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      for (int c = 0; c < 3; ++c) {
        int sum = 0;
        for (int k = 0; k < 4; ++k) {
          sum += px[(static_cast<std::size_t>(2 * y + k / 2) * width + 2 * x + k % 2) * 4 + c];
        }
        out.pixels[(static_cast<std::size_t>(y) * out.width + x) * 4 + c] = static_cast<std::uint8_t>(sum / 4);
      }
      out.pixels[(static_cast<std::size_t>(y) * out.width + x) * 4 + 3] = 255;
    }
  }
  return out;
}

// Columns (x) holding bright text in the frame.
std::pair<int, int> TextColumns(const ImageBgra& image) {
  int first = image.width, last = -1;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      if (image.pixels[(static_cast<std::size_t>(y) * image.width + x) * 4 + 1] > 160) {
        first = std::min(first, x);
        last = std::max(last, x);
      }
    }
  }
  return {first, last};
}

class SamplePages : public ::testing::Test {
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
    m_window = CreatePlatformWindow(WindowCreateInfo{"pages", 320, 240, true}, {});
    ASSERT_NE(m_window, nullptr);
    m_game = CopySampleGame("sample-pages");
    ASSERT_FALSE(m_game.empty());
    ClearQuit();
    ClearQuitRequest();
    s_core->ReleaseOverlay();
    SetMessageWindowRenderCore(s_core);
    SetMessageWindowClientSizeSource([](int* w, int* h) {
      *w = kFrameW;
      *h = kFrameH;
      return true;
    });
    ResetMessageWindowForTest();
    // The pages are seen for the first time: lines other tests of this
    // program marked read would be drawn in the read colour.
    ReadFlags::Set().clear();
  }
  void TearDown() override {
    if (!s_core) return;
    SetScenarioWaitPassHookForTesting(nullptr);
    SetMessageWindowClientSizeSource(nullptr);
    ResetMessageWindowForTest();
    ClearQuit();
    ClearQuitRequest();
    m_window.reset();
    while (PumpPendingMessages() > 0) {
    }
    RemoveSampleGame(m_game);
  }

  static RenderCore* s_core;
  std::unique_ptr<PlatformWindow> m_window;
  std::string m_game;
};
RenderCore* SamplePages::s_core = nullptr;

TEST_F(SamplePages, NvlPageAndVerticalPageMatchTheirGoldenImages) {
  ScenarioScriptEngine scenario;
  SystemScriptEngine system;
  system.SetScenarioEngine(&scenario);
  std::string result;
  system.ExecuteString("Scripts.execStorage(\"system/Config\");", result);
  system.ExecuteString("Include(\"system/MessageWindow\");", result);

  // The chapter marks the wait of each page's last line; every fifth pass clicks on.
  std::map<int, ImageBgra> frames;
  std::map<int, std::size_t> paragraphs;
  int passes = 0;
  SetScenarioWaitPassHookForTesting([&] {
    auto it = scenario.variables.find("page_shown");
    const int shown = it == scenario.variables.end() ? 0 : it->second;
    if (shown > 0 && frames.count(shown) == 0) {
      CompleteMessageText();
      InvalidateMessageWindow();
      s_core->DrawFrame();
      int w = 0, h = 0;
      std::vector<std::uint8_t> pixels;
      ASSERT_TRUE(s_core->CaptureFrameBgra32(&w, &h, &pixels));
      frames[shown] = HalfSize(w, h, pixels);
      paragraphs[shown] = GetNvlPageState().paragraphs.size();
      if (shown == 2) PostQuit(0);
    }
    if (++passes % 5 == 0) {
      InputEvent click;
      click.kind = InputKind::kMouseDown;
      click.button = MouseButton::kLeft;
      click.x = 10;
      click.y = 10;
      InjectInputEvent(click);
      click.kind = InputKind::kMouseUp;
      InjectInputEvent(click);
    }
  });
  // The chapter opens with a choice of its own; the pages start after it.
  system.ExecuteString("System.jumpScenario(\"scenario/pages.txt\", \"pages\")", result);
  SetScenarioWaitPassHookForTesting(nullptr);

  ASSERT_EQ(frames.size(), 2u) << result;
  EXPECT_EQ(paragraphs[1], 4u);
  EXPECT_EQ(paragraphs[2], 3u);
  // Horizontal text starts at the area's left; vertical columns fill from the right.
  const auto [h_first, h_last] = TextColumns(frames[1]);
  const auto [v_first, v_last] = TextColumns(frames[2]);
  EXPECT_LT(h_first, 80);
  EXPECT_GT(v_last, 520);
  EXPECT_GT(v_first, 200) << "three paragraphs fill only the right part";
  // Text covers little of a page: a missing line must not pass as antialiasing.
  EXPECT_TRUE(MatchesGolden(frames[1], "sample_nvl_page"));
  EXPECT_TRUE(MatchesGolden(frames[2], "sample_vertical_page"));
}

}  // namespace
}  // namespace torvex
