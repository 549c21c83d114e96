// The tactics board cursor on a scripted clock: held-key repeat, the fast
// step, diagonals at the edge and in the open, and pointer taps, drags and
// long presses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/genres/tactics/tactics_cursor.h"

namespace torvex {
namespace {

using tac::CursorKeys;
using tac::TacticsCursor;

constexpr CursorKeys kCursorRight{1.0f, 0.0f, 0};
constexpr CursorKeys kCursorNone{0.0f, 0.0f, 0};

// The times (in whole milliseconds from the first frame) at which holding
// `keys` for `frames` frames of `dt` moved the cursor.
std::vector<int> TacCursorMoveTimes(TacticsCursor* cursor, const CursorKeys& keys, int frames, float dt) {
  std::vector<int> times;
  for (int i = 0; i < frames; ++i) {
    if (cursor->StepKeys(keys, i == 0 ? 0.0f : dt)) times.push_back(static_cast<int>(i * dt * 1000.0f + 0.5f));
  }
  return times;
}

TEST(TacticsCursorTest, HeldRightMovesOnceThenAfterTheDelayThenEveryInterval) {
  TacticsCursor cursor;
  cursor.SetBoardSize(64, 4);
  // 30 ms frames: at once, in the first frame past 0.25 s, then every 60 ms.
  EXPECT_EQ(TacCursorMoveTimes(&cursor, kCursorRight, 16, 0.03f), (std::vector<int>{0, 270, 330, 390, 450}));
  EXPECT_EQ(cursor.X(), 5);

  // Released and pressed again: the direction is new and moves at once.
  EXPECT_FALSE(cursor.StepKeys(kCursorNone, 0.01f));
  EXPECT_TRUE(cursor.StepKeys(kCursorRight, 0.01f));
  EXPECT_EQ(cursor.X(), 6);

  // After the delay a long frame moves one cell only and drops the backlog.
  EXPECT_FALSE(cursor.StepKeys(kCursorRight, 0.2f));
  EXPECT_TRUE(cursor.StepKeys(kCursorRight, 0.06f));  // the delay passes
  EXPECT_TRUE(cursor.StepKeys(kCursorRight, 0.2f));
  EXPECT_EQ(cursor.X(), 8);
  EXPECT_FALSE(cursor.StepKeys(kCursorRight, 0.05f));
  EXPECT_TRUE(cursor.StepKeys(kCursorRight, 0.02f));
  EXPECT_EQ(cursor.X(), 9);
  // A small stick push is no direction; a negative frame time adds nothing.
  EXPECT_FALSE(cursor.StepKeys({0.4f, -0.5f, 0}, 0.01f));
  EXPECT_TRUE(cursor.StepKeys({-0.6f, 0.0f, 0}, 0.0f));
  EXPECT_FALSE(cursor.StepKeys({-0.6f, 0.0f, 0}, -5.0f));
  EXPECT_EQ(cursor.X(), 8);
}

TEST(TacticsCursorTest, NonPositiveIntervalRepeatsAsTheDefaultOne) {
  std::vector<std::vector<int>> runs;
  for (const float interval : {0.06f, 0.0f, -1.0f}) {
    TacticsCursor cursor;
    cursor.SetBoardSize(64, 1);
    cursor.repeatDelay = 0.0f;
    cursor.repeatInterval = interval;
    runs.push_back(TacCursorMoveTimes(&cursor, kCursorRight, 9, 0.03f));
  }
  EXPECT_EQ(runs[0], (std::vector<int>{0, 60, 120, 180, 240}));
  EXPECT_EQ(runs[1], runs[0]);
  EXPECT_EQ(runs[2], runs[0]);
}

TEST(TacticsCursorTest, FastStepAndDiagonals) {
  TacticsCursor cursor;
  cursor.SetBoardSize(10, 10);
  cursor.SetCell(2, 2);
  EXPECT_TRUE(cursor.StepKeys({1.0f, 0.0f, tac::kCursorFastButton}, 0.0f));
  EXPECT_EQ(cursor.X(), 6);
  EXPECT_TRUE(cursor.Step(1, 0, true));
  EXPECT_EQ(cursor.X(), 9);  // stopped at the edge
  EXPECT_FALSE(cursor.Step(1, 0, true));
  cursor.fastStep = 0;
  EXPECT_TRUE(cursor.Step(-1, 0, true));
  EXPECT_EQ(cursor.X(), 8);

  // In the open a held diagonal alternates right, down, right, down.
  cursor.repeatDelay = 0.0f;
  cursor.SetCell(0, 0);
  std::string trail;
  for (int i = 0; i < 4; ++i) {
    const int x = cursor.X();
    ASSERT_TRUE(cursor.StepKeys({1.0f, 1.0f, 0}, 0.07f));
    trail += cursor.X() != x ? 'R' : 'D';
  }
  EXPECT_EQ(trail, "RDRD");
  // At the right edge every step goes down.
  EXPECT_FALSE(cursor.StepKeys(kCursorNone, 0.0f));
  cursor.SetCell(9, 0);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(cursor.StepKeys({1.0f, 1.0f, 0}, 0.07f));
  EXPECT_EQ(cursor.X(), 9);
  EXPECT_EQ(cursor.Y(), 3);

  cursor.SetCell(-4, 40);
  EXPECT_EQ(cursor.X(), 0);
  EXPECT_EQ(cursor.Y(), 9);
}

TEST(TacticsCursorTest, PointerTapsDragsAndLongPresses) {
  TacticsCursor cursor;
  cursor.SetBoardSize(8, 8);
  // press frame, then release frame over `releaseCell` after moving by `moved` pixels
  auto tap = [&](int cellX, int cellY, int releaseX, int releaseY, float moved, float held) {
    const int down = cursor.Pointer(true, true, false, 100.0f, 100.0f, cellX, cellY, 0.016f);
    EXPECT_EQ(down, tac::kGestureNone);
    int during = tac::kGestureNone;
    if (held > 0.0f) during = cursor.Pointer(true, false, false, 100.0f + moved, 100.0f, cellX, cellY, held);
    const int up = cursor.Pointer(false, false, true, 100.0f + moved, 100.0f, releaseX, releaseY, 0.016f);
    return std::vector<int>{during, up};
  };
  EXPECT_EQ(tap(3, 4, 3, 4, 0.0f, 0.0f), (std::vector<int>{0, tac::kGestureMoved}));
  EXPECT_EQ(cursor.X(), 3);
  EXPECT_EQ(cursor.Y(), 4);
  EXPECT_EQ(tap(3, 4, 3, 4, 0.0f, 0.0f), (std::vector<int>{0, tac::kGestureDecide}));
  EXPECT_EQ(tap(5, 5, 6, 5, 0.0f, 0.0f), (std::vector<int>{0, tac::kGestureNone}));  // released elsewhere
  EXPECT_EQ(tap(5, 5, 5, 5, 11.9f, 0.1f), (std::vector<int>{0, tac::kGestureMoved}));  // short of a drag
  EXPECT_EQ(tap(6, 6, 6, 6, 12.0f, 0.1f), (std::vector<int>{0, tac::kGestureDragEnd}));
  EXPECT_EQ(cursor.X(), 5);
  EXPECT_EQ(tap(6, 6, 6, 6, 12.0f, 0.6f), (std::vector<int>{0, tac::kGestureDragEnd}));  // a dragged press never longs
  EXPECT_EQ(tap(-1, 2, -1, 2, 0.0f, 0.0f), (std::vector<int>{0, tac::kGestureNone}));  // off the board

  // A press held past the long-press time selects once and ends in nothing.
  EXPECT_EQ(cursor.Pointer(true, true, false, 10.0f, 10.0f, 1, 1, 0.3f), tac::kGestureNone);
  EXPECT_EQ(cursor.Pointer(true, false, false, 10.0f, 10.0f, 1, 1, 0.3f), tac::kGestureNone);
  EXPECT_EQ(cursor.Pointer(true, false, false, 10.0f, 10.0f, 1, 1, 0.2f), tac::kGestureLongPress);
  EXPECT_EQ(cursor.X(), 1);
  EXPECT_EQ(cursor.Pointer(true, false, false, 10.0f, 10.0f, 1, 1, 0.5f), tac::kGestureNone);
  EXPECT_EQ(cursor.Pointer(false, false, true, 10.0f, 10.0f, 1, 1, 0.0f), tac::kGestureNone);
  // No press in progress: nothing, whatever else is said.
  EXPECT_EQ(cursor.Pointer(false, false, true, 10.0f, 10.0f, 2, 2, 0.0f), tac::kGestureNone);
  EXPECT_EQ(cursor.X(), 1);
}

}  // namespace
}  // namespace torvex
