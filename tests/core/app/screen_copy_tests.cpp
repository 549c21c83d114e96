// Copying a window's client area from the screen under Qt's offscreen
// platform: the capture's way out when the renderer has no frame.
#include <gtest/gtest.h>

#include "platform/pump.h"
#include "platform/window.h"

namespace torvex {
namespace {

TEST(ScreenCopy, CopiesTheClientAreaOfALiveWindowOnly) {
  std::string error;
  ASSERT_TRUE(InitPump(nullptr, nullptr, &error)) << error;
  // Non-zero sizes and a filled buffer show that a refused copy clears its outputs instead of
  // leaving them alone.
  int width = 7, height = 7;
  std::vector<std::uint8_t> pixels{1, 2, 3};
  EXPECT_FALSE(CopyClientAreaFromScreen(nullptr, &width, &height, &pixels));
  EXPECT_EQ(width, 0);
  EXPECT_EQ(height, 0);
  EXPECT_TRUE(pixels.empty());

  WindowCreateInfo info;
  info.client_width = 64;
  info.client_height = 48;
  info.visible = true;
  std::unique_ptr<PlatformWindow> window = CreatePlatformWindow(info, {}, &error);
  ASSERT_NE(window, nullptr) << error;
  // Pumps until a pass handles nothing, so queued window events are dealt with before the size is
  // read and the screen copied.
  while (PumpPendingMessages() > 0) {
  }
  int client_width = 0, client_height = 0;
  window->GetClientSize(&client_width, &client_height);
  ASSERT_TRUE(CopyClientAreaFromScreen(window->Handle(), &width, &height, &pixels));
  EXPECT_EQ(width, client_width);
  EXPECT_EQ(height, client_height);
  // Four bytes per pixel without row padding: a 64 by 48 area gives 12288 bytes.
  EXPECT_EQ(pixels.size(), static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);

  // Taken before the reset, which leaves window null; the stale handle must be refused and the
  // earlier copy's width set back to 0.
  const WindowHandle gone = window->Handle();
  window.reset();
  EXPECT_FALSE(CopyClientAreaFromScreen(gone, &width, &height, &pixels));
  EXPECT_EQ(width, 0);
}

}  // namespace
}  // namespace torvex
