// The 2D pointer: which touch or the mouse it follows, the press latched
// between frames, and the gestures recognised on fixed steps.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "runtime/game2d/common/pointer_gestures.h"
#include "runtime/game2d/input/raw_input.h"
#include "runtime/game2d/input/touch_pad.h"

namespace torvex {
namespace {

// One fixed step of a case's input; y has no field because the recognised paths all run along x,
// and the default is a pointer that is up.
struct GestureStep {
  float x = 0;
  bool down = false;
};

// The defaulted comparison lets a case compare whole lists, so an extra, missing or reordered
// gesture fails just as a wrong word does.
struct SeenGesture {
  std::string word;
  int step = 0;
  bool operator==(const SeenGesture&) const = default;
};

// gtest finds this by argument-dependent lookup and prints a failed list as "drag@3" instead of
// raw bytes.
std::ostream& operator<<(std::ostream& out, const SeenGesture& g) { return out << g.word << "@" << g.step; }

// Steps of 0.1 s along x; the words with the step that raised them.
std::vector<SeenGesture> RecognizeSteps(const std::vector<GestureStep>& steps) {
  // One recognizer serves all steps of a case, since press time and start point must carry from
  // step to step; a new one for each call keeps the cases apart.
  GestureRecognizer2D recognizer;
  std::vector<SeenGesture> seen;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    PointerSample2D sample;
    sample.x = steps[i].x;
    sample.down = steps[i].down;
    // The list starts empty on each step, because UpdateGestures adds to what it is given; reusing
    // it would tag older gestures with a later step again.
    std::vector<GestureEvent2D> events;
    UpdateGestures(recognizer, sample, 0.1f, events);
    for (const GestureEvent2D& e : events) seen.push_back({GestureName(e.kind), static_cast<int>(i)});
  }
  return seen;
}

TEST(PointerGestures, PressHoldMoveAndReleaseGiveTheirGestures) {
  struct Case {
    const char* what;
    std::vector<GestureStep> steps;
    std::vector<SeenGesture> expected;
  };
  // The press is step 0, so step 5 is 0.5 s after it, where the long press is due. In the drag
  // case x = 10 is still under 12 px and x = 15 passes it at step 3; the repeated 20 at step 5
  // raises nothing. The flick covers 100 px, and release at 0.3 s gives a swipe while release at
  // 0.5 s does not. In the last case the 60 px appear only on the released sample, so there is no
  // drag and hence no drop.
  const Case cases[] = {
      {"released after 0.2 s: a tap", {{0, true}, {0, true}, {0, true}, {0, false}}, {{"tap", 3}}},
      {"held still 0.5 s: a long press and no tap",
       {{0, true}, {0, true}, {0, true}, {0, true}, {0, true}, {0, true}, {0, false}},
       {{"longpress", 5}}},
      {"20 px: drag where 12 px was crossed, then dragmove on a change only, then drop",
       {{0, true}, {5, true}, {10, true}, {15, true}, {20, true}, {20, true}, {20, false}},
       {{"drag", 3}, {"dragmove", 4}, {"drop", 6}}},
      {"a 100 px flick left in 0.3 s: swipe and drop",
       {{100, true}, {50, true}, {0, true}, {0, false}},
       {{"drag", 1}, {"dragmove", 2}, {"swipe:left", 3}, {"drop", 3}}},
      {"the same flick in 0.5 s: only the drop",
       {{100, true}, {75, true}, {50, true}, {25, true}, {0, true}, {0, false}},
       {{"drag", 1}, {"dragmove", 2}, {"dragmove", 3}, {"dragmove", 4}, {"drop", 5}}},
      {"a flick right crossing no drag start stays a swipe", {{0, true}, {0, true}, {60, false}},
       {{"swipe:right", 2}}},
  };
  // The order within a step is checked too: the swipe has to come before the drop that the same
  // release raises.
  for (const Case& c : cases) EXPECT_EQ(RecognizeSteps(c.steps), c.expected) << c.what;
}

TEST(PointerGestures, AnUnorderedMoveCountsAsAMoveAndKindsOutsideTheTableHaveNoName) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  GestureRecognizer2D recognizer;
  std::vector<GestureEvent2D> events;
  // The samples share one list: 0 presses, 30 starts the drag, and NaN, which compares unequal to
  // everything, raises a dragmove. That makes two events.
  for (const float x : {0.0f, 30.0f, nan}) UpdateGestures(recognizer, PointerSample2D{x, 0, true}, 0.1f, events);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].kind, kGestureDragMove);
  // The start is still the press position, not the place where the drag threshold was crossed, and
  // the NaN has not spread into it.
  EXPECT_EQ(events[1].startX, 0.0f);
  // Kinds 0 and 10 lie just outside the named range; the result is an empty string, not null, so
  // callers can use it directly.
  EXPECT_STREQ(GestureName(0), "");
  EXPECT_STREQ(GestureName(10), "");
}

Game2DRawInput Touches(std::initializer_list<Game2DTouch> touches) {
  Game2DRawInput input;
  std::size_t slot = 0;
  // A touch's place in the list is its slot, and a touch is id, x, y and a down flag. Slots that
  // get no touch keep their defaults, so an empty list means that no finger is down.
  for (const Game2DTouch& t : touches) input.fingers[slot++] = t;
  return input;
}

TEST(PointerTracker, APressGoneBeforeAnyStepStillGivesATap) {
  PointerTracker2D tracker;
  UpdatePointer(tracker, Touches({{3, 40, 50, 1}}), nullptr);
  // Press and release both arrive before any step runs, as happens when frames come faster than
  // fixed steps. Without the latch the next sample would show a pointer that was up the whole
  // time.
  UpdatePointer(tracker, Touches({}), nullptr);
  const PointerSample2D first = StepSample(tracker);
  EXPECT_TRUE(first.down);
  EXPECT_EQ(first.x, 40.0f);
  // The recognizer needs the pressed sample and then the released one. At 1/60 s apart, with no
  // movement, they make a tap.
  RunGestures(tracker, first, 1.0f / 60);
  const PointerSample2D second = StepSample(tracker);
  EXPECT_FALSE(second.down) << "the latch is spent once a step saw the press";
  RunGestures(tracker, second, 1.0f / 60);
  // Taking the events also empties the tracker's queue, so a gesture is handed out once.
  const std::vector<GestureEvent2D> events = TakeGestureEvents(tracker);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, kGestureTap);
  EXPECT_TRUE(tracker.events.empty());
}

TEST(PointerTracker, ASecondFingerIsIgnoredUntilItLiftsAndAClaimedTouchIsSkipped) {
  PointerTracker2D tracker;
  PointerSample2D s = UpdatePointer(tracker, Touches({{1, 10, 10, 1}}), nullptr);
  EXPECT_TRUE(s.down && s.isTouch && s.hover);
  // The pointer is chosen by touch id, so finger 2 leaves x at 11 although it raises the count to
  // 2.
  s = UpdatePointer(tracker, Touches({{1, 11, 10, 1}, {2, 90, 90, 1}}), nullptr);
  EXPECT_EQ(s.x, 11.0f) << "the first finger stays the pointer";
  EXPECT_EQ(s.touchCount, 2);
  // Finger 1's slot is now empty while finger 2 is still down. If the tracker moved over, x would
  // jump from 11 to 90 and a drag would appear out of nowhere.
  s = UpdatePointer(tracker, Touches({{-1, 0, 0, 0}, {2, 90, 90, 1}}), nullptr);
  EXPECT_FALSE(s.down) << "the finger still down does not take over";
  EXPECT_EQ(s.x, 11.0f);
  // Repeated with a small move, since the finger has to stay ignored on later updates and not just
  // on the one where the pointer lifted.
  s = UpdatePointer(tracker, Touches({{-1, 0, 0, 0}, {2, 91, 90, 1}}), nullptr);
  EXPECT_FALSE(s.down);
  EXPECT_TRUE(s.isTouch);
  EXPECT_EQ(s.touchCount, 1) << "ignored touches still count";
  s = UpdatePointer(tracker, Touches({{3, 50, 60, 1}, {2, 91, 90, 1}}), nullptr);
  EXPECT_TRUE(s.down) << "a new press becomes the pointer";
  EXPECT_EQ(s.x, 50.0f);
  // An update without touches makes the tracker forget the ignored id; the next press of id 2 then
  // counts as new.
  UpdatePointer(tracker, Touches({}), nullptr);
  s = UpdatePointer(tracker, Touches({{2, 70, 70, 1}}), nullptr);
  EXPECT_TRUE(s.down) << "once lifted, the ignored id may press again";

  TouchPad2D pad;
  pad.enabled = true;
  // Finger 4 holds the pad's stick. Although it comes first in the slots it is passed over, so
  // finger 6 becomes the pointer and the touch count is 1, not 2.
  pad.stickFinger = 4;
  PointerTracker2D padded;
  s = UpdatePointer(padded, Touches({{4, 100, 600, 1}, {6, 700, 300, 1}}), &pad);
  EXPECT_TRUE(s.down);
  EXPECT_EQ(s.x, 700.0f);
  EXPECT_EQ(s.touchCount, 1);
}

TEST(PointerTracker, TheMouseIsThePointerWithoutTouchesAndATouchKeepsItsPlace) {
  PointerTracker2D tracker;
  Game2DRawInput mouse;
  mouse.mouseX = 30;
  mouse.mouseY = 40;
  mouse.mouseInside = 1;
  // Entry 1 of the key table is the one read as the mouse button here.
  mouse.keys[1] = 1;
  PointerSample2D s = UpdatePointer(tracker, mouse, nullptr);
  EXPECT_TRUE(s.down);
  EXPECT_FALSE(s.isTouch);
  EXPECT_EQ(s.touchCount, 1);
  // The mouse is tracked under the id -2, apart from the -1 used for an empty touch slot.
  EXPECT_EQ(tracker.trackedId, -2);
  // Only the focus changes; the key entry is still 1, so the pointer going up comes from the focus
  // alone.
  mouse.focus = 0;
  s = UpdatePointer(tracker, mouse, nullptr);
  EXPECT_FALSE(s.down) << "without the focus the button is not read";

  UpdatePointer(tracker, Touches({{0, 5, 6, 1}}), nullptr);
  // With the mouse outside and not pressed, its x of 900 must not replace the 5 left by the
  // finger. Once it is inside, it takes the pointer back and isTouch goes false.
  Game2DRawInput away;  // mouse outside, not pressed
  away.mouseX = 900;
  s = UpdatePointer(tracker, away, nullptr);
  EXPECT_EQ(s.x, 5.0f) << "after a touch the position stays where the finger left";
  away.mouseInside = 1;
  s = UpdatePointer(tracker, away, nullptr);
  EXPECT_EQ(s.x, 900.0f);
  EXPECT_FALSE(s.isTouch);
}

TEST(PointerTracker, ParametersEventCapAndReset) {
  PointerTracker2D tracker;
  // A value of 0 and an unknown name are both refused, and names must match exactly, including
  // case and underscore. A refusal returns false and leaves the threshold as it was.
  EXPECT_FALSE(SetGestureParam(tracker.recognizer, "tap_move", 0));
  EXPECT_FALSE(SetGestureParam(tracker.recognizer, "tapmove", 5));
  EXPECT_FALSE(SetGestureParam(tracker.recognizer, "Drag_Start", 5));
  EXPECT_EQ(tracker.recognizer.tapMove, 12.0f);
  EXPECT_TRUE(SetGestureParam(tracker.recognizer, "swipe_time", 0.25f));
  EXPECT_EQ(tracker.recognizer.swipeTime, 0.25f);

  // Each round is a press and a release at the same x, hence one tap. Of 70 taps the queue keeps
  // 64, so 70 - 64 = 6 go, those at x = 0 to 5, and the front is at x = 6.
  for (int i = 0; i < 70; ++i) {
    RunGestures(tracker, PointerSample2D{static_cast<float>(i), 0, true}, 0.01f);
    RunGestures(tracker, PointerSample2D{static_cast<float>(i), 0, false}, 0.01f);
  }
  ASSERT_EQ(tracker.events.size(), 64u);
  EXPECT_EQ(tracker.events.front().x, 6.0f) << "the oldest went";
  // The reset drops queued events and the current press but not the settings, so thresholds set
  // beforehand need not be set again.
  ResetPointer(tracker);
  EXPECT_TRUE(tracker.events.empty());
  EXPECT_FALSE(tracker.recognizer.current.down);
  EXPECT_EQ(tracker.recognizer.swipeTime, 0.25f) << "the thresholds stay";
}

}  // namespace
}  // namespace torvex

namespace torvex {
namespace {

// The design-space pointer in game pixels, for pictures that fill the
// design area and for ones with bars beside them or cut at the right.
TEST(PointerToGamePixels, FollowsThePlacedPictureAndItsBars) {
  struct Case {
    int width, height, scale;
    float designX, designY;
    float gameX, gameY;
    bool inside;
  };
  // The picture is scaled to the 720-pixel height and centred if narrower than 1280. For 320 x 240
  // the factor is 720 / 240 = 3 and the left bar is (1280 - 960) / 2 = 160, so x = 100 gives (100
  // - 160) / 3 = -20. For 400 x 180 the factor is 4 and the width 1600, cut at the right with no
  // offset: 1200 / 4 = 300.
  const Case cases[] = {
      {320, 180, 1, 560, 432, 140, 108, true},    // 16:9 shown x4: the whole design area
      {320, 180, 2, 560, 432, 140, 108, true},    // the pixel scale draws the same place
      {1280, 720, 1, 560, 432, 560, 432, true},   // the design size itself
      {320, 240, 1, 160, 0, 0, 0, true},          // 4:3: 960 x 720 with 160-pixel bars
      {320, 240, 1, 640, 360, 160, 120, true},
      {320, 240, 1, 100, 360, -20, 120, false},   // over the left bar
      {320, 240, 1, 1130, 360, 323.33f, 120, false},
      {400, 180, 1, 1200, 360, 300, 90, true},  // wider than 16:9: fills the height from the left
  };
  for (const Case& c : cases) {
    Game2DRawInput input;
    input.Clear();
    input.mouseX = c.designX;
    input.mouseY = c.designY;
    input.mouseInside = 1;
    // The finger gets the mouse's position, so both must go through the same mapping and arrive at
    // the same game pixel.
    input.fingers[0] = {7, c.designX, c.designY, 1};
    MapPointerToGamePixels(input, c.width, c.height, c.scale);
    const std::string where = std::to_string(c.width) + "x" + std::to_string(c.height) + " at " +
                              std::to_string(c.designX) + "," + std::to_string(c.designY);
    // The tolerance is needed because (1130 - 160) / 3 is 323.333..., which the table gives to two
    // places.
    EXPECT_NEAR(input.mouseX, c.gameX, 0.01f) << where;
    EXPECT_NEAR(input.mouseY, c.gameY, 0.01f) << where;
    // Over a bar the coordinates are still mapped and may be negative or beyond the width;
    // mouseInside is what tells a bar from the picture.
    EXPECT_EQ(input.mouseInside, c.inside ? 1 : 0) << where;
    EXPECT_NEAR(input.fingers[0].x, c.gameX, 0.01f) << where;
    EXPECT_EQ(input.fingers[0].id, 7);
  }
}

}  // namespace
}  // namespace torvex
