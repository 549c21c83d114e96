// The keyboard and mouse-button state of the engine's windows, as their key
// and button events left it (GetKeyboardState / GetAsyncKeyState). The pump
// fills it from the events of every engine window; tests set it directly.
// Shift, Ctrl and Alt are down under 16, 17 and 18 and, where the window
// system tells which side was pressed, also under 160..165.
// Main thread only.
#pragma once

#include <cstdint>

namespace torvex {

/// Virtual-key codes of the mouse buttons inside the table.
inline constexpr int kVkLeftButton = 0x01, kVkRightButton = 0x02, kVkMiddleButton = 0x04;
/// Virtual-key codes of the keys the input code names.
inline constexpr int kVkBack = 8, kVkTab = 9;
inline constexpr int kVkReturn = 13, kVkShift = 16, kVkControl = 17, kVkAlt = 18, kVkEscape = 27, kVkSpace = 32;
inline constexpr int kVkPageUp = 33, kVkPageDown = 34, kVkEnd = 35, kVkHome = 36;
inline constexpr int kVkLeft = 37, kVkUp = 38, kVkRight = 39, kVkDown = 40, kVkSnapshot = 44;
inline constexpr int kVkA = 65, kVkD = 68, kVkE = 69, kVkF = 70, kVkL = 76, kVkS = 83;
inline constexpr int kVkV = 86, kVkW = 87, kVkX = 88, kVkZ = 90;
inline constexpr int kVkF5 = 116, kVkF9 = 120, kVkF11 = 122, kVkF12 = 123;

/// Marks virtual key `vk` (1..255) down or up; other codes are ignored. A
/// key released before the next ReadKeyStates after its press stays down
/// until that read, so a quick tap is seen once.
void SetKeyStateDown(int vk, bool down);
/// True while virtual key `vk` reads as down.
bool IsKeyStateDown(int vk);
/// True while virtual key `vk` is held now (GetAsyncKeyState's high bit):
/// a tap already released reads as up here, whoever took its events.
bool IsKeyHeldNow(int vk);
/// Copies the 256 states (bit 7 = down, the GetKeyboardState layout), then
/// lets the taps it reported go up.
void ReadKeyStates(std::uint8_t out[256]);
/// Releases every key and button (focus lost, tests).
void ClearKeyStates();

/// Lets a question take only the key presses that begin while it is shown:
/// a key already held when it opens (down in the table above, or seen first
/// as an auto-repeat) is ignored until it has been released, and a release
/// counts only after a press that counted.
class FreshKeyGate final {
 public:
  /// Opens the gate; the keys that read as down now were pressed before.
  FreshKeyGate();
  /// A press of virtual key `vk`: true when it may act.
  bool Press(int vk, bool auto_repeat);
  /// A release of `vk`: true when its press acted. The release half of an
  /// auto-repeat leaves the key held.
  bool Release(int vk, bool auto_repeat);

 private:
  std::uint8_t m_state[256] = {};  ///< 0 up, 1 held from before, 2 pressed since
};

}  // namespace torvex
