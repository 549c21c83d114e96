/*
 * Turns the mouse and the raw touches into one pointer, and that pointer into queued gesture
 * events. MapPointerToGamePixels rewrites the input in place, so it belongs once before
 * UpdatePointer, which chooses and samples the pointer. A fixed step then takes StepSample and
 * hands it to RunGestures, and TakeGestureEvents empties the queue. UpdatePointer latches a press
 * the recogniser has not seen yet, and RunGestures drops the latch after a step that was down.
 */
#include "runtime/game2d/common/pointer_gestures.h"

#include <algorithm>
#include <cmath>

#include "runtime/game2d/game2d_input_frame.h"
#include "runtime/game2d/input/raw_input.h"
#include "runtime/game2d/input/touch_pad.h"
#include "runtime/render/frame_composition.h"

namespace torvex {
namespace {

constexpr int kPointerLeftButton = 0x01;
// Slack for summed step times: thirty steps of 1/60 s may add up to a hair under 0.5 and must
// still count as a long press.
constexpr float kGestureEpsilon = 0.0001f;

void PointerEmit(std::vector<GestureEvent2D>& events, std::int32_t kind, const PointerSample2D& p,
                 const GestureRecognizer2D& r) {
  events.push_back(GestureEvent2D{kind, p.x, p.y, r.startX, r.startY});
}

}  // namespace

const char* GestureName(std::int32_t kind) {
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
    default: return "";
  }
}

bool SetGestureParam(GestureRecognizer2D& recognizer, const std::string& name, float value) {
  // Written as a negation so that NaN is refused as well.
  if (!(value > 0)) return false;
  float* field = name == "tap_move"     ? &recognizer.tapMove
                 : name == "long_press" ? &recognizer.longPress
                 : name == "swipe_min"  ? &recognizer.swipeMin
                 : name == "swipe_time" ? &recognizer.swipeTime
                 : name == "drag_start" ? &recognizer.dragStart
                                        : nullptr;
  if (field == nullptr) return false;
  *field = value;
  return true;
}

void ResetPointer(PointerTracker2D& tracker) {
  GestureRecognizer2D fresh;
  fresh.tapMove = tracker.recognizer.tapMove;
  fresh.longPress = tracker.recognizer.longPress;
  fresh.swipeMin = tracker.recognizer.swipeMin;
  fresh.swipeTime = tracker.recognizer.swipeTime;
  fresh.dragStart = tracker.recognizer.dragStart;
  tracker.recognizer = fresh;
  tracker.events.clear();
  tracker.ignoredIds.clear();
  tracker.lastSample = PointerSample2D{};
  tracker.latchedSample = PointerSample2D{};
  tracker.latched = false;
  // lastX and lastY keep their values: with nothing followed or ignored, the next UpdatePointer
  // takes its position from a finger or the mouse.
  tracker.trackedId = -1;
  tracker.lastIsTouch = false;
}

void MapPointerToGamePixels(Game2DRawInput& input, int game_width, int game_height, int pixel_scale) {
  if (game_width <= 0 || game_height <= 0) return;
  const int scale = std::max(pixel_scale, 1);
  const PictureFit fit = FitPicture(game_width * scale, game_height * scale, kRawInputDesignWidth, kRawInputDesignHeight, 1);
  if (fit.drawnW <= 0 || fit.drawnH <= 0) return;
  int left = 0, top = 0;
  PlaceFittedPicture(fit, kRawInputDesignWidth, kRawInputDesignHeight, 0, &left, &top);
  // If a 320 x 240 game is drawn 960 x 720 at left 160, design x 640 becomes (640 - 160) * 320 /
  // 960 = 160.
  const float to_x = static_cast<float>(game_width) / static_cast<float>(fit.drawnW);
  const float to_y = static_cast<float>(game_height) / static_cast<float>(fit.drawnH);
  const auto map = [&](float& x, float& y) {
    x = (x - static_cast<float>(left)) * to_x;
    y = (y - static_cast<float>(top)) * to_y;
  };
  for (Game2DTouch& finger : input.fingers) map(finger.x, finger.y);
  map(input.mouseX, input.mouseY);
  if (input.mouseX < 0 || input.mouseY < 0 || input.mouseX >= static_cast<float>(game_width) ||
      input.mouseY >= static_cast<float>(game_height)) {
    input.mouseInside = 0;
  }
}

PointerSample2D UpdatePointer(PointerTracker2D& t, const Game2DRawInput& s, const TouchPad2D* pad) {
  PointerSample2D sample;
  sample.x = t.lastX;
  sample.y = t.lastY;
  sample.isTouch = t.lastIsTouch;
  std::int32_t new_id = -1;
  // The keys and buttons are only read while the window has the focus.
  const bool available = s.focus != 0;
  const Game2DTouch* current = nullptr;
  const Game2DTouch* candidate = nullptr;
  std::int32_t count = 0;
  if (available) {
    for (const Game2DTouch& touch : s.fingers) {
      if (touch.id < 0 || touch.down == 0 || (pad != nullptr && pad->ClaimsTouch(touch.id))) continue;
      ++count;
      if (touch.id == t.trackedId) current = &touch;
      if (candidate == nullptr && touch.id != t.trackedId &&
          std::find(t.ignoredIds.begin(), t.ignoredIds.end(), touch.id) == t.ignoredIds.end()) {
        candidate = &touch;
      }
    }
  }
  sample.touchCount = count;
  const bool mouse_down = available && s.keys[kPointerLeftButton] != 0;
  const bool mouse_over = s.mouseInside != 0;
  // A followed finger that has gone gives a sample that is up, at the last position, before
  // another finger can be chosen.
  if (t.trackedId >= 0) {
    sample.isTouch = true;
    if (current != nullptr) {
      new_id = current->id;
      sample.down = sample.hover = true;
      sample.x = current->x;
      sample.y = current->y;
    }
  } else if (t.trackedId == -2) {
    // A held mouse button keeps the pointer even when fingers land, and touchCount then counts the
    // button instead of them.
    sample.x = s.mouseX;
    sample.y = s.mouseY;
    sample.isTouch = false;
    sample.hover = mouse_over;
    sample.down = mouse_down;
    sample.touchCount = mouse_down ? 1 : 0;
    if (mouse_down) new_id = -2;
  } else if (candidate != nullptr) {
    new_id = candidate->id;
    sample.down = sample.hover = sample.isTouch = true;
    sample.x = candidate->x;
    sample.y = candidate->y;
  } else if (count > 0) {
    // Only ignored fingers are down: the pointer rests, up, at its last position and the mouse is
    // not consulted.
    sample.isTouch = true;
  } else {
    // After a touch the position stays where the finger left until the
    // mouse comes over the game or is pressed.
    if (!(t.lastIsTouch && !mouse_over && !mouse_down)) {
      sample.x = s.mouseX;
      sample.y = s.mouseY;
      sample.isTouch = false;
      sample.hover = mouse_over;
    }
    sample.down = mouse_down;
    if (mouse_down) {
      sample.touchCount = 1;
      new_id = -2;
    }
  }
  const auto down_now = [&s](std::int32_t id) {
    return std::any_of(s.fingers.begin(), s.fingers.end(),
                       [id](const Game2DTouch& touch) { return touch.id == id && touch.down != 0; });
  };
  // When the followed finger goes, the others still down are barred: with 3 followed and 5
  // resting, lifting 3 does not make 5 the pointer until it lifts and lands again.
  if (t.trackedId >= 0 && new_id != t.trackedId) {
    t.ignoredIds.clear();
    for (const Game2DTouch& touch : s.fingers) {
      if (touch.id >= 0 && touch.down != 0 && touch.id != t.trackedId) t.ignoredIds.push_back(touch.id);
    }
  }
  t.trackedId = new_id;
  std::erase_if(t.ignoredIds, [&down_now](std::int32_t id) { return !down_now(id); });
  t.lastX = sample.x;
  t.lastY = sample.y;
  t.lastIsTouch = sample.isTouch;
  t.lastSample = sample;
  // recognizer.current is what the last step saw. A press in one frame and a release in the next,
  // with no step between, leave the press latched; its first sample is kept, and with it the start
  // position.
  if (sample.down && !t.recognizer.current.down && !t.latched) {
    t.latchedSample = sample;
    t.latched = true;
  }
  return sample;
}

// Does not clear the latch itself: without RunGestures afterwards the same press would be handed
// out again.
PointerSample2D StepSample(const PointerTracker2D& tracker) {
  return tracker.latched && !tracker.lastSample.down ? tracker.latchedSample : tracker.lastSample;
}

void RunGestures(PointerTracker2D& tracker, const PointerSample2D& sample, float dt) {
  UpdateGestures(tracker.recognizer, sample, dt, tracker.events);
  if (sample.down) tracker.latched = false;
  if (tracker.events.size() > PointerTracker2D::kMaxEvents) {
    tracker.events.erase(tracker.events.begin(),
                         tracker.events.end() - static_cast<std::ptrdiff_t>(PointerTracker2D::kMaxEvents));
  }
}

std::vector<GestureEvent2D> TakeGestureEvents(PointerTracker2D& tracker) {
  std::vector<GestureEvent2D> out;
  out.swap(tracker.events);
  return out;
}

// Works on the change from the previous sample: the press step only records the start, down steps
// may report drags or a long press, and the release step reports swipe, drop or tap.
void UpdateGestures(GestureRecognizer2D& r, const PointerSample2D& p, float dt, std::vector<GestureEvent2D>& events) {
  const float t = std::max(dt, 0.0f);
  const PointerSample2D previous = r.current;
  r.pressed = p.down && !previous.down;
  r.released = !p.down && previous.down;
  r.current = p;
  if (r.pressed) {
    r.startX = p.x;
    r.startY = p.y;
    r.maxDistSq = 0;
    r.dragging = r.longFired = false;
    r.holdTime = 0;
    return;
  }
  const float dx = p.x - r.startX, dy = p.y - r.startY;
  const float d = dx * dx + dy * dy;
  if (p.down) {
    r.holdTime += t;
    r.maxDistSq = std::max(r.maxDistSq, d);
    // The limit is exclusive: with dragStart 12 a move of exactly 12 pixels is no drag yet. The
    // drag is tested before the long press, so a step that reaches both reports only the drag.
    if (!r.dragging && d > r.dragStart * r.dragStart) {
      r.dragging = true;
      PointerEmit(events, kGestureDrag, p, r);
    } else if (r.dragging && !(p.x == previous.x && p.y == previous.y)) {
      PointerEmit(events, kGestureDragMove, p, r);
    }
    // maxDistSq holds the farthest reach, so coming back to the start does not make a wandering
    // press count as still.
    if (!r.dragging && !r.longFired && r.maxDistSq <= r.tapMove * r.tapMove &&
        r.holdTime + kGestureEpsilon >= r.longPress) {
      r.longFired = true;
      PointerEmit(events, kGestureLongPress, p, r);
    }
    return;
  }
  if (r.released) {
    r.maxDistSq = std::max(r.maxDistSq, d);
    // holdTime lacks the release step, hence + t. From (100, 100) to (160, 120) in 0.2 s, d is
    // 3600 + 400 = 4000, above 48 * 48 = 2304, and 60 across beats 20 down: a swipe right. A tie
    // counts as horizontal.
    if (r.holdTime + t <= r.swipeTime + kGestureEpsilon && d >= r.swipeMin * r.swipeMin) {
      const std::int32_t kind = std::fabs(dx) >= std::fabs(dy) ? (dx < 0 ? kGestureSwipeLeft : kGestureSwipeRight)
                                                               : (dy < 0 ? kGestureSwipeUp : kGestureSwipeDown);
      PointerEmit(events, kind, p, r);
    }
    // Independent of the swipe: a quick drag queues the swipe first and then its drop.
    if (r.dragging) {
      PointerEmit(events, kGestureDrop, p, r);
    } else if (!r.longFired && r.maxDistSq <= r.tapMove * r.tapMove) {
      PointerEmit(events, kGestureTap, p, r);
    }
    r.longFired = r.dragging = false;
  }
  r.holdTime = 0;
}

// Slot 0 carries hover and slot 1 isTouch; SampleOfFrame relies on the same slots.
void WriteSampleToFrame(const PointerSample2D& sample, Game2DInputFrame* frame) {
  frame->touchX = sample.x;
  frame->touchY = sample.y;
  frame->touchDown = sample.down ? 1 : 0;
  frame->fingerCount = sample.touchCount;
  frame->touchState[0] = sample.hover ? 1 : 0;
  frame->touchState[1] = sample.isTouch ? 1 : 0;
  frame->touchState[2] = 0;
}

PointerSample2D SampleOfFrame(const Game2DInputFrame& frame) {
  PointerSample2D sample;
  sample.x = frame.touchX;
  sample.y = frame.touchY;
  sample.down = frame.touchDown != 0;
  sample.touchCount = frame.fingerCount;
  sample.hover = frame.touchState[0] != 0;
  sample.isTouch = frame.touchState[1] != 0;
  return sample;
}

}  // namespace torvex
