// The host of the 3D action mode, as far as its input needs it: the mouse
// look switch and its raw motion, the key edges of the last poll and the
// view toggle. The action loop itself is not built yet; SetMouseLook and
// PollInput are the input subsystem's (runtime/input/scene3d_action_input.cpp).
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace torvex {

/// One input sample of the action loop, zeroed by the loop before each poll.
struct ActionInputFrame {
  float moveX = 0, moveY = 0;  ///< right and forward, -1..1 after the poll
  float lookX = 0, lookY = 0;  ///< camera turn: raw mouse counts plus scaled stick
  bool run = false, jump = false, attack = false, hold = false, interact = false;
};

class Scene3DActionHost final {
 public:
  /// Switches mouse look: the cursor hidden and kept at the client centre,
  /// relative motion collected into the raw deltas. Nothing when unchanged.
  void SetMouseLook(void* window, bool on);
  /// Fills `frame` from the keyboard (only with the window in front), the
  /// mouse look and player 0's pad; runs one input manager Update.
  void PollInput(void* window, ActionInputFrame* frame);
  /// The loop adds each relative mouse motion while mouse look is on.
  void AddRawMotion(std::int32_t dx, std::int32_t dy);

  bool mouseLook = false;
  std::int32_t centerX = 0, centerY = 0;  ///< screen pixels
  std::int32_t rawDeltaX = 0, rawDeltaY = 0;
  bool spaceWasDown = false, eWasDown = false, fWasDown = false, vWasDown = false, leftWasDown = false;
  bool viewToggle = false;
  bool hudFirst = true, hudSecond = true;
  std::map<std::string, std::int32_t> actorIds;

  /// Whether `window` is the foreground window; tests replace it.
  std::function<bool(void* window)> isForeground;
};

Scene3DActionHost& GetScene3DActionHost();

}  // namespace torvex
