/*
 * Turns a pointer's distance from the press point into a direction name, and a gesture name into
 * the action configured for it. The press state lives in one shared tracker, which also carries
 * the advance request raised here.
 */
#include "runtime/scenario/gestures.h"

#include <cstdlib>

#include "runtime/core/debug_log.h"
#include "runtime/core/user_config.h"
#include "runtime/text/message_buttons.h"

namespace torvex {

namespace {

constexpr std::int32_t kGestureSquare = 48;

}  // namespace

GestureTracker& GestureTracker::Instance() {
  static GestureTracker tracker;
  return tracker;
}

std::string GestureTracker::Direction(std::int32_t x, std::int32_t y) const {
  if (!pressed) return std::string();
  const std::int32_t dx = x - startX;
  const std::int32_t dy = y - startY;
  // One axis reaching 48 is enough. From a press at (100, 100), a pointer at (130, 40) gives dx 30
  // and dy -60, hence "up".
  if (std::abs(dx) < kGestureSquare && std::abs(dy) < kGestureSquare) return std::string();
  if (std::abs(dx) < std::abs(dy)) return dy <= 0 ? "up" : "down";
  return dx <= 0 ? "left" : "right";
}

std::string GestureTracker::TakeDirection(std::int32_t x, std::int32_t y) {
  // Must be read before the press is cleared, because Direction answers empty without one.
  std::string direction = Direction(x, y);
  pressed = false;
  return direction;
}

bool RunGestureAction(const std::string& name) {
  const UserConfig& config = UserConfig::Instance();
  if (!config.mouseGesture) return false;
  const std::string action = config.GetGestureAction(name);
  if (action.empty() || action == "none") return false;
  DebugLog("[ジェスチャー] " + name + " -> " + action + "\n");
  if (action == "advance") {
    GestureTracker::Instance().advanceRequested = true;
  } else {
    InvokeMessageButtonAction(action);
  }
  return true;
}

}  // namespace torvex
