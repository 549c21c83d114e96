/*
 * Turns raw finger and mouse input into one pointer and recognises taps, long presses and swipes
 * from it. Update samples the devices once per frame and latches a new press. CurrentFrame copies
 * that state into an input frame, and StepGestures consumes such frames with a time step and
 * queues gestures until TakeGestures empties the queue. The latch ties the two rates together, so
 * CurrentFrame has to run before the StepGestures call that clears it.
 */
#include "runtime/game2d/worlds/pointer_tracker.h"

#include <cmath>

#include "runtime/game2d/game2d_input_frame.h"
#include "runtime/game2d/input/raw_input.h"
#include "runtime/game2d/input/touch_pad.h"

namespace torvex {

std::string GestureName(std::int32_t kind) {
  switch (kind) {
    case kGestureTap: return "tap";
    case kGestureLongPress: return "longpress";
    case kGestureSwipeLeft: return "swipe:left";
    case kGestureSwipeRight: return "swipe:right";
    case kGestureSwipeUp: return "swipe:up";
    case kGestureSwipeDown: return "swipe:down";
    case kGestureDrag: return "drag";
    case kGestureDragMove: return "dragmove";
    case kGestureDrop: return "drop";
    default: return {};
  }
}

bool SetGestureParam(PointerTracker2D& recognizer, const std::string& name, float value) {
  // Written as a negated test so that NaN is refused along with zero and negatives.
  if (!(value > 0)) return false;
  GestureParams2D& p = recognizer.Params();
  float* field = name == "tap_move"     ? &p.tapMove
                 : name == "long_press" ? &p.longPress
                 : name == "swipe_min"  ? &p.swipeMin
                 : name == "swipe_time" ? &p.swipeTime
                 : name == "drag_start" ? &p.dragStart
                                        : nullptr;
  if (field == nullptr) return false;
  *field = value;
  return true;
}

// The thresholds stay as the script set them.
void PointerTracker2D::Reset() {
  // The whole-object assignment below also resets the thresholds, so they are carried across it in
  // a copy.
  const GestureParams2D params = m_params;
  *this = PointerTracker2D{};
  m_params = params;
}

void PointerTracker2D::Update(const Game2DRawInput& input, const TouchPad2D* pad) {
  const Game2DTouch* finger = nullptr;
  std::int32_t fingers = 0;
  for (const Game2DTouch& f : input.fingers) {
    if (f.id < 0 || f.down == 0 || (pad != nullptr && pad->OwnsFinger(f.id))) continue;
    ++fingers;
    // The first eligible finger in array order steers the pointer; later ones just add to the
    // count.
    if (finger == nullptr) finger = &f;
  }
  bool down = false;
  if (finger != nullptr) {
    m_x = finger->x;
    m_y = finger->y;
    down = true;
  } else if (input.mouseInside != 0) {
    m_x = input.mouseX;
    m_y = input.mouseY;
    down = input.focus != 0 && input.keys[0x01] != 0;
  }
  // Set on the up-to-down edge alone, so a held press does not latch again after a step has
  // cleared it.
  if (down && !m_down) m_latched = true;
  m_down = down;
  m_fingers = fingers;
}

void PointerTracker2D::CurrentFrame(Game2DInputFrame* frame) const {
  frame->touchX = m_x;
  frame->touchY = m_y;
  frame->touchDown = m_down || m_latched ? 1 : 0;
  frame->touchState[0] = frame->touchState[1] = frame->touchState[2] = 0;
  frame->fingerCount = m_fingers;
  frame->pointerFlags = m_latched ? 1u : 0u;
}

void PointerTracker2D::Push(std::int32_t kind, float x, float y) {
  // A full queue drops its oldest gesture, so the newest 64 survive when nobody takes them.
  if (m_gestures.size() >= kMaxGestures) m_gestures.erase(m_gestures.begin());
  m_gestures.push_back(Gesture2D{kind, x, y});
}

void PointerTracker2D::StepGestures(const Game2DInputFrame& touch, float dt) {
  m_latched = false;
  m_pressedStep = m_releasedStep = false;
  if (touch.touchDown != 0) {
    if (!m_pressing) {
      m_pressing = true;
      m_pressedStep = true;
      m_longDone = false;
      m_startX = touch.touchX;
      m_startY = touch.touchY;
      m_pressSeconds = 0;
    } else {
      m_pressSeconds += dt;
    }
    m_lastX = touch.touchX;
    m_lastY = touch.touchY;
    const float moved = std::hypot(m_lastX - m_startX, m_lastY - m_startY);
    // m_longDone limits this to one long press per hold, and also keeps the release from counting
    // as a tap.
    if (!m_longDone && moved <= m_params.tapMove && m_pressSeconds >= m_params.longPress) {
      m_longDone = true;
      Push(kGestureLongPress, m_lastX, m_lastY);
    }
    return;
  }
  if (!m_pressing) return;
  m_pressing = false;
  m_releasedStep = true;
  // Measured to the last position seen while down; the position in the releasing frame is ignored.
  const float dx = m_lastX - m_startX, dy = m_lastY - m_startY;
  if (std::hypot(dx, dy) >= m_params.swipeMin && m_pressSeconds < m_params.swipeTime) {
    // The larger axis decides and a tie counts as horizontal: dx -50, dy 20 within 0.3 s is about
    // 54 pixels, so a left swipe, reported at its start point.
    const bool across = std::fabs(dx) >= std::fabs(dy);
    const std::int32_t kind = across ? (dx < 0 ? kGestureSwipeLeft : kGestureSwipeRight)
                                     : (dy < 0 ? kGestureSwipeUp : kGestureSwipeDown);
    Push(kind, m_startX, m_startY);
  } else if (!m_longDone && std::hypot(dx, dy) <= m_params.tapMove) {
    Push(kGestureTap, m_lastX, m_lastY);
  }
}

std::vector<Gesture2D> PointerTracker2D::TakeGestures() {
  std::vector<Gesture2D> out;
  out.swap(m_gestures);
  return out;
}

}  // namespace torvex
