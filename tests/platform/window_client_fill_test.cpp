// The drawing area of a window (X server needed, e.g. Xvfb): it shows the
// fill colour until something is drawn, a new colour at once, and a
// repaint the toolkit is asked for leaves a picture put into it alone.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "e2e/x11_window_manager.h"
#include "platform/pump.h"
#include "platform/window.h"
#include "platform/x11_image_put.h"
#include "x11_pump.h"

namespace torvex {
namespace {

constexpr int kFillWidth = 160, kFillHeight = 90;

class WindowClientFillTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!StartX11TestPump(&why)) GTEST_SKIP() << why;
    std::string error;
    WindowCreateInfo info;
    info.title = "fill";
    info.client_width = kFillWidth;
    info.client_height = kFillHeight;
    info.visible = true;
    window = CreatePlatformWindow(info, WindowCallbacks{}, &error);
    ASSERT_TRUE(window) << error;
    window->Show();
    Settle();
    native = window->NativeInfo();
    ASSERT_EQ(native.type, NativeWindowInfo::Type::kXcb);
  }
  void TearDown() override {
    window.reset();
    ClearQuit();
  }
  // Lets the toolkit handle what is queued and waits for the server.
  void Settle() {
    for (int i = 0; i < 20; ++i) PumpPendingMessages();
    if (native.display != nullptr) {
      auto* c = static_cast<xcb_connection_t*>(native.display);
      std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }
  }
  // Pixels of the drawing area that differ from `want` (B, G, R, X rows;
  // null: every pixel `rgb`).
  int Wrong(const std::vector<std::uint8_t>* want, std::uint32_t rgb) {
    int w = 0, h = 0;
    std::vector<std::uint8_t> shown;
    if (!e2e::ReadWindowPixels(std::getenv("DISPLAY"), std::to_string(native.window), &w, &h, &shown)) return -1;
    if (w != kFillWidth || h != kFillHeight) return -1;
    int wrong = 0;
    for (std::size_t at = 0; at < shown.size(); at += 4) {
      const std::uint8_t b = want ? (*want)[at] : rgb & 0xFF, g = want ? (*want)[at + 1] : (rgb >> 8) & 0xFF,
                         r = want ? (*want)[at + 2] : (rgb >> 16) & 0xFF;
      if (shown[at] != b || shown[at + 1] != g || shown[at + 2] != r) ++wrong;
    }
    return wrong;
  }
  std::unique_ptr<PlatformWindow> window;
  NativeWindowInfo native;
};

TEST_F(WindowClientFillTest, ShowsTheFillAndLeavesAPutPictureAlone) {
  EXPECT_EQ(Wrong(nullptr, 0x000000), 0) << "black until something is drawn";
  for (std::uint32_t rgb : {0x336699u, 0xC0FFEEu}) {
    window->FillClient(rgb);
    Settle();
    EXPECT_EQ(Wrong(nullptr, rgb), 0) << std::hex << rgb;
  }

  std::vector<std::uint8_t> picture(static_cast<std::size_t>(kFillWidth) * kFillHeight * 4);
  for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<std::uint8_t>(i * 7 + i / 640);
  std::unique_ptr<X11ImagePut> put = X11ImagePut::Create(native.display, static_cast<std::uint32_t>(native.window));
  ASSERT_NE(put, nullptr);
  ASSERT_TRUE(put->Put(picture.data(), kFillWidth, kFillHeight, kFillWidth * 4,
                       {GpuRect{0, 0, kFillWidth, kFillHeight}}));
  Settle();
  ASSERT_EQ(Wrong(&picture, 0), 0);
  window->RequestPaint();
  Settle();
  EXPECT_EQ(Wrong(&picture, 0), 0) << "the repaint painted over the picture";
}

}  // namespace
}  // namespace torvex
