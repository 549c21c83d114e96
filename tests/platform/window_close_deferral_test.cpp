// A window's close asked for by the window system (the message a window
// manager sends on the close box or Alt+F4) inside work the end for a lost
// display waits for (X server needed, e.g. Xvfb): the close raises the quit
// latch at once, as SIGTERM does, where the click that came before it waits
// for the work's end; the window's own close comes after the work, once.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "e2e/e2e_support.h"
#include "e2e/x11_window_manager.h"
#include "platform/pump.h"
#include "platform/window.h"
#include "x11_pump.h"

namespace torvex {
namespace {

class WindowCloseDeferralTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!StartX11TestPump(&why)) GTEST_SKIP() << why;
    if (!e2e::OnPath("xdotool")) GTEST_SKIP() << "xdotool is not installed";
    std::string error;
    WindowCallbacks callbacks;
    // Each close is answered no: the window stays.
    callbacks.close_requested = [this] {
      ++closes;
      return false;
    };
    callbacks.mouse_button = [this](int, int, int, bool down) {
      if (down) ++presses;
    };
    WindowCreateInfo info;
    info.title = "close";
    info.client_width = 200;
    info.client_height = 120;
    info.visible = true;
    window = CreatePlatformWindow(info, std::move(callbacks), &error);
    ASSERT_TRUE(window) << error;
    window->Show();
    native = window->NativeInfo();
    ASSERT_EQ(native.type, NativeWindowInfo::Type::kXcb);
    for (int i = 0; i < 20; ++i) PumpPendingMessages();
  }
  void TearDown() override {
    window.reset();
    ClearQuit();
  }

  // A click of the X server's own (XTest) on the drawing area.
  void Click() {
    EXPECT_EQ(e2e::RunTool({"xdotool", "mousemove", "--window", std::to_string(native.window), "20", "20", "click",
                            "1"},
                           {std::string("DISPLAY=") + std::getenv("DISPLAY")}),
              0);
  }

  // Pumps until `done` holds, ten seconds at most.
  bool PumpUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      WaitEventOrMessage(nullptr, 10);
    }
    return true;
  }

  std::unique_ptr<PlatformWindow> window;
  NativeWindowInfo native;
  int closes = 0;
  int presses = 0;
};

TEST_F(WindowCloseDeferralTest, AClosesIsAQuitAtOnceAndReachesTheWindowAfterTheWork) {
  BeginDisplayEndDeferral();
  // The click goes first (xdotool waits for the server before it ends), so
  // it stands before the close in the toolkit's queue.
  Click();
  ASSERT_TRUE(e2e::SendDeleteWindow(std::getenv("DISPLAY"), std::to_string(native.window)));
  EXPECT_TRUE(PumpUntil([] { return IsQuitPending(); })) << "the close waited for the work's end";
  EXPECT_EQ(closes, 0);
  EXPECT_EQ(presses, 0) << "the click did not wait for the work's end";
  ClearQuit();
  EndDisplayEndDeferral();
  // The click, then the close, in the order they came.
  EXPECT_TRUE(PumpUntil([this] { return closes > 0; }));
  EXPECT_EQ(presses, 1);
  EXPECT_EQ(closes, 1);
}

}  // namespace
}  // namespace torvex
