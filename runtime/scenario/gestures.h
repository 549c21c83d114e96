// Mouse gestures of the click wait: a drag out of a 48-pixel square around
// the press, or the wheel turned while a button is held, names a direction
// that the player's gesture settings turn into an action.
#pragma once

#include <cstdint>
#include <string>

namespace torvex {

/// The press being tracked for a gesture (one per process: a press made
/// during one line may be released during the next).
struct GestureTracker {
  bool pressed = false;
  bool leftButton = false;
  bool wheelUsed = false;
  bool pressSeen = false;
  bool advanceRequested = false;
  std::int32_t startX = 0;
  std::int32_t startY = 0;

  static GestureTracker& Instance();
  /// "up", "down", "left", "right" for a pointer 48 pixels or more away from
  /// the press point (ties go sideways), empty otherwise or without a press.
  std::string Direction(std::int32_t x, std::int32_t y) const;
  /// Direction of a release at (x, y); the press is no longer tracked.
  std::string TakeDirection(std::int32_t x, std::int32_t y);
};

/// Runs the action the player bound to the gesture `name`; true when the
/// gesture was bound (and gestures are on). "advance" only raises
/// `advanceRequested`; other actions go to the message window's buttons.
bool RunGestureAction(const std::string& name);

}  // namespace torvex
