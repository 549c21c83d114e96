// Real X input through the one input seam: xdotool (XTEST) on a private Xvfb
// presses keys in a window of ours, and the input manager reads them from
// the key table that the pump fills.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/cursor_display.h"
#include "platform/game_controller.h"
#include "platform/key_state.h"
#include "platform/pump.h"
#include "platform/window.h"
#include "pump_until.h"
#include "xdotool_run.h"
#include "runtime/input/gamepad_watcher.h"
#include "runtime/input/input_manager.h"

namespace torvex {
namespace {

using testing::PumpUntil;

int XDoTool(std::vector<std::string> args) { return testing::RunXDoTool(std::move(args)); }

bool OnPath(const char* tool) {
  const std::string command = std::string("command -v ") + tool + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

constexpr const char* kTitle = "input keys under xdotool";

// The xcb pump on the test's X server: empty when it runs, else why not.
std::string XPumpMissing() {
  if (std::getenv("DISPLAY") == nullptr || !OnPath("xdotool")) return "no X display or xdotool";
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  static int argc = 1;
  static char name[] = "input_x11_tests";
  static char* argv[] = {name, nullptr};
  std::string error;
  if (!IsPumpReady() && !InitPump(&argc, argv, &error)) return "no pump: " + error;
  return {};
}

// Without a window manager nobody gives a new window the keyboard: the X
// server's focus follows the pointer, which Qt does not count as its window
// being active, and the game reads its keys only from the window in front.
// A window shown under a pointer that is already there (as a resumed game's
// window comes up under it), and one the pointer enters only after it is
// shown, each takes the keyboard itself, with no click and no request from
// the desktop. Runs first (before the windows focused on purpose below).
TEST(RealKeysWithoutWindowManager, AWindowShownTakesTheKeyboardWithoutAClick) {
  if (const std::string missing = XPumpMissing(); !missing.empty()) GTEST_SKIP() << missing;
  std::string error;
  for (const bool pointer_first : {true, false}) {
    SCOPED_TRACE(pointer_first ? "the pointer there before the window" : "the pointer entering after");
    ASSERT_EQ(XDoTool({"mousemove", pointer_first ? "100" : "900", pointer_first ? "100" : "900"}), 0);
    WindowCreateInfo info;
    info.title = "keys of a window nobody focused";
    info.client_width = 320;
    info.client_height = 180;
    std::unique_ptr<PlatformWindow> window = CreatePlatformWindow(info, WindowCallbacks{}, &error);
    ASSERT_TRUE(window) << error;
    ClearKeyStates();
    window->Show();
    ASSERT_EQ(XDoTool({"search", "--sync", "--onlyvisible", "--name", info.title}), 0);
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_TRUE(window->GetFrameRect(&x, &y, &width, &height));
    ASSERT_TRUE(x <= 100 && y <= 100 && x + width > 100 && y + height > 100) << "placed at " << x << "," << y;
    if (!pointer_first) ASSERT_EQ(XDoTool({"mousemove", "100", "100"}), 0);
    const WindowHandle handle = window->Handle();
    EXPECT_TRUE(PumpUntil([handle] { return GetActiveWindowHandle() == handle; })) << "the window is not in front";
    ASSERT_EQ(XDoTool({"keydown", "Down"}), 0);
    EXPECT_TRUE(PumpUntil([] { return IsKeyStateDown(40); }));
    ASSERT_EQ(XDoTool({"keyup", "Down"}), 0);
    // The table keeps a released key down until it is read once.
    EXPECT_TRUE(PumpUntil([] {
      std::uint8_t keys[256];
      ReadKeyStates(keys);
      return !IsKeyStateDown(40);
    }));
    window.reset();
    PumpPendingMessages();
  }
  ClearKeyStates();
}

class RealKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string missing = XPumpMissing(); !missing.empty()) GTEST_SKIP() << missing;
    std::string error;
    WindowCreateInfo info;
    info.title = kTitle;
    info.client_width = 320;
    info.client_height = 180;
    info.visible = true;
    WindowCallbacks callbacks;
    callbacks.key_pressed = [this](int key, std::uint32_t modifiers) {
      m_window_keys.emplace_back(key, modifiers);
      return false;
    };
    m_window = CreatePlatformWindow(info, std::move(callbacks), &error);
    ASSERT_TRUE(m_window) << error;
    m_window->Show();
    PumpPendingMessages();
    // Mapped and focused before any key is sent; never a sleep.
    ASSERT_EQ(XDoTool({"search", "--sync", "--onlyvisible", "--name", kTitle, "windowfocus", "--sync", "%1"}), 0);
    PumpUntil([] { return GetActiveWindowHandle() != nullptr; });
    ClearKeyStates();
    InputManager::Instance().Shutdown();
    InputManager::Instance().Update();
  }
  void TearDown() override {
    m_window.reset();
    ClearKeyStates();
    InputManager::Instance().Shutdown();
  }
  std::unique_ptr<PlatformWindow> m_window;
  std::vector<std::pair<int, std::uint32_t>> m_window_keys;  ///< what reached the window's own key handler
};

TEST_F(RealKeysTest, CtrlHeldSkipsWhileHeldAndATapIsSeenOnce) {
  InputManager& m = InputManager::Instance();
  ASSERT_EQ(XDoTool({"keydown", "Control_L"}), 0);
  ASSERT_TRUE(PumpUntil([] { return IsKeyStateDown(17); }));
  m.Update();
  EXPECT_TRUE(m.IsSkipRequested());
  EXPECT_TRUE(m.IsSkipHeld());
  for (int i = 0; i < 3; ++i) {
    WaitEventOrMessage(nullptr, 20);
    m.Update();
    EXPECT_FALSE(m.IsSkipRequested());
    EXPECT_TRUE(m.IsSkipHeld());
  }
  ASSERT_EQ(XDoTool({"keyup", "Control_L"}), 0);
  ASSERT_TRUE(PumpUntil([] { return !IsKeyStateDown(17); }));
  m.Update();
  EXPECT_FALSE(m.IsSkipHeld());

  // A press and its release between two Updates: F11 and Return each once.
  struct Tap {
    const char* key;
    int vk;
    bool (InputManager::*query)() const;
  } taps[] = {{"F11", 122, &InputManager::IsFullscreenToggleRequested},
              {"Return", 13, &InputManager::IsAdvanceTextRequested}};
  for (const Tap& tap : taps) {
    ASSERT_EQ(XDoTool({"key", tap.key}), 0);
    ASSERT_TRUE(PumpUntil([&] { return IsKeyStateDown(tap.vk); })) << tap.key;
    for (int i = 0; i < 20; ++i) WaitEventOrMessage(nullptr, 10);  // the release arrives too
    m.Update();
    EXPECT_TRUE((m.*tap.query)()) << tap.key;
    m.Update();
    EXPECT_FALSE((m.*tap.query)()) << tap.key;
    EXPECT_FALSE(m.IsKeyDown(tap.vk)) << tap.key;
  }
}

// Each side of Shift, Ctrl and Alt: the shared code and the side's own one;
// all go up with the release. A left key leaves the right one's code up
// (xdotool holds the left key of a modifier beside a right one it sends).
TEST_F(RealKeysTest, ModifiersAreDownUnderTheirSidesCodeToo) {
  struct Side {
    const char* key;
    int shared, side, other;  // other: 0 when not checked
  } sides[] = {{"Shift_L", 16, 160, 161}, {"Shift_R", 16, 161, 0},   {"Control_L", 17, 162, 163},
               {"Control_R", 17, 163, 0}, {"Alt_L", 18, 164, 165},   {"Alt_R", 18, 165, 0}};
  for (const Side& s : sides) {
    ASSERT_EQ(XDoTool({"keydown", s.key}), 0);
    ASSERT_TRUE(PumpUntil([&] { return IsKeyStateDown(s.shared); })) << s.key;
    std::uint8_t table[256];
    ReadKeyStates(table);
    EXPECT_NE(table[s.side] & 0x80, 0) << s.key;
    if (s.other != 0) EXPECT_EQ(table[s.other] & 0x80, 0) << s.key;
    ASSERT_EQ(XDoTool({"keyup", s.key}), 0);
    ASSERT_TRUE(PumpUntil([&] { return !IsKeyStateDown(s.shared); })) << s.key;
    EXPECT_FALSE(IsKeyStateDown(s.side)) << s.key;
  }
}

// Alt+Enter is the window's own key: it reaches the window's handler, also
// while a wait holds the input, and is no input of the game's (no Return in
// the key table, no held event, nothing to select or advance).
TEST_F(RealKeysTest, AltEnterReachesTheWindowAndIsNoGameInput) {
  InputManager& m = InputManager::Instance();
  for (const bool held : {false, true}) {
    SCOPED_TRACE(held ? "input held" : "input not held");
    m_window_keys.clear();
    if (held) BeginInputHold();
    ASSERT_EQ(XDoTool({"key", "alt+Return"}), 0);
    ASSERT_TRUE(PumpUntil([this] { return !m_window_keys.empty(); }));
    for (int i = 0; i < 10; ++i) WaitEventOrMessage(nullptr, 10);  // the releases arrive too
    std::erase_if(m_window_keys, [](const auto& key) { return key.first == 0x12; });  // Alt on its own
    EXPECT_EQ(m_window_keys, (std::vector<std::pair<int, std::uint32_t>>{{0x0D, kModAlt}}));
    EXPECT_FALSE(IsKeyStateDown(13));
    InputEvent event;
    bool return_seen = false;
    while (PeekInputEvent(&event, kAnyInput, true)) return_seen = return_seen || event.key == 13;
    EXPECT_FALSE(return_seen);
    if (held) EndInputHold();
    m.Update();
    EXPECT_FALSE(m.IsSelectRequested());
    EXPECT_FALSE(m.IsAdvanceTextRequested());
  }
}

TEST_F(RealKeysTest, MouseButtons) {
  InputManager& m = InputManager::Instance();
  ASSERT_EQ(XDoTool({"search", "--onlyvisible", "--name", kTitle, "mousemove", "--window", "%1", "100", "100",
                     "mousedown", "3"}),
            0);
  ASSERT_TRUE(PumpUntil([] { return IsKeyStateDown(kVkRightButton); }));
  m.Update();
  EXPECT_TRUE(m.IsRightClicked());
  EXPECT_TRUE(m.IsSystemMenuRequested());
  ASSERT_EQ(XDoTool({"mouseup", "3"}), 0);
  ASSERT_TRUE(PumpUntil([] { return !IsKeyStateDown(kVkRightButton); }));
  m.Update();
  EXPECT_FALSE(m.IsRightPressed());
}

// A release of a key the X server still holds down is the first half of an
// automatic repeat whose press has not come in yet (the toolkit pairs the
// two only when both are in its queue): the key stays down in the key table
// and the release passes the seam as a repeat. xdotool's release sent to the
// window comes from another client while XTEST holds the key down; the real
// release after it lets the key go.
TEST_F(RealKeysTest, AReleaseWhileTheServerHoldsTheKeyIsARepeat) {
  constexpr int kRight = 39;
  std::vector<InputEvent> releases;
  SetInputWatcher([&releases](const InputEvent& event, bool, bool) {
    if (event.kind == InputKind::kKeyUp && event.key == kRight) releases.push_back(event);
  });
  struct WatcherOff {
    ~WatcherOff() { SetInputWatcher({}); }
  } watcher_off;
  ASSERT_EQ(XDoTool({"keydown", "Right"}), 0);
  ASSERT_TRUE(PumpUntil([] { return IsKeyStateDown(kRight); }));
  std::uint8_t table[256];
  ReadKeyStates(table);  // a frame has seen the press
  // Sent to the drawing child (not the focused window), xdotool's release
  // goes through the server as an event of its own, not through XTEST.
  const NativeWindowInfo native = m_window->NativeInfo();
  ASSERT_EQ(native.type, NativeWindowInfo::Type::kXcb);
  ASSERT_EQ(XDoTool({"keyup", "--window", std::to_string(native.window), "Right"}), 0);
  EXPECT_TRUE(PumpUntil([&] { return !releases.empty(); }));
  for (int frame = 0; frame < 2; ++frame) {
    ReadKeyStates(table);
    EXPECT_NE(table[kRight] & 0x80, 0) << "frame " << frame;
  }
  for (const InputEvent& release : releases) EXPECT_TRUE(release.auto_repeat);
  releases.clear();
  ASSERT_EQ(XDoTool({"keyup", "Right"}), 0);
  EXPECT_TRUE(PumpUntil([] { return !IsKeyStateDown(kRight); }));
  ASSERT_FALSE(releases.empty());
  EXPECT_FALSE(releases.back().auto_repeat);
}

// With the manager given the window, relative mode measures the pointer's
// moves between Updates; locked (mode 2) it puts the pointer back at the
// client centre after each, so the next Update measures from there.
TEST_F(RealKeysTest, RelativeMouseModeMeasuresMovesAndRecentresWhenLocked) {
  InputManager& m = InputManager::Instance();
  m.Shutdown();
  ASSERT_TRUE(m.Initialize(m_window->Handle(), nullptr));
  DesktopRect client, monitor;
  ASSERT_TRUE(GetClientAndMonitorRects(m_window->Handle(), &client, &monitor));
  const int cx = client.x + client.width / 2, cy = client.y + client.height / 2;
  ASSERT_EQ(XDoTool({"mousemove", "--sync", std::to_string(client.x + 10), std::to_string(client.y + 10)}), 0);
  m.EnableRelativeMouseMode();
  ASSERT_EQ(XDoTool({"mousemove_relative", "--sync", "--", "25", "-7"}), 0);
  m.Update();
  int dx = 0, dy = 0;
  m.GetMouseDelta(&dx, &dy);
  EXPECT_EQ(dx, 25);
  EXPECT_EQ(dy, -7);
  m.Update();
  m.GetMouseDelta(&dx, &dy);
  EXPECT_EQ(dx * 1000 + dy, 0) << "no move, no delta";

  m.LockCursor();
  int x = 0, y = 0;
  ASSERT_TRUE(GetPointerScreenPos(&x, &y));
  EXPECT_EQ(x, cx);
  EXPECT_EQ(y, cy);
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(XDoTool({"mousemove_relative", "--sync", "--", "30", "-20"}), 0);
    m.Update();
    m.GetMouseDelta(&dx, &dy);
    EXPECT_EQ(dx, 30) << i;
    EXPECT_EQ(dy, -20) << i;
    ASSERT_TRUE(GetPointerScreenPos(&x, &y));
    EXPECT_EQ(x * 10000 + y, cx * 10000 + cy) << "back at the centre";
  }
  m.UnlockCursor();
  m.DisableRelativeMouseMode();
  m.Shutdown();
}

// A dialog the game shows answers the pad through the watcher: A presses
// its default button (Yes), B cancels it (No). A dialog the keys never reach
// is ended by a quit after 10 s.
TEST_F(RealKeysTest, PadButtonsAnswerADialogShownByTheGame) {
  for (const bool accept : {true, false}) {
    SCOPED_TRACE(accept ? "A" : "B");
    // The game's window has the keyboard when the dialog comes up.
    ASSERT_EQ(XDoTool({"search", "--sync", "--onlyvisible", "--name", kTitle, "windowfocus", "--sync", "%1"}), 0);
    ASSERT_TRUE(PumpUntil([] { return GetActiveWindowHandle() != nullptr; }));
    VirtualGamePad pad;
    ASSERT_TRUE(pad.IsAttached());
    StartGamepadWatcher();
    std::atomic<bool> answered{false};
    std::thread watchdog([&answered] {
      for (int i = 0; i < 1000 && !answered; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (!answered) PostQuit(1);
    });
    // Pressed from inside the dialog's own loop, once the dialog is up.
    PostToPump([&pad, accept] { pad.SetButtons(accept ? pad_button::kA : pad_button::kB); });
    const bool answer = ShowTwoButtonDialog(m_window->Handle(), "pad dialog", "Go on?", "Yes", "No", false);
    answered = true;
    watchdog.join();
    pad.SetButtons(0);
    StopGamepadWatcher();
    EXPECT_FALSE(IsQuitPending()) << "the dialog never got the pad's key";
    ClearQuit();
    EXPECT_EQ(answer, accept);
    PollGamePads();
  }
}

}  // namespace
}  // namespace torvex
