// The game-pad watcher: a thread of its own polls the first connected pad
// every 16 ms and turns its buttons into the key events (and, for cancel,
// the right click) that the windows already understand: A is Enter, B
// cancel, the d-pad or left stick the arrow keys with repeat, the left
// shoulder Page Up and start Escape. It publishes whether a pad is connected
// and whether the right shoulder is held while the game is in front (skip).
// Independent of the input manager: it reads the platform's pads itself.
#pragma once

#include <algorithm>

#include <cstdint>
#include <functional>

namespace torvex {

/// Starts the thread once, posting to the pump (input_service.cpp; the
/// primary window exists by then).
void StartGamepadWatcher();
/// Ends and joins the thread (exit); the flags read false afterwards.
void StopGamepadWatcher();
bool IsGamepadConnected();
bool IsGamepadRightShoulderHeld();
void SetGamepadEnabled(bool enabled);
/// Main thread, once per frame: tells the watcher who has the keyboard
/// (input_service.cpp).
void PublishGamepadFocus();

/// Who has the keyboard, as one pass sees it.
struct GamepadFocus {
  bool focus = false;         ///< a window of this program has the keyboard
  bool game_in_front = false; ///< that window is the primary window
};

/// What a pass does to the game; the thread's default posts to the pump,
/// where the events enter as the window system's would.
struct GamepadWatcherSinks {
  std::function<bool(int slot, std::uint16_t* buttons, std::int16_t* left_x, std::int16_t* left_y)> read_pad;
  std::function<GamepadFocus()> focus;
  /// A key event: virtual key, down, repeated press.
  std::function<void(int vk, bool down, bool repeated)> post_key;
  /// The cancel action: a right click in the game window when it is in
  /// front, else Escape down and up to the focused window.
  std::function<void(bool game_in_front)> post_cancel;
  std::function<void(const char* line)> log;
};

/// Starts the thread once with these sinks.
void StartGamepadWatcherWith(GamepadWatcherSinks sinks);
/// Who has the keyboard as the main thread last published it.
void SetGamepadFocus(bool focus, bool game_in_front);
GamepadFocus GetPublishedGamepadFocus();

/// One watcher's state; the thread runs one, tests drive one on their clock.
class GamepadWatcherCore final {
 public:
  explicit GamepadWatcherCore(GamepadWatcherSinks sinks);
  /// One pass at `now_ms`: read the pad, log a change of connection, map
  /// the buttons. `enabled` false maps nothing (held keys are released).
  void Pass(std::uint64_t now_ms, bool enabled);
  bool connected() const { return m_connected; }
  bool right_shoulder_held() const { return m_right_shoulder; }
  /// Passes until the next one that can find a pad: 1 while one is
  /// connected, otherwise those left before every slot is scanned again.
  int PassesUntilRescan() const { return m_connected ? 1 : std::max(1, m_rescan_countdown); }
  /// Counts passes left out while no pad is connected (each would have read
  /// nothing).
  void SkipIdlePasses(int passes) {
    if (!m_connected) m_rescan_countdown -= passes;
  }
  /// The next pass scans every slot (a pad was just added).
  void RequestRescan() { m_rescan_countdown = 0; }

 private:
  struct Entry {
    std::uint16_t mask;
    bool cancel;
    int vk;
    bool repeat;
    std::uint64_t press_ms = 0, last_send_ms = 0;
  };
  void MapButtons(std::uint16_t mask, std::uint64_t now_ms);
  void Send(const Entry& entry, bool down, bool repeated);

  GamepadWatcherSinks m_sinks;
  int m_index = 0;
  int m_rescan_countdown = 0;
  bool m_logged_connected = false;
  bool m_connected = false;
  bool m_right_shoulder = false;
  GamepadFocus m_context;
  Entry m_entries[8];
  std::uint16_t m_previous_mask = 0;
};

}  // namespace torvex
