// The 2D frame driver on a window of ours under the offscreen platform,
// with input posted where the window system sends it: press latches, the
// letterbox test of clicks, the cap of events a poll handles, input other
// loops take, the keys the window's menu takes, the pad's dead zones,
// unbinding and probing, and the test switch.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/clock.h"
#include "platform/debug_output.h"
#include "platform/game_controller.h"
#include "platform/key_state.h"
#include "platform/pump.h"
#include "platform/window.h"
#include "runtime/core/core_test_hooks.h"
#include "runtime/game2d/input/frame_driver.h"
#include "runtime/input/design_pointer.h"

namespace torvex {
namespace {

InputEvent DriverKey(InputKind kind, int vk) {
  InputEvent e;
  e.kind = kind;
  e.key = vk;
  return e;
}

InputEvent DriverMouse(InputKind kind, int x, int y) {
  InputEvent e;
  e.kind = kind;
  e.button = MouseButton::kLeft;
  e.x = x;
  e.y = y;
  return e;
}

// SDL's trigger range for a byte the pad reports.
std::int16_t DriverSdlTrigger(int byte) { return static_cast<std::int16_t>((byte * 32767 + 127) / 255); }

class FrameDriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::unsetenv("TORVEX_G2D_TEST_INPUT");
    std::string error;
    ASSERT_TRUE(InitPump(nullptr, nullptr, &error)) << error;
    // 640 x 240: the design picture is 427 x 240 with bars of 106 pixels
    // left and right.
    m_window = CreatePlatformWindow(WindowCreateInfo{"g2d", 640, 240, true}, {});
    ASSERT_NE(m_window, nullptr);
    m_window->Show();
    while (PumpPendingMessages() > 0) {
    }
    DiscardHeldInput();
    ClearKeyStates();
    ClearQuit();
    PointerWindowProbe probe;
    probe.clientSize = [this](int* w, int* h) {
      m_window->GetClientSize(w, h);
      return true;
    };
    probe.cursorPos = [](int* x, int* y) {
      *x = 320;
      *y = 120;
      return true;
    };
    SetPointerWindowForTest(std::move(probe));
    Game2DFrameDriverHooks hooks;
    hooks.windowExists = [this] { return m_window_exists; };
    hooks.windowInFront = [this] { return m_front; };
    hooks.quitRequested = [this] { return m_quit; };
    hooks.clientToDesign = &ClientToDesignPoint;
    hooks.cursorClientPos = &GetCursorClientPos;
    hooks.presentFrame = [this] {
      ++m_presents;
      return true;
    };
    SetGame2DFrameDriverHooks(std::move(hooks));
  }
  void TearDown() override {
    m_driver.reset();
    SetGame2DFrameDriverHooks({});
    SetPointerWindowForTest({});
    DiscardHeldInput();
    ClearKeyStates();
    m_window.reset();
    ::unsetenv("TORVEX_G2D_TEST_INPUT");
  }
  IGame2DFrameDriver& Start() {
    m_driver.reset();
    m_driver = CreateGame2DFrameDriver();
    m_driver->BeginRun();
    return *m_driver;
  }
  Game2DRawInput Poll() {
    Game2DRawInput input;
    EXPECT_TRUE(m_driver->PollInput(input));
    return input;
  }
  static void Post(const InputEvent& e) { ASSERT_TRUE(InjectInputEvent(e)); }

  std::unique_ptr<PlatformWindow> m_window;
  std::unique_ptr<IGame2DFrameDriver> m_driver;
  bool m_front = true, m_quit = false, m_window_exists = true;
  int m_presents = 0;
};

TEST_F(FrameDriverTest, ATapBetweenTwoPollsIsDownForOnePollAndKeysNeedTheFocus) {
  Start();
  Game2DRawInput input = Poll();
  EXPECT_EQ(input.focus, 1);
  EXPECT_NEAR(input.mouseX, 642.0f, 0.01f) << "the cursor's place when the run began";
  EXPECT_NEAR(input.mouseY, 360.0f, 0.01f);
  EXPECT_EQ(input.mouseInside, 1);
  Post(DriverKey(InputKind::kKeyDown, 'Z'));
  Post(DriverKey(InputKind::kKeyUp, 'Z'));
  EXPECT_EQ(Poll().keys['Z'], 1);
  EXPECT_EQ(Poll().keys['Z'], 0);
  Post(DriverKey(InputKind::kKeyDown, 'X'));
  EXPECT_EQ(Poll().keys['X'], 1);
  EXPECT_EQ(Poll().keys['X'], 1) << "held";
  m_front = false;
  input = Poll();
  EXPECT_EQ(input.focus, 0);
  EXPECT_EQ(input.keys['X'], 0);
  m_front = true;
  Post(DriverKey(InputKind::kKeyUp, 'X'));
  EXPECT_EQ(Poll().keys['X'], 0);
  // Each call presents; the second waits for the game's frame time (60 a
  // second until the game sets its rate) instead of leaving the loop to
  // draw frames that are never shown.
  const std::uint64_t first = RealNowUs();
  m_driver->PresentFrame();
  m_driver->PresentFrame();
  EXPECT_EQ(m_presents, 2);
  EXPECT_GE(RealNowUs() - first, 16000u);
  m_driver->SetFrameRate(20);
  const std::uint64_t slow = RealNowUs();
  m_driver->PresentFrame();
  m_driver->PresentFrame();
  EXPECT_EQ(m_presents, 4);
  EXPECT_GE(RealNowUs() - slow, 2 * 49000u) << "two frame times of a game of 20 frames a second";

  // Quit and a window that is gone stop the loop.
  Game2DRawInput out;
  m_quit = true;
  EXPECT_FALSE(m_driver->PollInput(out));
  EXPECT_TRUE(m_driver->QuitRequested());
  m_quit = false;
  m_driver->BeginRun();
  EXPECT_FALSE(m_driver->QuitRequested());
  m_window_exists = false;
  EXPECT_FALSE(m_driver->PollInput(out));
}

TEST_F(FrameDriverTest, AClickOverTheLetterboxSetsNoLatchAndOneInsideIsCaptured) {
  Start();
  Poll();
  Post(DriverMouse(InputKind::kMouseDown, 50, 100));
  Post(DriverMouse(InputKind::kMouseUp, 50, 100));
  Game2DRawInput input = Poll();
  EXPECT_EQ(input.keys[kVkLeftButton], 0);
  EXPECT_EQ(input.mouseInside, 0);

  // Pressed inside, released and moved on before the poll: the click
  // counts, at the place it happened.
  Post(DriverMouse(InputKind::kMouseDown, 320, 120));
  Post(DriverMouse(InputKind::kMouseUp, 320, 120));
  Post(DriverMouse(InputKind::kMouseMove, 530, 60));
  input = Poll();
  EXPECT_EQ(input.keys[kVkLeftButton], 1);
  EXPECT_NEAR(input.mouseX, 642.0f, 0.01f);
  EXPECT_NEAR(input.mouseY, 360.0f, 0.01f);
  input = Poll();
  EXPECT_EQ(input.keys[kVkLeftButton], 0);
  EXPECT_NEAR(input.mouseX, 1272.0f, 0.01f);
  EXPECT_NEAR(input.mouseY, 180.0f, 0.01f);
  EXPECT_EQ(input.mouseInside, 1);
}

TEST_F(FrameDriverTest, APollHandlesAtMost200EventsAndOtherLoopsInputIsWatched) {
  Start();
  Poll();
  for (int i = 0; i < 125; ++i) {
    Post(DriverKey(InputKind::kKeyDown, 'A'));
    Post(DriverKey(InputKind::kKeyUp, 'A'));
  }
  while (PumpPendingMessages() > 0) {
  }
  ASSERT_EQ(HeldInputCount(), 250u);
  Poll();
  EXPECT_EQ(HeldInputCount(), 50u);
  Poll();
  EXPECT_EQ(HeldInputCount(), 0u);

  // Between runs another loop takes the input: the driver still sees the
  // click through the seam.
  m_driver->EndRun();
  Post(DriverMouse(InputKind::kMouseDown, 530, 60));
  Post(DriverMouse(InputKind::kMouseUp, 530, 60));
  while (PumpPendingMessages() > 0) {
  }
  EXPECT_EQ(HeldInputCount(), 0u);
  m_driver->BeginRun();
  const Game2DRawInput input = Poll();
  EXPECT_EQ(input.keys[kVkLeftButton], 1);
  EXPECT_NEAR(input.mouseX, 1272.0f, 0.01f);
}

// The key that leaves the window's menu bar is the menu's, in the game's
// key table and in the test input alike: not down while it is held, its
// repeats after the bar has gone included, nor once released; the press
// after its release is the game's again. A key the bar did not take is the
// game's.
TEST_F(FrameDriverTest, TheKeyThatLeavesTheMenuBarIsNotTheGames) {
  MenuItemSpec game;
  game.id = 1;
  game.text = "&Game";
  game.children.push_back(MenuItemSpec{});
  game.children.back().id = 2;
  game.children.back().text = "&Save";
  m_window->SetMenuBar({game});
  m_window->SetMenuBarVisible(true);
  for (const bool test_input : {false, true}) {
    SCOPED_TRACE(test_input ? "test input" : "key table");
    if (test_input) ::setenv("TORVEX_G2D_TEST_INPUT", "1", 1);
    Start();
    Poll();
    // Pressed and released before the poll.
    ASSERT_TRUE(m_window->EnterMenuBarKeyboard());
    Post(DriverKey(InputKind::kKeyDown, kVkEscape));
    Post(DriverKey(InputKind::kKeyUp, kVkEscape));
    while (PumpPendingMessages() > 0) {
    }
    ASSERT_FALSE(m_window->IsMenuBarKeyboardActive());
    EXPECT_EQ(Poll().keys[kVkEscape], 0);
    EXPECT_EQ(Poll().keys[kVkEscape], 0);
    // Held on: its repeats reach the game's window, then the release.
    ASSERT_TRUE(m_window->EnterMenuBarKeyboard());
    Post(DriverKey(InputKind::kKeyDown, kVkEscape));
    EXPECT_EQ(Poll().keys[kVkEscape], 0);
    InputEvent repeat = DriverKey(InputKind::kKeyDown, kVkEscape);
    repeat.auto_repeat = true;
    Post(repeat);
    EXPECT_EQ(Poll().keys[kVkEscape], 0);
    // A repeat the window system left unmarked is no fresh press either.
    Post(DriverKey(InputKind::kKeyDown, kVkEscape));
    EXPECT_EQ(Poll().keys[kVkEscape], 0);
    Post(DriverKey(InputKind::kKeyUp, kVkEscape));
    EXPECT_EQ(Poll().keys[kVkEscape], 0);
    Post(DriverKey(InputKind::kKeyDown, kVkEscape));
    Post(DriverKey(InputKind::kKeyUp, kVkEscape));
    EXPECT_EQ(Poll().keys[kVkEscape], 1) << "a fresh press";
    EXPECT_EQ(Poll().keys[kVkEscape], 0);
    Post(DriverKey(InputKind::kKeyDown, 'Z'));
    EXPECT_EQ(Poll().keys['Z'], 1);
    Post(DriverKey(InputKind::kKeyUp, 'Z'));
    Poll();
  }
}

TEST_F(FrameDriverTest, PadDeadZonesTriggersUnplugAndALaterPadFoundWithinFourSeconds) {
  ManualClock clock;
  auto pad = std::make_unique<VirtualGamePad>();
  ASSERT_TRUE(pad->IsAttached());
  Start();
  ASSERT_EQ(Poll().padConnected, 1);
  pad->SetSdlAxes(7000, 32767, -32768, 0);
  pad->SetSdlTriggers(DriverSdlTrigger(31), DriverSdlTrigger(30));
  pad->SetButtons(pad_button::kA | pad_button::kStart | pad_button::kDpadLeft);
  Game2DRawInput input = Poll();
  EXPECT_EQ(input.sticks[0], 0.0f) << "7000 lies in the left dead zone";
  EXPECT_EQ(input.sticks[1], 1.0f) << "down is positive";
  EXPECT_EQ(input.sticks[2], -1.0f);
  EXPECT_EQ(input.sticks[3], 0.0f);
  EXPECT_EQ(input.padButtons[6], 1);
  EXPECT_EQ(input.padButtons[7], 0);
  EXPECT_EQ(input.padButtons[0], 1);
  EXPECT_EQ(input.padButtons[9], 1);
  EXPECT_EQ(input.padButtons[14], 1);
  EXPECT_EQ(input.padButtons[1] + input.padButtons[12] + input.padButtons[16], 0);
  // The guide button is the last one, Home.
  pad->SetButtons(pad_button::kGuide | pad_button::kDpadRight);
  input = Poll();
  EXPECT_EQ(input.padButtons[16], 1);
  EXPECT_EQ(input.padButtons[15], 1);
  EXPECT_EQ(input.padButtons[0] + input.padButtons[9] + input.padButtons[14], 0);
  pad->SetSdlAxes(-32768, -8000, 8689, 8690);
  input = Poll();
  EXPECT_EQ(input.sticks[0], -1.0f);
  EXPECT_NEAR(input.sticks[1], -151.0f / 24918.0f, 1e-6f);
  EXPECT_EQ(input.sticks[2], 0.0f) << "8689 lies in the right dead zone";
  EXPECT_GT(input.sticks[3], 0.0f);

  pad.reset();
  EXPECT_EQ(Poll().padConnected, 0) << "unbound at once";
  pad = std::make_unique<VirtualGamePad>();
  ASSERT_TRUE(pad->IsAttached());
  int waited_ms = 0;
  while (Poll().padConnected == 0 && waited_ms <= 4000) {
    clock.AdvanceMs(100);
    waited_ms += 100;
  }
  EXPECT_LE(waited_ms, 4000);
  EXPECT_GT(waited_ms, 0) << "probed once a second";
  pad.reset();
  Poll();
}

TEST_F(FrameDriverTest, TestSwitchCountsKeyEventsWithoutFocusAndIsIgnoredInADistribution) {
  for (const auto& [value, on] : {std::pair{"1", true}, {"11", false}, {"2", false}, {"", false}}) {
    ::setenv("TORVEX_G2D_TEST_INPUT", value, 1);
    EXPECT_EQ(ReadGame2DTestInputSwitch(), on) << value;
  }

  ::setenv("TORVEX_G2D_TEST_INPUT", "1", 1);
  m_front = false;
  Start();
  Game2DRawInput input = Poll();
  EXPECT_EQ(input.focus, 1);
  Post(DriverKey(InputKind::kKeyDown, 'Q'));
  EXPECT_EQ(Poll().keys['Q'], 1);
  EXPECT_EQ(Poll().keys['Q'], 1) << "held until its release";
  // The window system's automatic repeat: a release marked as a repeat, and
  // in a later poll the press after it. The key stays held through both.
  InputEvent repeat = DriverKey(InputKind::kKeyUp, 'Q');
  repeat.auto_repeat = true;
  Post(repeat);
  EXPECT_EQ(Poll().keys['Q'], 1) << "a repeat's release";
  repeat.kind = InputKind::kKeyDown;
  Post(repeat);
  EXPECT_EQ(Poll().keys['Q'], 1) << "a repeat's press";
  Post(DriverKey(InputKind::kKeyUp, 'Q'));
  EXPECT_EQ(Poll().keys['Q'], 0);

  {
    DebugCapture capture;
    SetDistributionBuildForTests(true);
    EXPECT_FALSE(ReadGame2DTestInputSwitch());
    EXPECT_FALSE(ReadGame2DTestInputSwitch());
    SetDistributionBuildForTests(std::nullopt);
    const std::string text = capture.Text();
    const std::string line = "[WorkKey] 配布物のため 環境変数 TORVEX_G2D_TEST_INPUT（2D のテスト用の入力） を無視します";
    const std::size_t first = text.find(line);
    ASSERT_NE(first, std::string::npos) << text;
    EXPECT_EQ(text.find(line, first + 1), std::string::npos) << "once";
  }

  // Without the switch the same events need the focus.
  ::unsetenv("TORVEX_G2D_TEST_INPUT");
  Start();
  Post(DriverKey(InputKind::kKeyDown, 'Q'));
  input = Poll();
  EXPECT_EQ(input.focus, 0);
  EXPECT_EQ(input.keys['Q'], 0);
  Post(DriverKey(InputKind::kKeyUp, 'Q'));
  Poll();
}

}  // namespace
}  // namespace torvex
