// The frame driver over the engine's pump. Input of our windows is held
// while a run lasts: each poll takes at most kGame2DEventsPerPoll of the
// held events and never passes keys or clicks on to the windows. Input
// that other loops take meanwhile (a pause screen's own wait) reaches the
// driver through the seam's watcher. Keys are read from the key table the
// seam keeps, with press latches so that a tap between two polls counts;
// a key the window's menu took is the menu's until it is released. The pad
// comes from the pad service, probed one slot a second while none is bound.
#include "runtime/game2d/input/frame_driver.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <string_view>
#include <thread>

#include "platform/clock.h"
#include "platform/game_controller.h"
#include "platform/key_state.h"
#include "platform/pump.h"
#include "runtime/core/dev_switches.h"
#include "runtime/core/shell/message_pump.h"
#include "runtime/core/shell/run_loop.h"
#include "runtime/core/work_key.h"

namespace torvex {
namespace {

constexpr int kLeftStickDeadZone = 7849;
constexpr int kRightStickDeadZone = 8689;
constexpr int kTriggerThreshold = 30;
constexpr std::uint64_t kPadProbeIntervalMs = 1000;
// How much sooner than the game's frame time a present may come: a display
// refresh at the same rate that a present waits for is not missed.
constexpr std::uint64_t kPresentEarlyUs = 600;

std::uint64_t PresentSpacingUs(double frames_per_second) {
  const double rate = std::clamp(std::isfinite(frames_per_second) ? frames_per_second : 60.0, 1.0, 1000.0);
  const auto frame_us = static_cast<std::uint64_t>(1e6 / rate);
  return frame_us > 2 * kPresentEarlyUs ? frame_us - kPresentEarlyUs : frame_us;
}

Game2DFrameDriverHooks& DriverHooks() {
  static Game2DFrameDriverHooks hooks;
  return hooks;
}

// A stick component with its dead zone: 0 inside it, else the rest of the
// range scaled to 0..1 with the sign of the value.
float StickWithDeadZone(std::int16_t value, int dead_zone) {
  const int magnitude = value < 0 ? -static_cast<int>(value) : static_cast<int>(value);
  if (magnitude <= dead_zone) return 0.0f;
  float scaled = static_cast<float>(magnitude - dead_zone) / static_cast<float>(32767 - dead_zone);
  if (scaled > 1.0f) scaled = 1.0f;
  return value < 0 ? -scaled : scaled;
}

class Game2DFrameDriverLinux;
// The driver that receives what the seam's watcher sees (one at a time).
Game2DFrameDriverLinux* g_watching_driver = nullptr;

class Game2DFrameDriverLinux final : public IGame2DFrameDriver {
 public:
  Game2DFrameDriverLinux() {
    if (g_watching_driver == nullptr) {
      g_watching_driver = this;
      SetInputWatcher([](const InputEvent& event, bool engine_window, bool menu_key) {
        if (g_watching_driver != nullptr) g_watching_driver->TrackEvent(event, engine_window, menu_key);
      });
    }
  }
  ~Game2DFrameDriverLinux() override {
    if (m_holding) ReleaseHold();
    if (g_watching_driver == this) {
      SetInputWatcher({});
      g_watching_driver = nullptr;
    }
  }

  // A test key let go while something else took the input (a wait of the
  // story, a screen over the game) never reached the watcher; the seam's
  // key table saw it go up.
  void DropReleasedTestKeys() override {
    if (!m_test_mode) return;
    for (std::size_t vk = 1; vk < m_test_keys.size(); ++vk) {
      if (m_test_keys[vk] != 0 && !IsKeyStateDown(static_cast<int>(vk))) m_test_keys[vk] = 0;
    }
  }

  void BeginRun() override {
    if (!m_test_switch_read) {
      m_test_switch_read = true;
      m_test_mode = ReadGame2DTestInputSwitch();
    }
    m_quit_seen = false;
    DropReleasedTestKeys();
    if (!m_holding) {
      BeginInputHold();
      BeginPointerNotes();
      m_holding = true;
    }
    if (m_test_mode && m_position_known) return;
    const Game2DFrameDriverHooks& hooks = DriverHooks();
    int cx = 0, cy = 0;
    if (hooks.windowExists && hooks.windowExists() && hooks.cursorClientPos && hooks.cursorClientPos(&cx, &cy)) {
      SetMousePosition(cx, cy);
      return;
    }
    m_mouse_x = m_mouse_y = 0;
    m_mouse_inside = false;
  }

  bool PollInput(Game2DRawInput& input) override {
    input.Clear();
    const Game2DFrameDriverHooks& hooks = DriverHooks();
    if (hooks.quitRequested && hooks.quitRequested()) {
      m_quit_seen = true;
      return false;
    }
    if (IsQuitPending()) return false;
    {
      NestedPump nested;
      if (hooks.pumpMessages) {
        hooks.pumpMessages();
      } else {
        PumpPendingMessages();
      }
      if (IsQuitPending()) return false;
      InputEvent event;
      for (int n = 0; n < kGame2DEventsPerPoll && PeekInputEvent(&event, kAnyInput | kPointerNotes, true); ++n) {
        TrackEvent(event, true, false);
        const bool left = event.button == MouseButton::kLeft;
        if (event.kind == InputKind::kMouseMove || (left && event.kind != InputKind::kWheel)) {
          if (hooks.mouseActivity) hooks.mouseActivity();
        }
      }
    }
    if (!hooks.windowExists || !hooks.windowExists()) return false;
    // Read at every poll, so that a tap the table kept down goes up again.
    std::uint8_t table[256];
    ReadKeyStates(table);
    if (hooks.windowInFront && hooks.windowInFront()) {
      input.focus = 1;
      for (std::size_t vk = 1; vk < 256; ++vk) input.keys[vk] = (table[vk] & 0x80) != 0 ? 1 : 0;
      if (!m_mouse_inside) {
        input.keys[kVkLeftButton] = input.keys[kVkRightButton] = input.keys[kVkMiddleButton] = 0;
      }
      PollPad(input);
    } else {
      input.focus = 0;
    }
    if (m_test_mode) {
      for (std::size_t i = 0; i < input.keys.size(); ++i) input.keys[i] |= m_test_keys[i];
      input.focus = 1;
    }
    if (input.focus != 0) {
      for (std::size_t i = 0; i < input.keys.size(); ++i) {
        if (m_latches[i] != 0) input.keys[i] = 1;
      }
    }
    m_latches.fill(0);
    for (std::size_t i = 0; i < m_menu_keys.size(); ++i) {
      std::uint8_t& key = m_menu_keys[i];
      if (key == kMenuKeyNone) continue;
      input.keys[i] = 0;
      // A release another loop took still left the key table.
      if (key == kMenuKeyReleased || (key == kMenuKeyHeldInWindow && !IsKeyStateDown(static_cast<int>(i)))) {
        key = kMenuKeyNone;
      }
    }
    if (m_click_captured) {
      input.mouseX = m_click_x;
      input.mouseY = m_click_y;
      m_click_captured = false;
    } else {
      input.mouseX = m_mouse_x;
      input.mouseY = m_mouse_y;
    }
    input.mouseInside = m_mouse_inside ? 1 : 0;
    return true;
  }

  void PresentFrame() override {
    // Where the display's refresh does not hold the present (no vertical
    // sync, a virtual display), the frame waits for its time here, so the
    // loop draws no frame that is never shown.
    std::uint64_t now_us = RealNowUs();
    if (m_last_present_us != 0 && now_us - m_last_present_us < m_present_spacing_us) {
      std::this_thread::sleep_for(std::chrono::microseconds(m_last_present_us + m_present_spacing_us - now_us));
      now_us = RealNowUs();
    }
    // Under the frame clock of test runs the window's frame of the next
    // poll draws the game's layer and moves the clock, one frame the steps
    // count for each step of the game; a present of our own would move the
    // clock once more in between.
    if (IsFrameClock()) {
      m_last_present_us = now_us;
      return;
    }
    const Game2DFrameDriverHooks& hooks = DriverHooks();
    bool presented = false;
    if (hooks.presentFrame) {
      presented = hooks.presentFrame();
    } else {
      const std::uint32_t drawn = GetKeepAliveDrawCount();
      KeepAliveIfStalled();
      presented = GetKeepAliveDrawCount() != drawn;
    }
    if (presented) {
      m_last_present_us = now_us;
    } else {
      SleepMs(1);
    }
  }

  void EndRun() override {
    if (m_holding) ReleaseHold();
  }

  bool QuitRequested() override {
    const Game2DFrameDriverHooks& hooks = DriverHooks();
    return m_quit_seen || (hooks.quitRequested && hooks.quitRequested());
  }

  double NowSeconds() override { return static_cast<double>(NowUs()) / 1e6; }

  std::uint32_t DisplayGeneration() override {
    const Game2DFrameDriverHooks& hooks = DriverHooks();
    return hooks.displayGeneration ? hooks.displayGeneration() : 0;
  }

  void SetFrameRate(double frames_per_second) override { m_present_spacing_us = PresentSpacingUs(frames_per_second); }

  // One input event, taken by the poll or seen by the watcher; `menu_key`:
  // the window's menu takes it.
  void TrackEvent(const InputEvent& event, bool engine_window, bool menu_key) {
    const bool key_event = event.kind == InputKind::kKeyDown || event.kind == InputKind::kKeyUp;
    const bool valid_key = event.key >= 1 && event.key < 256;
    // A key stays held through the window system's automatic repeat.
    const bool repeat_release = event.kind == InputKind::kKeyUp && event.auto_repeat;
    if (key_event && valid_key && TakenByMenu(event, engine_window, menu_key)) return;
    if (m_test_mode && key_event && valid_key && !repeat_release) {
      m_test_keys[static_cast<std::size_t>(event.key)] = event.kind == InputKind::kKeyDown ? 1 : 0;
    }
    if (!engine_window) return;
    const bool left = event.button == MouseButton::kLeft;
    switch (event.kind) {
      case InputKind::kFocusOut:
        // Its key releases go to another window now.
        for (std::uint8_t& key : m_menu_keys) {
          if (key != kMenuKeyNone) key = kMenuKeyReleased;
        }
        m_mouse_inside = false;
        return;
      case InputKind::kMouseLeave:
        m_mouse_inside = false;
        return;
      case InputKind::kKeyDown:
        if (valid_key) m_latches[static_cast<std::size_t>(event.key)] = 1;
        return;
      case InputKind::kMouseMove:
        SetMousePosition(event.x, event.y);
        return;
      case InputKind::kMouseUp:
        if (left) {
          if (m_test_mode) m_test_keys[kVkLeftButton] = 0;
          SetMousePosition(event.x, event.y);
        }
        return;
      case InputKind::kMouseDown:
      case InputKind::kMouseDoubleClick:
        if (left) {
          if (m_test_mode) m_test_keys[kVkLeftButton] = 1;
          SetMousePosition(event.x, event.y);
          if (m_mouse_inside) {
            m_latches[kVkLeftButton] = 1;
            if (!m_click_captured) {
              m_click_captured = true;
              m_click_x = m_mouse_x;
              m_click_y = m_mouse_y;
            }
          }
        } else if (event.button == MouseButton::kRight && m_mouse_inside) {
          m_latches[kVkRightButton] = 1;
        } else if (event.button == MouseButton::kMiddle && m_mouse_inside && event.kind == InputKind::kMouseDown) {
          m_latches[kVkMiddleButton] = 1;
        }
        return;
      default:
        return;
    }
  }

 private:
  // The menu's keys: one press acts in the menu or in the game, never in
  // both. A key the menu took (the Escape that leaves its bar included) is
  // neither latched nor read as down until its release, also when its
  // repeats reach the game after the menu has gone (any press before the
  // release is a repeat: under load the window system's repeat may come
  // unmarked); its release counts once the poll after it has read the key
  // up. True when the press is kept from the game.
  bool TakenByMenu(const InputEvent& event, bool engine_window, bool menu_key) {
    std::uint8_t& key = m_menu_keys[static_cast<std::size_t>(event.key)];
    if (event.kind == InputKind::kKeyDown) {
      if (!menu_key && (key == kMenuKeyNone || key == kMenuKeyReleased)) {
        key = kMenuKeyNone;
        return false;
      }
      // The key table follows the presses that reach the game's window.
      if (engine_window) key = kMenuKeyHeldInWindow;
      if (key == kMenuKeyNone || key == kMenuKeyReleased) key = kMenuKeyHeld;
      return true;
    }
    if (key != kMenuKeyNone && !event.auto_repeat) key = kMenuKeyReleased;
    return false;
  }

  void ReleaseHold() {
    EndPointerNotes();
    EndInputHold();
    m_holding = false;
  }

  void SetMousePosition(int client_x, int client_y) {
    const Game2DFrameDriverHooks& hooks = DriverHooks();
    float x = static_cast<float>(client_x), y = static_cast<float>(client_y);
    m_mouse_inside = hooks.clientToDesign && hooks.clientToDesign(client_x, client_y, &x, &y);
    m_mouse_x = x;
    m_mouse_y = y;
    m_position_known = true;
  }

  void PollPad(Game2DRawInput& input) {
    GamePadState state;
    bool answered = false;
    if (m_bound_pad >= 0) {
      PollGamePads();
      answered = ReadGamePad(m_bound_pad, &state);
      if (!answered) m_bound_pad = -1;
    }
    const std::uint64_t now = NowMs();
    if (m_bound_pad < 0 && now >= m_next_probe_ms) {
      m_next_probe_ms = now + kPadProbeIntervalMs;
      const int slot = m_probe_index;
      m_probe_index = (slot + 1) % kGamePadSlots;
      PollGamePads();
      answered = ReadGamePad(slot, &state);
      if (answered) m_bound_pad = slot;
    }
    if (!answered) {
      input.padConnected = 0;
      return;
    }
    input.padConnected = 1;
    constexpr std::uint16_t kBits[] = {pad_button::kA,         pad_button::kB,           pad_button::kX,
                                       pad_button::kY,         pad_button::kLeftShoulder, pad_button::kRightShoulder};
    for (std::size_t i = 0; i < std::size(kBits); ++i) input.padButtons[i] = (state.buttons & kBits[i]) != 0 ? 1 : 0;
    input.padButtons[g2d_pad::kLeftTrigger] = state.left_trigger > kTriggerThreshold ? 1 : 0;
    input.padButtons[g2d_pad::kRightTrigger] = state.right_trigger > kTriggerThreshold ? 1 : 0;
    constexpr std::uint16_t kRest[] = {pad_button::kBack,     pad_button::kStart,    pad_button::kLeftThumb,
                                       pad_button::kRightThumb, pad_button::kDpadUp,  pad_button::kDpadDown,
                                       pad_button::kDpadLeft,  pad_button::kDpadRight};
    for (std::size_t i = 0; i < std::size(kRest); ++i) {
      input.padButtons[g2d_pad::kBack + i] = (state.buttons & kRest[i]) != 0 ? 1 : 0;
    }
    input.padButtons[g2d_pad::kHome] = (state.buttons & pad_button::kGuide) != 0 ? 1 : 0;
    // The service reports y up positive; the record wants it downward, as
    // the pad itself sends it.
    input.sticks[0] = StickWithDeadZone(state.left_x, kLeftStickDeadZone);
    input.sticks[1] = -StickWithDeadZone(state.left_y, kLeftStickDeadZone);
    input.sticks[2] = StickWithDeadZone(state.right_x, kRightStickDeadZone);
    input.sticks[3] = -StickWithDeadZone(state.right_y, kRightStickDeadZone);
  }

  int m_bound_pad = -1;
  int m_probe_index = 0;
  std::uint64_t m_next_probe_ms = 0;
  std::array<std::uint8_t, 256> m_test_keys{};
  std::array<std::uint8_t, 256> m_latches{};
  // A key the window's menu took: held (seen by a menu of its own), held
  // in the game's window, or released since the last poll.
  static constexpr std::uint8_t kMenuKeyNone = 0, kMenuKeyHeld = 1, kMenuKeyHeldInWindow = 2, kMenuKeyReleased = 3;
  std::array<std::uint8_t, 256> m_menu_keys{};
  bool m_position_known = false;
  bool m_click_captured = false;
  float m_click_x = 0, m_click_y = 0;
  bool m_test_mode = false;
  bool m_test_switch_read = false;
  bool m_quit_seen = false;
  bool m_mouse_inside = false;
  float m_mouse_x = 0, m_mouse_y = 0;
  bool m_holding = false;
  std::uint64_t m_last_present_us = 0;
  std::uint64_t m_present_spacing_us = PresentSpacingUs(60);
};

}  // namespace

void SetGame2DFrameDriverHooks(Game2DFrameDriverHooks hooks) { DriverHooks() = std::move(hooks); }

bool ReadGame2DTestInputSwitch() {
  // A test run keeps our windows from coming to the front, so its keys
  // would never reach a game that waits for the focus.
  if (IsTestNoActivate()) return true;
  const char* value = std::getenv("TORVEX_G2D_TEST_INPUT");
  if (value == nullptr || value[0] == '\0') return false;
  if (IsDistributionBuild()) {
    NoteIgnoredDeveloperSwitch("環境変数 TORVEX_G2D_TEST_INPUT（2D のテスト用の入力）");
    return false;
  }
  return std::string_view(value) == "1";
}

std::unique_ptr<IGame2DFrameDriver> CreateGame2DFrameDriver() { return std::make_unique<Game2DFrameDriverLinux>(); }

}  // namespace torvex
