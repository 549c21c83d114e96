#include "runtime/scenario/gestures.h"

#include <cstdlib>

#include "runtime/core/debug_log.h"
#include "runtime/core/user_config.h"
#include "runtime/input/gesture_ring.h"
#include "runtime/text/message_buttons.h"

namespace torvex {

namespace {

constexpr std::int32_t kGestureSquare = 48;

struct RingState {
  bool shown = false;
  std::int32_t x = 0, y = 0;
  std::string highlight;
};

RingState& Ring() {
  static RingState ring;
  return ring;
}

}  // namespace

GestureTracker& GestureTracker::Instance() {
  static GestureTracker tracker;
  return tracker;
}

std::string GestureTracker::Direction(std::int32_t x, std::int32_t y) const {
  if (!pressed) return std::string();
  const std::int32_t dx = x - startX;
  const std::int32_t dy = y - startY;
  if (std::abs(dx) < kGestureSquare && std::abs(dy) < kGestureSquare) return std::string();
  if (std::abs(dx) < std::abs(dy)) return dy <= 0 ? "up" : "down";
  return dx <= 0 ? "left" : "right";
}

std::string GestureTracker::TakeDirection(std::int32_t x, std::int32_t y) {
  std::string direction = Direction(x, y);
  pressed = false;
  return direction;
}

namespace GestureRing {

void Prepare() { PreloadOneGestureImage(); }

void Show(std::int32_t x, std::int32_t y) {
  Ring().shown = true;
  Ring().x = x;
  Ring().y = y;
  ShowGestureRingImages(x, y);
}

void Hide() {
  Ring().shown = false;
  Ring().highlight.clear();
  GetGestureRing().visible = false;
  GetGestureRing().highlight.clear();
}

void SetHighlight(const std::string& direction) {
  Ring().highlight = direction;
  GetGestureRing().highlight = direction;
}

bool IsShown() { return Ring().shown; }

std::string Highlight() { return Ring().highlight; }

}  // namespace GestureRing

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
