// The compositor on a real window (X server needed, e.g. Xvfb): frames are
// presented, paced to the target rate without vertical sync, and the shown
// frame can be read back.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/debug_output.h"
#include "platform/pump.h"
#include "platform/window.h"
#include "e2e/x11_window_manager.h"
#include "render_test_support.h"
#include "runtime/render/render_core.h"

namespace torvex {
namespace {

// A ground over the whole w x h frame and a size x size box at (x, y) on it.
void ShowGroundAndBox(RenderCore& core, int ground, int box, int w, int h, int x, int y, int size) {
  SystemUiSprite list[2];
  list[0].textureId = ground;
  list[0].width = w;
  list[0].height = h;
  list[1].textureId = box;
  list[1].x = x;
  list[1].y = y;
  list[1].width = list[1].height = size;
  core.SetSystemUiSprites(list, 2);
}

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
    WindowCallbacks callbacks;
    callbacks.paint_needed = [this] {
      if (exposed) exposed();
    };
    window = CreatePlatformWindow(info, std::move(callbacks), &error);
    if (!window) GTEST_SKIP() << "no window: " << error;
    window->Show();
    for (int i = 0; i < 20; ++i) PumpPendingMessages();
  }
  void TearDown() override { window.reset(); }
  std::unique_ptr<PlatformWindow> window;
  std::function<void()> exposed;  ///< the window's expose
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

// A resize of the window, however it came, is laid out before the next
// frame is drawn: the listener hears the new size once, the buffers have it
// already (a picture composed there is drawn whole), and frames at an
// unchanged size call it no more.
TEST_F(RenderCoreWindowTest, TheFrameAfterAResizeIsLaidOutForTheNewSizeFirst) {
  RenderCore core;
  ASSERT_TRUE(core.Initialize(window.get()));
  core.SetVsyncEnabled(false);
  std::vector<std::pair<int, int>> heard;
  std::pair<std::uint32_t, std::uint32_t> buffers_then;
  core.SetFrameSizeListener([&](int w, int h) {
    heard.emplace_back(w, h);
    buffers_then = {core.GetDevice()->SwapChain()->Width(), core.GetDevice()->SwapChain()->Height()};
  });
  const auto frame = [&] {
    PumpPendingMessages();
    core.FitFrameToWindow();
    core.DrawFrame();
    core.Present();
  };
  frame();
  frame();
  EXPECT_TRUE(heard.empty()) << "the first size is the one the picture was made for";
  for (const auto& [w, h] : {std::pair{400, 300}, std::pair{240, 200}}) {
    window->SetClientSize(w, h);
    int cw = 0, ch = 0;
    for (int i = 0; i < 200 && (cw != w || ch != h); ++i) {
      WaitEventOrMessage(nullptr, 5);
      PumpPendingMessages();
      window->GetClientSize(&cw, &ch);
    }
    ASSERT_EQ(std::make_pair(cw, ch), std::make_pair(w, h));
    frame();
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.back(), std::make_pair(w, h));
    EXPECT_EQ(buffers_then, std::make_pair(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h)));
    const std::size_t count = heard.size();
    frame();
    frame();
    EXPECT_EQ(heard.size(), count) << "an unchanged size is laid out once";
  }
  EXPECT_EQ(heard.size(), 2u);
  core.SetFrameSizeListener(nullptr);
  core.Finalize();
}

// After a present the capture shows the frame just presented, not the older
// one that the next image of the swap chain still holds.
TEST_F(RenderCoreWindowTest, CaptureAfterPresentShowsTheLastPresentedFrame) {
  RenderCore core;
  ASSERT_TRUE(core.Initialize(window.get()));
  auto solid = [&](std::uint8_t b, std::uint8_t r) {
    std::vector<std::uint8_t> px(16 * 16 * 4);
    for (std::size_t i = 0; i < px.size(); i += 4) {
      px[i] = b;
      px[i + 1] = 0;
      px[i + 2] = r;
      px[i + 3] = 255;
    }
    return core.CreateSystemUiTextureFromBgra32(px.data(), 16, 16, 64);
  };
  const int red = solid(0, 255), blue = solid(255, 0);
  core.SetSystemUiFadeInMs(0);
  core.SetSystemUiVisible(true);
  core.SetVsyncEnabled(false);
  for (const int id : {red, blue, red, blue}) {
    SCOPED_TRACE(id == red ? "red" : "blue");
    SystemUiSprite s;
    s.textureId = id;
    s.width = 320;
    s.height = 180;
    core.SetSystemUiSprites(&s, 1);
    PumpPendingMessages();
    core.DrawFrame();
    core.Present();
    int w = 0, h = 0;
    std::vector<std::uint8_t> frame;
    ASSERT_TRUE(core.CaptureFrameBgra32(&w, &h, &frame));
    ASSERT_GT(w, 0);
    const std::size_t mid = (static_cast<std::size_t>(h / 2) * w + w / 2) * 4;
    EXPECT_EQ(frame[mid + 0], id == red ? 0 : 255);
    EXPECT_EQ(frame[mid + 2], id == red ? 255 : 0);
  }
  EXPECT_EQ(core.GetDevice()->ValidationMessageCount(), 0u);
  core.SetVsyncEnabled(true);
  core.Finalize();
}

// A window's buffers keep their pixels through presents: each buffer gets
// what changed since the frame last drawn into it, the same as a whole frame.
TEST_F(RenderCoreWindowTest, AFrameDrawnInPartsEqualsTheWholeFrame) {
  RenderCore core;
  ASSERT_TRUE(core.Initialize(window.get()));
  int w = 0, h = 0;
  window->GetClientSize(&w, &h);
  ASSERT_GE(w, 96);
  ASSERT_GE(h, 64);
  test::ExpectPartialFramesMatchWholeOnes(core, w, h);
  core.Finalize();
}

TEST_F(RenderCoreWindowTest, PresentModeFollowsVerticalSyncAndTearingIsReportedTruthfully) {
  RenderCore core;
  DebugCapture capture;
  ASSERT_TRUE(core.Initialize(window.get()));
  int cw = 0, ch = 0, sw = 0, sh = 0, hz = 0;
  window->GetClientSize(&cw, &ch);
  EXPECT_TRUE(capture.Contains("クライアント=" + std::to_string(cw) + "x" + std::to_string(ch) + "\n"));
  if (window->GetScreenMode(&sw, &sh, &hz)) {
    EXPECT_TRUE(capture.Contains("[画面] " + std::to_string(sw) + "x" + std::to_string(sh) + " @"));
  }
  auto frames = [&](int n) {
    for (int i = 0; i < n; ++i) {
      PumpPendingMessages();
      core.DrawFrame();
      core.Present();
      EXPECT_TRUE(core.LastPresentSucceeded());
    }
  };
  core.SetVsyncEnabled(false);
  frames(3);
  GpuSwapChain* chain = core.GetDevice()->SwapChain();
  EXPECT_NE(chain->PresentMode(), GpuPresentMode::kFifo) << "this surface offers no mode without vertical sync";
  EXPECT_EQ(chain->TearingSupported(), chain->PresentMode() == GpuPresentMode::kImmediate);
  core.SetVsyncEnabled(true);
  frames(3);
  EXPECT_EQ(core.GetDevice()->SwapChain()->PresentMode(), GpuPresentMode::kFifo);
  EXPECT_EQ(core.GetDevice()->ValidationMessageCount(), 0u);
  core.Finalize();
}

TEST_F(RenderCoreWindowTest, AFrameThatDrewNothingIsClearedBeforeItIsShown) {
  RenderCore core;
  ASSERT_TRUE(core.Initialize(window.get()));
  core.Present();  // nothing drawn into the acquired buffer
  EXPECT_TRUE(core.LastPresentSucceeded());
  core.Present();
  core.DrawFrame();
  core.Present();
  EXPECT_TRUE(core.LastPresentSucceeded());
  EXPECT_EQ(core.GetDevice()->ValidationMessageCount(), 0u);
  core.Finalize();
}

// Buffers shown with no frame drawn into them are cleared to black: what the
// scaler drew there before is gone, so the next frame into them is whole.
TEST_F(RenderCoreWindowTest, ABufferShownWithoutAFrameIsDrawnWholeAfterwards) {
  RenderCore core;
  ASSERT_TRUE(core.Initialize(window.get()));
  core.SetSkipUnchangedFrames(true);
  core.SetSystemUiFadeInMs(0);
  core.SetSystemUiVisible(true);
  int w = 0, h = 0;
  window->GetClientSize(&w, &h);
  ASSERT_GE(w, 64);
  ASSERT_GE(h, 32);
  // At their own sizes, so that the ground may be drawn in parts.
  std::vector<std::uint8_t> grey(static_cast<std::size_t>(w) * h * 4, 128);
  for (std::size_t i = 3; i < grey.size(); i += 4) grey[i] = 255;
  const std::vector<std::uint8_t> white(8 * 8 * 4, 255);
  const int ground = core.CreateSystemUiTextureFromBgra32(grey.data(), w, h, w * 4);
  const int box = core.CreateSystemUiTextureFromBgra32(white.data(), 8, 8, 32);
  ASSERT_GE(std::min(ground, box), 1);
  auto frame = [&](int box_x) {
    ShowGroundAndBox(core, ground, box, w, h, box_x, 4, 8);
    core.DrawFrame();
  };
  const std::uint32_t buffers = core.GetDevice()->SwapChain()->BufferCount();
  int partial = 0;
  for (std::uint32_t i = 0; i <= buffers; ++i) {
    frame(4 + static_cast<int>(i));
    partial += core.LastFramePartial() ? 1 : 0;
    core.Present();
  }
  EXPECT_GE(partial, 1) << "the box's steps are drawn in parts";
  for (std::uint32_t i = 0; i < buffers; ++i) core.Present();  // each acquired buffer is shown cleared
  frame(20);
  std::vector<std::uint8_t> px;
  int cw = 0, chh = 0;
  ASSERT_TRUE(core.CaptureFrameBgra32(&cw, &chh, &px));
  ASSERT_EQ(px.size(), static_cast<std::size_t>(w) * h * 4);
  const std::size_t corner = (static_cast<std::size_t>(h - 2) * w + (w - 2)) * 4;
  EXPECT_EQ(px[corner], 128) << "the ground away from the box is drawn again";
  EXPECT_EQ(px[(static_cast<std::size_t>(6) * w + 22) * 4], 255) << "the box at its new place";
  EXPECT_EQ(core.GetDevice()->ValidationMessageCount(), 0u);
  core.Finalize();
}

TEST_F(RenderCoreWindowTest, FullScreenWithAMenuBarFitsPicturesIntoTheMonitor) {
  MenuItemSpec file;
  file.text = "&File";
  MenuItemSpec quit;
  quit.id = 1;
  quit.text = "&Quit";
  file.children.push_back(quit);
  window->SetMenuBar({file});
  window->SetMenuBarVisible(true);
  window->SetFullScreen(true);
  for (int i = 0; i < 20; ++i) PumpPendingMessages();
  int sw = 0, sh = 0, hz = 0;
  if (!window->IsFullScreen() || !window->GetScreenMode(&sw, &sh, &hz)) GTEST_SKIP() << "no full screen here";
  RenderCore core;
  ASSERT_TRUE(core.Initialize(window.get()));
  std::vector<std::uint8_t> px(16 * 9 * 4, 255);
  const int id = core.CreateSystemUiTextureFromBgra32(px.data(), 16, 9, 64);
  ASSERT_GE(id, 1);
  SystemUiSprite fitted;  // no rectangle: fitted by the scaler
  fitted.textureId = id;
  core.SetSystemUiFadeInMs(0);
  core.SetSystemUiVisible(true);
  core.SetSystemUiSprites(&fitted, 1);
  PumpPendingMessages();
  core.DrawFrame();
  EXPECT_EQ(core.GetScaler()->LastCall().fit_width, static_cast<std::uint32_t>(sw));
  EXPECT_EQ(core.GetScaler()->LastCall().fit_height, static_cast<std::uint32_t>(sh));
  core.Present();
  // Without the menu bar the frame buffer is the fit area.
  window->SetMenuBarVisible(false);
  for (int i = 0; i < 10; ++i) PumpPendingMessages();
  core.DrawFrame();
  GpuSwapChain* chain = core.GetDevice()->SwapChain();
  EXPECT_EQ(core.GetScaler()->LastCall().fit_width, chain->Width());
  EXPECT_EQ(core.GetScaler()->LastCall().fit_height, chain->Height());
  core.Present();
  EXPECT_EQ(core.GetDevice()->ValidationMessageCount(), 0u);
  core.Finalize();
  window->SetFullScreen(false);
}

// What the X server holds of the window, not what the frame buffer holds:
// a frame sends the window the parts that changed, and after an expose
// (the server keeps no pixels of an uncovered window) all of it again.
TEST_F(RenderCoreWindowTest, TheWindowGetsEveryChangedPartAndAllOfItAfterAnExpose) {
  RenderCore core;
  ASSERT_TRUE(core.Initialize(window.get()));
  int exposes = 0;
  exposed = [&core, &exposes] {
    core.NoteWindowExposed();
    ++exposes;
  };
  core.SetSkipUnchangedFrames(true);
  core.SetSystemUiFadeInMs(0);
  core.SetSystemUiVisible(true);
  core.SetVsyncEnabled(false);
  int w = 0, h = 0;
  window->GetClientSize(&w, &h);
  ASSERT_GE(w, 240);
  ASSERT_GE(h, 140);
  auto solid = [&](std::uint8_t b, std::uint8_t g, std::uint8_t r, int size) {
    std::vector<std::uint8_t> px(static_cast<std::size_t>(size) * size * 4);
    for (std::size_t i = 0; i < px.size(); i += 4) {
      px[i] = b;
      px[i + 1] = g;
      px[i + 2] = r;
      px[i + 3] = 255;
    }
    return core.CreateSystemUiTextureFromBgra32(px.data(), size, size, size * 4);
  };
  const int ground = solid(255, 0, 0, 16), box = solid(0, 0, 255, 16);
  ASSERT_GE(std::min(ground, box), 1);
  auto show = [&](int box_x, int box_y) {
    ShowGroundAndBox(core, ground, box, w, h, box_x, box_y, 16);
    PumpPendingMessages();
    core.DrawFrame();
    core.Present();
    ASSERT_TRUE(core.LastPresentSucceeded());
  };
  const char* display = std::getenv("DISPLAY");
  const std::string id = std::to_string(window->NativeInfo().window);
  // The server's pixel at (x, y) as (b, g, r); all -1 when it cannot be read.
  using Bgr = std::array<int, 3>;
  auto window_pixel = [&](int x, int y) {
    int sw = 0, sh = 0;
    std::vector<std::uint8_t> px;
    if (!e2e::ReadWindowPixels(display, id, &sw, &sh, &px) || x >= sw || y >= sh) return Bgr{-1, -1, -1};
    const std::uint8_t* p = px.data() + (static_cast<std::size_t>(y) * sw + x) * 4;
    return Bgr{p[0], p[1], p[2]};
  };
  const Bgr red{0, 0, 255}, blue{255, 0, 0};
  show(40, 40);
  EXPECT_EQ(window_pixel(48, 48), red);
  EXPECT_EQ(window_pixel(w - 4, h - 4), blue);
  // Moves of the box, each drawn in parts: its old place turns to ground,
  // its new place to box, in the window.
  for (const auto& [x, y] : {std::pair{200, 100}, std::pair{201, 100}, std::pair{40, 120}}) {
    SCOPED_TRACE("box at " + std::to_string(x) + "," + std::to_string(y));
    show(x, y);
    EXPECT_EQ(window_pixel(x + 15, y + 8), red);
    EXPECT_EQ(window_pixel(x - 1, y + 8), blue);
    EXPECT_EQ(window_pixel(48, 48), blue);
  }
  // The server loses the window's pixels: painted over, then exposed.
  const int exposes_before = exposes;
  xcb_connection_t* c = xcb_connect(display, nullptr);
  ASSERT_EQ(xcb_connection_has_error(c), 0);
  const xcb_window_t xid = static_cast<xcb_window_t>(window->NativeInfo().window);
  const xcb_gcontext_t gc = xcb_generate_id(c);
  const std::uint32_t black = 0;
  xcb_create_gc(c, gc, xid, XCB_GC_FOREGROUND, &black);
  const xcb_rectangle_t all{0, 0, static_cast<std::uint16_t>(w), static_cast<std::uint16_t>(h)};
  xcb_poly_fill_rectangle(c, xid, gc, 1, &all);
  xcb_clear_area(c, 1, xid, 0, 0, 0, 0);
  xcb_free_gc(c, gc);
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  xcb_disconnect(c);
  ASSERT_NE(window_pixel(48, 128), red);
  // The expose comes through the window's event thread, some time after the
  // server sent it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (exposes == exposes_before && std::chrono::steady_clock::now() < deadline) {
    PumpPendingMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_GT(exposes, exposes_before) << "the window was not told of the expose";
  show(40, 120);  // nothing changed in the picture
  EXPECT_EQ(window_pixel(48, 128), red) << "the exposed window shows the picture again";
  EXPECT_EQ(window_pixel(w - 4, 4), blue);
  EXPECT_EQ(core.GetDevice()->ValidationMessageCount(), 0u);
  exposed = nullptr;
  core.SetVsyncEnabled(true);
  core.Finalize();
}

}  // namespace
}  // namespace torvex
