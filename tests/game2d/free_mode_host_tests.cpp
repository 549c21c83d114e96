// The free mode's side of its object store: timers, queued script events,
// the step, the words of gestures over objects and the mode's hash.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/game2d/common/pointer_gestures.h"
#include "runtime/game2d/free_object_store.h"
#include "runtime/game2d/modes/free_mode_host.h"
#include "runtime/game2d/sprites/sprite_commands.h"
#include "tests/game2d/game2d_log_capture.h"

namespace torvex {
namespace {

// The vector is fresh on each call, so a result holds the words of that one step, in the order the
// store raised them.
std::vector<std::string> FreeStepWords(Game2DObjectStore& store, float dt) {
  std::vector<FreeEvent> events;
  store.StepFree(dt, events);
  std::vector<std::string> words;
  for (const FreeEvent& e : events) words.push_back(e.word);
  return words;
}

TEST(FreeModeHost, TimersRaiseOneEventAStepAndAreCappedAt64) {
  // Each row steps a fresh 0.1 s repeating timer once. A step of 0.15 overshoots by 0.05, which is
  // carried over and leaves 0.05. A step of 0.35 spans three periods but still raises one event,
  // and the timer restarts at a full 0.1 instead of keeping the remainder.
  const struct {
    float step;
    float left;
  } repeats[] = {{0.15f, 0.05f}, {0.35f, 0.1f}, {0.05f, 0.05f}};
  for (const auto& c : repeats) {
    Game2DObjectStore store;
    store.AddTimer("tick", 0.1f, true);
    const std::vector<std::string> words = FreeStepWords(store, c.step);
    EXPECT_EQ(words, (c.step >= 0.1f ? std::vector<std::string>{"tick"} : std::vector<std::string>{})) << c.step;
    ASSERT_EQ(store.Timers().size(), 1u);
    EXPECT_NEAR(store.Timers()[0].left, c.left, 1e-6) << c.step;
  }

  Game2DObjectStore store;
  store.AddTimer("once", 0.1f, false);
  store.AddTimer("later", 1.0f, false);
  store.AddTimer("once", 0.2f, false);  // replaces, now behind "later"
  // The first "once" would have fired here. Its replacement has 0.1 s left, so the word comes a
  // step later.
  EXPECT_EQ(FreeStepWords(store, 0.1f), std::vector<std::string>{});
  EXPECT_EQ(FreeStepWords(store, 0.1f), std::vector<std::string>{"once"});
  ASSERT_EQ(store.Timers().size(), 1u) << "a one-shot timer goes";
  store.AddTimer("later", 0, false);
  EXPECT_TRUE(store.Timers().empty()) << "0 seconds cancels";

  testing::CaptureGame2DLog();
  // The store is empty again, so t0 to t63 fill the 64 places and t64 is refused with a single log
  // line.
  for (int i = 0; i < 65; ++i) store.AddTimer("t" + std::to_string(i), 1, true);
  EXPECT_EQ(store.Timers().size(), 64u);
  EXPECT_EQ(testing::CapturedGame2DLines(),
            std::vector<std::string>{"Game2D.addTimer: タイマーが多すぎます（フリーモードは 64 まで）: t64"});
  ResetGame2DLogForTest();
}

TEST(FreeModeHost, QueuedEventsComeFirstAndTheStepIsHashed) {
  Game2DObjectStore store;
  std::string error;
  ASSERT_TRUE(store.AddRect("a", 3, 4, 2, 2, 0, 1, 0, &error));
  store.PushEvent("", 1);
  // 257 named events go into a queue of 256: e0 falls out, e1 becomes the front, and e256, the one
  // with flag 1, stays last.
  for (int i = 0; i < 257; ++i) store.PushEvent("e" + std::to_string(i), i == 256 ? 1 : 0);
  store.AddTimer("tick", 0.01f, true);
  std::vector<FreeEvent> events;
  // A zero dt still delivers the queue, but the timer does not run and the step count stays 0.
  store.StepFree(0, events);
  ASSERT_EQ(events.size(), 256u) << "the oldest dropped; no step without time";
  EXPECT_EQ(events.front().word, "e1");
  EXPECT_EQ(events.back().flag, 1);
  EXPECT_EQ(store.Steps(), 0u);

  const std::uint64_t before = store.StateHash();
  // The empty event word makes the store report "tween:" plus the object's name. The 0.02 s step
  // outlasts both the tween and the timer, so their order within one step shows.
  store.StartTweens("a", {SpriteCommand{0, 9, false}}, 0.01f, 0, "");
  events.clear();
  store.StepFree(0.02f, events);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].word, "tween:a");
  EXPECT_EQ(events[0].x, 9.0f) << "at the object";
  EXPECT_EQ(events[0].y, 4.0f);
  EXPECT_EQ(events[1].word, "tick");
  EXPECT_EQ(store.Elapsed(), 0.02f);
  const std::uint64_t moved = store.StateHash();
  EXPECT_NE(moved, before);
  // With the timer cancelled and the tween finished, no object changes in the next step, yet the
  // hash must differ.
  store.AddTimer("tick", 0, false);
  store.StepFree(0.02f, events);
  EXPECT_NE(store.StateHash(), moved) << "the step count alone changes it";
}

TEST(FreeModeHost, GestureWordsNameTheObjectsUnderThem) {
  Game2DObjectStore store;
  std::string error;
  // B is created before A on the same layer, so A wins wherever the two overlap.
  for (const char* name : {"B", "A", "C"}) {
    ASSERT_TRUE(store.AddRect(name, name[0] == 'C' ? 200 : 100, 100, 20, 20, 0, 1, 0, &error));
    store.SetValue(name, 15, 1);
  }
  store.SetValue("A", 0, 10);  // A at 10..30, B at 100..120, C at 200..220
  // The gestures' points in the world (the host maps the picture's).
  const auto word = [&store](std::int32_t kind, float x, float y, float sx, float sy) {
    return store.GestureEventWord(GestureEvent2D{kind, x, y, sx, sy});
  };
  EXPECT_EQ(word(kGestureTap, 15, 105, 15, 105), "tap:A");
  // The pointer is over B at 105 by now; the press point, 15, decides.
  EXPECT_EQ(word(kGestureDrag, 105, 105, 15, 105), "drag:A") << "picked where the press began";
  store.SetValue("A", 0, 105);  // the script moves A onto B
  // Nothing lies at the press point any more, so the name comes from the target remembered at the
  // drag.
  EXPECT_EQ(word(kGestureDragMove, 105, 105, 15, 105), "dragmove:A");
  // A covers 105 to 125 and would win at this point, so B is found only if A is left out of the
  // hit test.
  EXPECT_EQ(word(kGestureDrop, 105, 105, 15, 105), "drop:B") << "the dragged object is looked past";
  EXPECT_TRUE(store.Find("A")->hit) << "and hit again afterwards";
  EXPECT_EQ(word(kGestureDrop, 105, 105, 105, 105), "drop:A") << "no drag target: whatever is under it";
  EXPECT_EQ(word(kGestureDragMove, 105, 105, 105, 105), "dragmove");
  // The word carries the direction alone; the object under the press point is kept for
  // SwipeOrigin.
  EXPECT_EQ(word(kGestureSwipeLeft, 5, 105, 200, 105), "swipe:left");
  EXPECT_EQ(store.SwipeOrigin(), "C");
  // 102 is left of A's new edge at 105, so B is hit.
  EXPECT_EQ(word(kGestureTap, 102, 110, 102, 110), "tap:B");
  EXPECT_EQ(word(0, 110, 110, 110, 110), "");
}

TEST(FreeModeHost, HudValues) {
  // Score and time are answered from the constructor's values, with 12.9 cut to 12. A name such as
  // "coins" goes to the callback.
  FreeHudSource2D source(7, 12.9, [](const std::string& name) { return name == "coins" ? 3 : 0; });
  EXPECT_EQ(source.Value("score"), 7);
  EXPECT_EQ(source.Value("time"), 12);
  EXPECT_EQ(source.Value("elapsed"), 12);
  EXPECT_EQ(source.Value("coins"), 3);
  EXPECT_EQ(source.Value("lives"), 0);
  std::int64_t max = 5;
  EXPECT_FALSE(source.MaxValue("score", max));
}

}  // namespace
}  // namespace torvex
