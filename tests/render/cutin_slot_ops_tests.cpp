/*
 * Checks how cut-in slots and their split lines live over time, from store through entry and drift
 * to clearing, along with image-name acceptance and the lookup of filter slots by number. The slot
 * tests write through the shared CutInState, and ComputeCutinState reads the look back by slot
 * number and time alone, so both must work on the same global object. Times are passed in as
 * milliseconds, so nothing waits on a clock. Calls count slots from 1 while the arrays count from
 * 0.
 */
#include <gtest/gtest.h>

#include <vector>

#include "runtime/render/cutin_composition.h"
#include "runtime/render/cutin_filter_state.h"

namespace torvex {
namespace {

// Resets the global state on both sides of each test, so a slot left active cannot leak into the
// next test or another suite in the same process.
class CutinSlotOps : public ::testing::Test {
 protected:
  void SetUp() override { GetCutInState() = CutInState{}; }
  void TearDown() override { GetCutInState() = CutInState{}; }
  static CutInSlot Picture() {
    CutInSlot s;
    s.image = "face.png";
    return s;
  }
  static float Alpha(int n, double now) { return ComputeCutinState(n, now).opacity; }
};

TEST_F(CutinSlotOps, DelayWithoutTransitionStaysHiddenThenAppearsAtOnce) {
  CutInState& state = GetCutInState();
  CutInSlot s = Picture();
  s.in_kind = 0;
  s.delay = 500;
  StoreCutinSlot(state, 1, s, 1000.0);
  // The slot has no entry transition, so the wait is only the delay: 1000 + 500 gives 1500 as the
  // first visible moment. The end is inclusive, which is why 1499 and 1500 are both probed.
  EXPECT_EQ(CutinRemainingMs(state, 1000.0), 500);
  EXPECT_FLOAT_EQ(Alpha(1, 1000.0), 0.0f);
  EXPECT_FLOAT_EQ(Alpha(1, 1499.0), 0.0f);
  EXPECT_FLOAT_EQ(Alpha(1, 1500.0), 1.0f);
  EXPECT_FALSE(AdvanceCutinPhases(state, 1499.0));
  EXPECT_TRUE(AdvanceCutinPhases(state, 1500.0));
  EXPECT_EQ(state.slots[0].state, 1);
  EXPECT_EQ(CutinRemainingMs(state, 1500.0), 0);
}

TEST_F(CutinSlotOps, ClearDuringTheFadeLeavesFromWhatIsShown) {
  CutInState& state = GetCutInState();
  CutInSlot s = Picture();
  s.ease = 0;
  StoreCutinSlot(state, 2, s, 0.0);
  EXPECT_NEAR(Alpha(2, 150.0), 0.5f, 1e-5);
  // A kind and time of -1 leave the choice to the slot's own values. The entry is only half
  // played, so leaving takes 150 ms from the shown 0.5: 0.25 at 225 and gone at 300.
  ClearCutinSlot(state, 2, -1, -1, 150.0);
  EXPECT_EQ(state.slots[1].state, 2);
  EXPECT_NEAR(Alpha(2, 150.0), 0.5f, 1e-5);
  EXPECT_NEAR(Alpha(2, 225.0), 0.25f, 1e-5);
  EXPECT_EQ(CutinRemainingMs(state, 150.0), 150);
  EXPECT_FALSE(AdvanceCutinPhases(state, 299.0));
  EXPECT_TRUE(AdvanceCutinPhases(state, 300.0));
  EXPECT_FALSE(state.slots[1].active);

  // A cut-in fully shown at opacity 50 leaves from 0.5 over the whole out time.
  CutInSlot half = Picture();
  half.in_kind = 0;
  half.opacity = 50;
  half.ease = 0;
  StoreCutinSlot(state, 3, half, 0.0);
  // No phase was advanced since the store, yet the slot counts as fully shown at 1000. Its 0.5
  // comes from the opacity setting and not from a half-played entry, so the 400 ms are not
  // shortened.
  ClearCutinSlot(state, 3, 1, 400, 1000.0);
  EXPECT_NEAR(Alpha(3, 1000.0), 0.5f, 1e-5);
  EXPECT_NEAR(Alpha(3, 1200.0), 0.25f, 1e-5);
  EXPECT_EQ(CutinRemainingMs(state, 1000.0), 400);
}

TEST_F(CutinSlotOps, ClearWithoutOutTransitionOrTimeFreesAtOnce) {
  CutInState& state = GetCutInState();
  StoreCutinSlot(state, 1, Picture(), 0.0);
  StoreCutinSlot(state, 2, Picture(), 0.0);
  // Either a kind of 0 or a time of 0 is enough to skip the leaving phase, so each is tried alone
  // with -1 for the other.
  ClearCutinSlot(state, 1, 0, -1, 1000.0);
  ClearCutinSlot(state, 2, -1, 0, 1000.0);
  EXPECT_FALSE(state.slots[0].active);
  EXPECT_FALSE(state.slots[1].active);
  ClearCutinSlot(state, 9, 0, 0, 1000.0);  // nothing
}

TEST_F(CutinSlotOps, SlotZeroClearsEverySlotAndLine) {
  CutInState& state = GetCutInState();
  CutInSplitEntry line;
  line.x1 = 100;
  for (int n = 1; n <= 8; ++n) {
    StoreCutinSlot(state, n, Picture(), 0.0);
    StoreCutinLine(state, n, line, 0.0);
  }
  const std::uint32_t before = state.changes;
  ClearCutinSlot(state, 0, 0, 0, 10.0);
  for (int n = 0; n < 8; ++n) {
    EXPECT_FALSE(state.slots[static_cast<std::size_t>(n)].active) << n;
    EXPECT_FALSE(state.splits[static_cast<std::size_t>(n)].active) << n;
  }
  EXPECT_GT(state.changes, before);
}

TEST_F(CutinSlotOps, StoredFieldsAreClamped) {
  CutInState& state = GetCutInState();
  CutInSlot s = Picture();
  s.opacity = 150;
  s.in_kind = 9;
  s.border_w = 99;
  s.ease = 7;
  StoreCutinSlot(state, 1, s, 0.0);
  const CutInSlot& c = state.slots[0];
  EXPECT_EQ(c.opacity, 100);
  // An in_kind of 9 falls back to 1, while the opacity, border width and easing stop at 100, 32
  // and 3.
  EXPECT_EQ(c.in_kind, 1);
  EXPECT_EQ(c.state, 0);
  EXPECT_EQ(c.border_w, 32);
  EXPECT_EQ(c.ease, 3);
  EXPECT_FLOAT_EQ(Alpha(1, 1.0e6), 1.0f);
  StoreCutinSlot(state, 9, s, 0.0);  // out of range: nothing
}

TEST_F(CutinSlotOps, DriftEndsMovedAndScaledAndFinishJumpsThere) {
  CutInState& state = GetCutInState();
  CutInSlot s = Picture();
  s.drift_x = 40;
  s.drift_zoom = 1.2f;
  s.drift_ms = 3000;
  StoreCutinSlot(state, 1, s, 0.0);
  // Halfway through the 3000 ms the pan is 20 of 40. The drift therefore runs from the store time
  // and does not wait for the entry to end.
  CutinLook mid = ComputeCutinState(1, 1500.0);
  EXPECT_NEAR(mid.panX, 20.0f, 1e-4);
  CutinLook end = ComputeCutinState(1, 3000.0);
  EXPECT_NEAR(end.panX, 40.0f, 1e-4);
  EXPECT_NEAR(end.zoom, 1.2f, 1e-5);
  AdvanceCutinPhases(state, 1000.0);
  EXPECT_TRUE(CutinsMoving(state, 1000.0));  // shown, still drifting
  EXPECT_FALSE(CutinsMoving(state, 3000.0));

  // The time steps back from 1000 to 100 on purpose: at 100 the drift would barely have begun, so
  // the end values can only come from the finish call.
  FinishCutinTransitions(state, 100.0);
  EXPECT_EQ(state.slots[0].state, 1);
  CutinLook done = ComputeCutinState(1, 100.0);
  EXPECT_NEAR(done.panX, 40.0f, 1e-4);
  EXPECT_NEAR(done.zoom, 1.2f, 1e-5);
  EXPECT_FALSE(CutinsMoving(state, 100.0));
}

TEST_F(CutinSlotOps, FinishFreesLeavingAndShowsEnteringSlotsAndLines) {
  CutInState& state = GetCutInState();
  StoreCutinSlot(state, 1, Picture(), 0.0);
  StoreCutinSlot(state, 2, Picture(), 0.0);
  CutInSplitEntry line;
  line.x1 = 50;
  line.line_ms = 250;
  StoreCutinLine(state, 1, line, 0.0);
  ClearCutinSlot(state, 2, -1, -1, 10.0);
  FinishCutinTransitions(state, 20.0);
  EXPECT_EQ(state.slots[0].state, 1);
  EXPECT_FALSE(state.slots[1].active);
  EXPECT_EQ(state.splits[0].state, 1);
  EXPECT_EQ(CutinRemainingMs(state, 20.0), 0);
}

TEST_F(CutinSlotOps, OrderGoesByZThenNumberWithTheLineAfterItsSlot) {
  CutInState& state = GetCutInState();
  CutInSlot low = Picture();
  low.z = -1;
  StoreCutinSlot(state, 3, Picture(), 0.0);
  StoreCutinSlot(state, 1, Picture(), 0.0);
  StoreCutinSlot(state, 5, low, 0.0);
  CutInSplitEntry line;
  line.x1 = 10;
  StoreCutinLine(state, 1, line, 0.0);
  EXPECT_EQ(ListCutinsForPass(0), (std::vector<int>{5, 1, -1, 3}));
}

TEST(CutinImageNames, LengthDotsSeparatorsColonsAndControlBytes) {
  struct Case {
    std::string name;
    bool usable;
  };
  // The length limit counts bytes, with 260 the last accepted. Two dots in a row are refused even
  // inside a name, a single dot is not, and the UTF-8 bytes of the Japanese name pass the
  // control-byte check.
  const Case cases[] = {
      {std::string(260, 'a'), true}, {std::string(261, 'a'), false}, {"", false},
      {"../a", false},               {"a..b", false},                  {"/a", false},
      {"\\a", false},               {"c:a", false},                   {"a\tb", false},
      {"a\x7f", false},              {"chara/a.png", true},            {"立ち絵/笑顔.png", true},
      {".", true},
  };
  for (const Case& c : cases) EXPECT_EQ(IsUsableCutInImageName(c.name), c.usable) << c.name;
}

TEST(ScreenFilterSlots, NumbersOutsideOneToFourGiveTheFreeDefault) {
  FilterSlotState state;
  // Every real slot is made to differ from a free one, so a wrong number that fell through to a
  // real slot would show up in the checks below.
  for (FilterState& slot : state.slots) {
    slot.enabled = 1;
    slot.targetIndex = 2;
  }
  EXPECT_EQ(&GetScreenFilterSlot(state, 4), &state.slots[3]);
  for (int n : {0, 5, -1}) {
    const FilterState& slot = GetScreenFilterSlot(state, n);
    EXPECT_EQ(slot.enabled, 0) << n;
    EXPECT_EQ(slot.targetIndex, -1) << n;
  }
}

}  // namespace
}  // namespace torvex
