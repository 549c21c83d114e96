// A window under a modal dialog (X server needed, e.g. Xvfb): the pointer
// moves it missed while the dialog blocked it are made good when the dialog
// is gone, so whatever lit up under the pointer follows where it is now.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/pump.h"
#include "platform/window.h"

namespace torvex {
namespace {

struct Move {
  int x, y;
  bool inside;
};

class WindowModalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    static int argc = 1;
    static char name[] = "platform_window_tests";
    static char* argv[] = {name, nullptr};
    std::string error;
    if (!IsPumpReady() && !InitPump(&argc, argv, &error)) GTEST_SKIP() << "no pump: " << error;
    WindowCallbacks callbacks;
    callbacks.mouse_moved = [this](int x, int y, bool inside) { moves.push_back({x, y, inside}); };
    WindowCreateInfo info;
    info.title = "modal";
    info.client_width = 320;
    info.client_height = 180;
    info.visible = true;
    window = CreatePlatformWindow(info, std::move(callbacks), &error);
    ASSERT_TRUE(window) << error;
    window->Show();
    for (int i = 0; i < 20; ++i) PumpPendingMessages();
  }
  void TearDown() override {
    window.reset();
    ClearQuit();
  }

  // Shows a question over the window while the pointer goes to the client
  // point (or outside the window); the quit latch ends the dialog.
  void AskWhilePointerGoesTo(int x, int y) {
    PostToPump([this, x, y] {
      window->SetCursorPos(x, y);
      PostToPump([] { PostQuit(0); });
    });
    moves.clear();
    ShowTwoButtonDialog(window->Handle(), "question", "?", "Yes", "No", false);
    ClearQuit();
    for (int i = 0; i < 20; ++i) PumpPendingMessages();
  }

  std::unique_ptr<PlatformWindow> window;
  std::vector<Move> moves;
};

TEST_F(WindowModalTest, AfterADialogThePointerIsReportedWhereItIs) {
  struct Case {
    int x, y;
    bool inside;
  };
  for (const Case& c : {Case{40, 30, true}, Case{600, 400, false}, Case{300, 170, true}}) {
    AskWhilePointerGoesTo(c.x, c.y);
    ASSERT_FALSE(moves.empty()) << c.x << "," << c.y;
    EXPECT_EQ(moves.back().inside, c.inside) << c.x << "," << c.y;
    if (c.inside) {
      EXPECT_EQ(moves.back().x, c.x);
      EXPECT_EQ(moves.back().y, c.y);
    }
  }
}

}  // namespace
}  // namespace torvex
