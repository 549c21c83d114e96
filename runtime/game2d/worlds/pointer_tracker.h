// The 2D game's pointer (a finger that the touch pad does not own, else the
// mouse with its left button) as the fixed steps see it, and the gestures
// recognised from it: taps, long presses and swipes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace torvex {

struct Game2DInputFrame;
struct Game2DRawInput;
struct TouchPad2D;

inline constexpr std::int32_t kGestureTap = 1, kGestureLongPress = 2, kGestureSwipeLeft = 3, kGestureSwipeRight = 4,
                              kGestureSwipeUp = 5, kGestureSwipeDown = 6, kGestureDrag = 7, kGestureDragMove = 8,
                              kGestureDrop = 9;

/// "tap", "longpress", "swipe:left", "swipe:right", "swipe:up",
/// "swipe:down", "drag", "dragmove", "drop"; empty for any other kind.
std::string GestureName(std::int32_t kind);

struct Gesture2D {
  std::int32_t kind = 0;
  float x = 0, y = 0;  ///< screen pixels
};

class PointerTracker2D final {
 public:
  static constexpr std::size_t kMaxGestures = 64;
  static constexpr float kLongPressSeconds = 0.5f, kSwipeDistance = 40.0f, kTapSlop = 12.0f;

  void Reset();
  /// The frame's pointer; a press that begins and ends before the next
  /// step is latched until StepGestures has seen it.
  void Update(const Game2DRawInput& input, const TouchPad2D* pad);
  /// Writes the touch fields of `frame`.
  void CurrentFrame(Game2DInputFrame* frame) const;
  /// Forgets a latched press (the touch is held back from the game).
  void DropLatchedPress() { m_latched = false; }
  void StepGestures(const Game2DInputFrame& touch, float dt);
  std::vector<Gesture2D> TakeGestures();
  /// Seconds the current press has been held by the gesture steps.
  float PressSeconds() const { return m_pressSeconds; }

 private:
  float m_x = 0, m_y = 0;
  bool m_down = false, m_latched = false;
  std::int32_t m_fingers = 0;
  // The recogniser.
  bool m_pressing = false, m_longDone = false;
  float m_startX = 0, m_startY = 0, m_lastX = 0, m_lastY = 0, m_pressSeconds = 0;
  std::vector<Gesture2D> m_gestures;
  void Push(std::int32_t kind, float x, float y);
};

}  // namespace torvex
