// Game pads (XInput's place): one service owns the SDL game controllers and
// hands out copies of their state taken under its lock, so the main thread
// and the pad watcher's thread read the same pads. Pads take slots 0..3 in
// the order they appear; a slot is freed when its pad goes.
#pragma once

#include <cstdint>

namespace torvex {

/// Button bits in the XInput layout.
namespace pad_button {
inline constexpr std::uint16_t kDpadUp = 0x0001, kDpadDown = 0x0002, kDpadLeft = 0x0004, kDpadRight = 0x0008;
inline constexpr std::uint16_t kStart = 0x0010, kBack = 0x0020, kLeftThumb = 0x0040, kRightThumb = 0x0080;
inline constexpr std::uint16_t kLeftShoulder = 0x0100, kRightShoulder = 0x0200;
/// The guide (home) button, where XInput's extended state puts it; the
/// desktop or a game overlay may take it before the engine sees it.
inline constexpr std::uint16_t kGuide = 0x0400;
inline constexpr std::uint16_t kA = 0x1000, kB = 0x2000, kX = 0x4000, kY = 0x8000;
}  // namespace pad_button

/// One pad as XInput reports it: sticks -32768..32767 with Y up positive,
/// triggers 0..255.
struct GamePadState {
  std::uint16_t buttons = 0;
  std::uint8_t left_trigger = 0, right_trigger = 0;
  std::int16_t left_x = 0, left_y = 0, right_x = 0, right_y = 0;
};

inline constexpr int kGamePadSlots = 4;

/// Reads the pads once: SDL's update, pads added and removed. Starts SDL's
/// game-controller part on first use (false when it cannot start). Any
/// thread; calls are serialised.
bool PollGamePads();
/// The state of the pad in `slot` as the last poll read it; false (and a
/// cleared state) when the slot has no pad.
bool ReadGamePad(int slot, GamePadState* out);
/// Sets the motors of the pad in `slot` (low- and high-frequency motor,
/// 0..65535); they keep turning until set again. Nothing without a pad.
void SetGamePadRumble(int slot, std::uint16_t low, std::uint16_t high);
/// Called (on the attaching thread) when a pad made in memory appears, so a
/// watcher that polls seldom while no pad is connected can look at once.
void SetGamePadAddedListener(void (*listener)());
/// Counts the pads that appeared since start (a new pad raises it).
std::uint64_t GamePadArrivals();
/// Closes the pads and SDL's game-controller part (exit).
void ShutdownGamePads();

/// A pad that exists only in memory (SDL's virtual joystick, attached as a
/// game controller), for tests and the test switch. It appears at the next
/// poll. Main thread or the test's thread; never two at once.
class VirtualGamePad final {
 public:
  VirtualGamePad();
  ~VirtualGamePad();
  VirtualGamePad(const VirtualGamePad&) = delete;
  VirtualGamePad& operator=(const VirtualGamePad&) = delete;
  bool IsAttached() const { return m_device >= 0; }
  /// XInput button bits (`pad_button`) held down; the rest released.
  void SetButtons(std::uint16_t buttons);
  /// Sticks in SDL's range with Y down positive, as a pad sends them.
  void SetSdlAxes(std::int16_t left_x, std::int16_t left_y, std::int16_t right_x, std::int16_t right_y);
  /// Triggers in SDL's range 0..32767.
  void SetSdlTriggers(std::int16_t left, std::int16_t right);
  /// The last motor speeds the engine asked for (-1 before any).
  int LastLowRumble() const;
  int LastHighRumble() const;

 private:
  int m_device = -1;
};

}  // namespace torvex
