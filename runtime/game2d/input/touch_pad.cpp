/*
 * Turns each frame's raw fingers into a stick direction and a set of held buttons. Update rebuilds
 * the button holds from nothing, while the stick's finger and the ids seen carry over from the
 * frame before. IsKeyHeld, ClaimsTouch and HasFinger read what the last Update left. buttonFingers
 * runs parallel to buttons, so the two lists have to change together.
 */
#include "runtime/game2d/input/touch_pad.h"

#include <algorithm>
#include <cmath>

#include "runtime/game2d/game2d_system_access.h"
#include "runtime/game2d/input/raw_input.h"

namespace torvex {
namespace {

constexpr float kMinLayoutSide = 16.0f;
// The hit circle is a fifth wider than the button: radius 50 at scale 1 is hit up to 60 pixels
// from the centre.
constexpr float kButtonHitFactor = 1.2f;

}  // namespace

void LimitToUnitLength(float& x, float& y) {
  const float length2 = x * x + y * y;
  // (3, 4) has length 5 and becomes (0.6, 0.8), while (0.3, 0.4) keeps its strength. Zero does not
  // reach the division.
  if (length2 > 1.0f) {
    const float length = std::sqrt(length2);
    x /= length;
    y /= length;
  }
}

void TouchPad2D::ReleaseStick() {
  stickFinger = -1;
  // Swapped sides mirror the rest place: 160 in a layout 1280 wide becomes 1120.
  originX = knobX = swapSides ? layoutWidth - restX : restX;
  originY = knobY = restY;
  directionX = directionY = 0;
}

int TouchPad2D::ButtonAt(float x, float y) const {
  int best = -1;
  float best_distance = 0;
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    const TouchPadButton2D& b = buttons[i];
    const float cx = swapSides ? layoutWidth - b.x : b.x;
    const float dx = x - cx, dy = y - b.y;
    const float distance = dx * dx + dy * dy;
    const float hit = scale * b.radius * kButtonHitFactor;
    if (distance > hit * hit) continue;
    if (best < 0 || distance < best_distance) {
      best = static_cast<int>(i);
      best_distance = distance;
    }
  }
  return best;
}

void TouchPad2D::Update(const Game2DRawInput& input) {
  // One entry per button, which the indexing by ButtonAt's result below relies on.
  buttonFingers.assign(buttons.size(), -1);
  touchedThisFrame = false;
  if (!enabled || displayMode == 2 || input.focus == 0) {
    ReleaseStick();
    // With the list emptied, a finger still down when the pad works again counts as new and can
    // take the stick.
    fingersSeen.clear();
    return;
  }
  std::vector<std::int32_t> fingers;
  bool stick_finger_down = false;
  for (const Game2DTouch& touch : input.fingers) {
    if (touch.id < 0 || touch.down == 0) continue;
    touchedThisFrame = true;
    fingers.push_back(touch.id);
    const float r = StickReach();
    if (touch.id != stickFinger) {
      // fingersSeen still holds the previous frame here, so a finger that slides in from elsewhere
      // cannot grab the stick.
      const bool new_finger = std::find(fingersSeen.begin(), fingersSeen.end(), touch.id) == fingersSeen.end();
      const bool stick_side = swapSides ? touch.x >= layoutWidth * 0.5f : touch.x < layoutWidth * 0.5f;
      if (new_finger && stickFinger < 0 && stick_side && ButtonAt(touch.x, touch.y) < 0) {
        stickFinger = touch.id;
        // The origin is pulled inward until the full reach fits. With reach 96, a touch at x = 20
        // puts the origin at 96, and the stick at once points left by 76 / 96 = 0.79.
        originX = std::min(layoutWidth - r, std::max(r, touch.x));
        originY = std::min(layoutHeight - r, std::max(r, touch.y));
      }
    }
    if (touch.id == stickFinger) {
      stick_finger_down = true;
      float dx = (touch.x - originX) / r, dy = (touch.y - originY) / r;
      LimitToUnitLength(dx, dy);
      directionX = dx;
      directionY = dy;
      knobX = originX + dx * r;
      knobY = originY + dy * r;
      // The stick's finger presses no button, even when it slides over one.
      continue;
    }
    const int button = ButtonAt(touch.x, touch.y);
    if (button >= 0 && buttonFingers[static_cast<std::size_t>(button)] < 0) {
      buttonFingers[static_cast<std::size_t>(button)] = touch.id;
    }
  }
  // Also runs while the stick is free, which keeps it at the rest place after a change of layout
  // or sides.
  if (!stick_finger_down) ReleaseStick();
  if (touchedThisFrame) shown = true;
  // Replaced only after the loop, because the test for new fingers needs the old list.
  fingersSeen = std::move(fingers);
}

bool TouchPad2D::IsKeyHeld(std::int32_t action) const {
  for (std::size_t i = 0; i < buttons.size() && i < buttonFingers.size(); ++i) {
    if (buttons[i].action == action && buttonFingers[i] >= 0) return true;
  }
  return false;
}

bool TouchPad2D::ClaimsTouch(std::int32_t id) const {
  if (id < 0 || !enabled || displayMode == 2) return false;
  return id == stickFinger || std::find(buttonFingers.begin(), buttonFingers.end(), id) != buttonFingers.end();
}

bool TouchPad2D::HasFinger() const {
  return stickFinger >= 0 || std::any_of(buttonFingers.begin(), buttonFingers.end(), [](std::int32_t f) { return f >= 0; });
}

void TouchPad2D::ReadConfig(game2d::IGame2DConfigAccess& access) {
  std::int32_t value = 0;
  if (access.GetInt("config.g2d.touch.mode", value) && value >= 0 && value <= 2) displayMode = value;
  if (access.GetInt("config.g2d.touch.scale", value) && value > 0) {
    // The setting is in percent: 150 gives 1.5, and 300 is limited to 2. Missing or non-positive
    // values keep the current scale.
    const float s = static_cast<float>(value) / 100.0f;
    scale = std::isnan(s) ? 1.0f : std::clamp(s, 0.5f, 2.0f);
  }
  if (access.GetInt("config.g2d.touch.alpha", value) && value > 0) {
    const float a = static_cast<float>(value) / 100.0f;
    opacity = std::isnan(a) ? 0.6f : std::clamp(a, 0.1f, 1.0f);
  }
  if (access.GetInt("config.g2d.touch.swap", value)) swapSides = value != 0;
}

void TouchPad2D::SetLayoutSize(float width, float height) {
  layoutWidth = std::max(width, kMinLayoutSide);
  layoutHeight = std::max(height, kMinLayoutSide);
}

void TouchPad2D::SetStick(float x, float y, float stick_radius) {
  restX = x;
  restY = y;
  radius = std::max(stick_radius, 1.0f);
  // A held stick keeps its origin until the finger lifts, and then goes to the new rest place.
  if (stickFinger < 0) ReleaseStick();
}

void TouchPad2D::ClearButtons() {
  buttons.clear();
  buttonFingers.clear();
}

bool TouchPad2D::AddButton(const TouchPadButton2D& button) {
  if (buttons.size() >= kMaxButtons) return false;
  buttons.push_back(button);
  buttonFingers.push_back(-1);
  return true;
}

}  // namespace torvex
