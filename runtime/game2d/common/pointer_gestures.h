// The 2D modes' one pointer (the mouse, or the first touch that the touch
// pad does not claim) as each fixed step sees it, and the gestures
// recognised from it: taps, long presses, swipes, drags and drops. A press
// that starts and ends between two steps is latched so a step still sees
// it. Main thread only.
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
/// "swipe:down", "drag", "dragmove", "drop"; "" for any other kind.
const char* GestureName(std::int32_t kind);

/// The pointer of one step, in game pixels.
struct PointerSample2D {
  float x = 0, y = 0;
  bool down = false;
  /// Touches down that the pad does not claim (ignored ones too); for the
  /// mouse 1 while its button is down.
  std::int32_t touchCount = 0;
  bool hover = false;  ///< the position is live
  bool isTouch = false;
};

struct GestureEvent2D {
  std::int32_t kind = 0;
  float x = 0, y = 0;            ///< the pointer when it was recognised
  float startX = 0, startY = 0;  ///< where the press began
};

struct GestureRecognizer2D {
  float tapMove = 12;     ///< pixels a tap may wander
  float longPress = 0.5f; ///< seconds of holding
  float swipeMin = 48;    ///< pixels a swipe covers at least
  float swipeTime = 0.4f; ///< seconds a swipe takes at most
  float dragStart = 12;   ///< pixels after which a press drags
  PointerSample2D current;
  bool pressed = false, released = false;  ///< in the last update
  float holdTime = 0;
  float startX = 0, startY = 0;
  float maxDistSq = 0;
  bool dragging = false, longFired = false;
};

struct PointerTracker2D {
  static constexpr std::size_t kMaxEvents = 64;
  GestureRecognizer2D recognizer;
  std::vector<GestureEvent2D> events;  ///< the newest 64 at most
  /// The followed touch id, -2 the mouse, -1 none.
  std::int32_t trackedId = -1;
  /// Touches already down when the followed one changed: never the pointer.
  std::vector<std::int32_t> ignoredIds;
  bool lastIsTouch = false;
  float lastX = 0, lastY = 0;
  PointerSample2D lastSample;
  PointerSample2D latchedSample;
  bool latched = false;
};

/// Turns the mouse and the fingers of `input` from the design space
/// (1280 x 720) into the pixels of a game of game_width x game_height whose
/// picture, drawn at `pixel_scale`, the game's image layer fits into the
/// design area (bars beside or above it when its shape differs). The mouse
/// over those bars is outside.
void MapPointerToGamePixels(Game2DRawInput& input, int game_width, int game_height, int pixel_scale);

/// Everything but the recogniser's thresholds.
void ResetPointer(PointerTracker2D& tracker);
/// Once per frame, before its steps: chooses and samples the pointer
/// (`pad` may be null).
PointerSample2D UpdatePointer(PointerTracker2D& tracker, const Game2DRawInput& snapshot, const TouchPad2D* pad);
/// The next step's sample: the latched press when the pointer is already
/// up again, else the last sample.
PointerSample2D StepSample(const PointerTracker2D& tracker);
/// Once per fixed step.
void RunGestures(PointerTracker2D& tracker, const PointerSample2D& sample, float dt);
std::vector<GestureEvent2D> TakeGestureEvents(PointerTracker2D& tracker);
void UpdateGestures(GestureRecognizer2D& recognizer, const PointerSample2D& sample, float dt,
                    std::vector<GestureEvent2D>& events);
/// "tap_move", "long_press", "swipe_min", "swipe_time" or "drag_start"
/// (exact); false, nothing changed, for another name or a value not above 0.
bool SetGestureParam(GestureRecognizer2D& recognizer, const std::string& name, float value);

/// The sample as a step's input frame carries it, and back.
void WriteSampleToFrame(const PointerSample2D& sample, Game2DInputFrame* frame);
PointerSample2D SampleOfFrame(const Game2DInputFrame& frame);

}  // namespace torvex
