// The compositor on a real window (X server needed, e.g. Xvfb): frames are
// presented, paced to the target rate without vertical sync, and the shown
// frame can be read back.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/pump.h"
#include "platform/window.h"
#include "render_test_support.h"
#include "runtime/render/render_core.h"

namespace torvex {
namespace {

class RenderCoreWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY") || !test::AnyVulkanDevice()) GTEST_SKIP() << "no X display or Vulkan device";
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    static int argc = 1;
    static char name[] = "render_core_window_tests";
    static char* argv[] = {name, nullptr};
    std::string error;
    if (!IsPumpReady() && !InitPump(&argc, argv, &error)) GTEST_SKIP() << "no pump: " << error;
    WindowCreateInfo info;
    info.title = "render core";
    info.client_width = 320;
    info.client_height = 180;
    info.visible = true;
    window = CreatePlatformWindow(info, WindowCallbacks{}, &error);
    if (!window) GTEST_SKIP() << "no window: " << error;
    window->Show();
    for (int i = 0; i < 20; ++i) PumpPendingMessages();
  }
  void TearDown() override { window.reset(); }
  std::unique_ptr<PlatformWindow> window;
};

TEST_F(RenderCoreWindowTest, PresentsPacedFramesAndReadsThemBack) {
  RenderCore core;
  ASSERT_TRUE(core.Initialize(window.get()));
  std::vector<std::uint8_t> px(16 * 16 * 4);
  for (std::size_t i = 0; i < px.size(); i += 4) {
    px[i] = 0;
    px[i + 1] = 0;
    px[i + 2] = 255;
    px[i + 3] = 255;
  }
  const int id = core.CreateSystemUiTextureFromBgra32(px.data(), 16, 16, 64);
  ASSERT_GE(id, 1);
  SystemUiSprite s;
  s.textureId = id;
  s.width = 320;
  s.height = 180;
  core.SetSystemUiFadeInMs(0);
  core.SetSystemUiVisible(true);
  core.SetSystemUiSprites(&s, 1);
  core.SetVsyncEnabled(false);
  core.SetTargetFps(60);
  int presented = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 31; ++i) {
    PumpPendingMessages();
    core.DrawFrame();
    core.Present();
    presented += core.LastPresentSucceeded() ? 1 : 0;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(presented, 31);
  // 30 paced intervals at 60 Hz take at least half a second.
  EXPECT_GE(seconds, 0.45);
  core.DrawFrame();
  int w = 0, h = 0;
  std::vector<std::uint8_t> frame;
  ASSERT_TRUE(core.CaptureFrameBgra32(&w, &h, &frame));
  ASSERT_GT(w, 0);
  const std::size_t mid = (static_cast<std::size_t>(h / 2) * w + w / 2) * 4;
  EXPECT_EQ(frame[mid + 2], 255);
  EXPECT_EQ(frame[mid + 0], 0);
  core.Present();
  const int snap = core.SnapshotFrameToTexture();
  EXPECT_GE(snap, 1);
  EXPECT_EQ(core.GetDevice()->ValidationMessageCount(), 0u);
  core.SetVsyncEnabled(true);
  core.Finalize();
}

}  // namespace
}  // namespace torvex
