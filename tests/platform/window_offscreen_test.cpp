// A window on the offscreen platform: showing it touches none of the
// toolkit's window-sized backing store, since nobody could see its picture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "platform/pump.h"
#include "platform/window.h"

namespace torvex {
namespace {

// Resident anonymous memory of this process in KB (RssAnon), -1 unknown.
long ResidentAnonKb() {
  std::ifstream status("/proc/self/status");
  std::string key;
  long kb = -1;
  while (status >> key) {
    if (key == "RssAnon:") {
      status >> kb;
      break;
    }
    status.ignore(1 << 12, '\n');
  }
  return kb;
}

std::unique_ptr<PlatformWindow> ShowWindow(int width, int height) {
  WindowCreateInfo info;
  info.title = "offscreen";
  info.client_width = width;
  info.client_height = height;
  info.visible = true;
  std::string error;
  std::unique_ptr<PlatformWindow> window = CreatePlatformWindow(info, WindowCallbacks{}, &error);
  EXPECT_TRUE(window) << error;
  if (!window) return window;
  window->Show();
  window->FillClient(0x336699);
  window->RequestPaint();
  for (int i = 0; i < 20; ++i) PumpPendingMessages();
  return window;
}

TEST(WindowOffscreenTest, ShowingAndFillingAWindowTouchesNoFrameSizedMemory) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static int argc = 1;
  static char name[] = "platform_offscreen_window_tests";
  static char* argv[] = {name, nullptr};
  std::string error;
  ASSERT_TRUE(IsPumpReady() || InitPump(&argc, argv, &error)) << error;
  // The first window loads the style, fonts and the platform's own state.
  std::unique_ptr<PlatformWindow> first = ShowWindow(64, 48);
  ASSERT_TRUE(first);
  const long before = ResidentAnonKb();
  ASSERT_GT(before, 0);
  std::unique_ptr<PlatformWindow> window = ShowWindow(1280, 720);
  ASSERT_TRUE(window);
  ASSERT_TRUE(window->IsVisible());
  // A painted 1280x720 backing store alone would be 3600 KB.
  EXPECT_LT(ResidentAnonKb() - before, 1800);
}

}  // namespace
}  // namespace torvex
