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

/// The recogniser's thresholds (pixels of the 2D screen, seconds).
struct GestureParams2D {
  float tapMove = 12.0f;    ///< most movement of a tap or long press
  float longPress = 0.5f;   ///< holding for a long press
  float swipeMin = 40.0f;   ///< shortest swipe
  float swipeTime = 0.5f;   ///< longest press of a swipe
  float dragStart = 16.0f;  ///< movement that starts a drag
};

class PointerTracker2D;
/// "tap_move", "long_press", "swipe_min", "swipe_time" or "drag_start"
/// (exact) to the value; false for another name or a value not above 0.
bool SetGestureParam(PointerTracker2D& recognizer, const std::string& name, float value);

class PointerTracker2D final {
 public:
  static constexpr std::size_t kMaxGestures = 64;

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
  // What the last gesture step saw.
  float X() const { return m_x; }
  float Y() const { return m_y; }
  bool Down() const { return m_pressing; }
  bool PressedThisStep() const { return m_pressedStep; }
  bool ReleasedThisStep() const { return m_releasedStep; }
  /// Seconds held, 0 while up.
  float HeldSeconds() const { return m_pressing ? m_pressSeconds : 0.0f; }
  std::int32_t TouchCount() const { return m_fingers; }
  GestureParams2D& Params() { return m_params; }

 private:
  float m_x = 0, m_y = 0;
  bool m_down = false, m_latched = false;
  std::int32_t m_fingers = 0;
  // The recogniser.
  GestureParams2D m_params;
  bool m_pressing = false, m_longDone = false, m_pressedStep = false, m_releasedStep = false;
  float m_startX = 0, m_startY = 0, m_lastX = 0, m_lastY = 0, m_pressSeconds = 0;
  std::vector<Gesture2D> m_gestures;
  void Push(std::int32_t kind, float x, float y);
};

}  // namespace torvex
