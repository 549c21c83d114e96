/*
 * Checks how filter slots blend from one parameter set to another, how they are cleared and
 * released, and which inputs are clamped or ignored. Most tests own a local FilterSlotState and
 * pass the time in, so they share nothing; only the last one looks at the global state. Setting or
 * clearing a slot records start values, end values and timing, and EvaluateFilterParams derives
 * the shown values from them for a given time. A timed clear keeps its slot enabled until
 * ReleaseFinishedFilterClears or FinishFilterTransitions frees it.
 */
#include <gtest/gtest.h>

#include "runtime/render/cutin_filter_state.h"

namespace torvex {
namespace {

FilterParams WithValue(int field, float value) {
  FilterParams p = NeutralFilterParams();
  p[static_cast<std::size_t>(field)] = value;
  return p;
}

TEST(FilterSlotOps, RetargetingContinuesFromShownValueOrNeutral) {
  FilterSlotState s;
  SetFilterSlot(s, 2, 3, 5, WithValue(0, 8.0f), 1000.0f, 3, 1000.0);
  EXPECT_EQ(s.slots[1].bornMs, 1000.0);
  EXPECT_EQ(s.slots[1].seed, 2u * 7919u + 17u);
  // Half way through the smooth step shows blur 4.
  const float shown = EvaluateFilterParams(s.slots[1], 1500.0)[0];
  EXPECT_NEAR(shown, 4.0f, 1e-4f);
  SetFilterSlot(s, 2, 3, 5, WithValue(0, 2.0f), 1000.0f, 3, 1500.0);
  // The new move starts from what was on screen at 1500, about 4, rather than from the old goal of
  // 8, so the picture does not jump.
  EXPECT_NEAR(s.slots[1].from[0], shown, 1e-4f);
  // Quarter way with ease-in: shown value, not 0 and not 8.
  SetFilterSlot(s, 2, 3, 5, WithValue(0, 8.0f), 1000.0f, 1, 3000.0);
  // The move to 2 ended at 2500, so this one starts from 2. A quarter of the time squared is
  // 0.0625, which gives 2 + 6 * 0.0625 = 2.375.
  const float quarter = EvaluateFilterParams(s.slots[1], 3250.0)[0];
  EXPECT_NEAR(quarter, 2.0f + 6.0f * 0.0625f, 1e-4f);
  // Another target restarts from neutral and keeps the birth time.
  SetFilterSlot(s, 2, 3, 6, WithValue(0, 8.0f), 1000.0f, 3, 3250.0);
  EXPECT_EQ(s.slots[1].from[0], 0.0f);
  EXPECT_EQ(s.slots[1].bornMs, 1000.0);
}

TEST(FilterSlotOps, ClampsDurationEasingIndexAndIgnoresBadSlots) {
  struct Case { float duration; unsigned ease; int index; float storedMs; int storedEase; int storedIndex; };
  // Durations are held to 0 to 60000 ms and an easing above 3 becomes 3. A target index outside
  // the range is not moved to the nearest end but becomes -1: 63 is kept, 64 and -2 are not.
  const Case cases[] = {{90000.0f, 0, 63, 60000.0f, 0, 63}, {-5.0f, 7, 64, 0.0f, 3, -1}, {500.0f, 2, -2, 500.0f, 2, -1}};
  for (const Case& c : cases) {
    FilterSlotState s;
    SetFilterSlot(s, 1, 3, c.index, WithValue(0, 100.0f), c.duration, c.ease, 10.0);
    EXPECT_EQ(s.slots[0].fadeDurationMs, c.storedMs);
    EXPECT_EQ(s.slots[0].easing, c.storedEase);
    EXPECT_EQ(s.slots[0].targetIndex, c.storedIndex);
    EXPECT_EQ(s.slots[0].to[0], 64.0f);  // clamped on store
  }
  FilterSlotState s;
  for (const int bad : {0, 5, -1}) SetFilterSlot(s, bad, 0, -1, WithValue(0, 3.0f), 0.0f, 3, 1.0);
  EXPECT_EQ(s.changes, 0u);
  for (const FilterState& f : s.slots) EXPECT_FALSE(f.enabled);
}

TEST(FilterSlotOps, ClearFadesFromShownValueAndKeepsGlitchTiming) {
  FilterSlotState s;
  FilterParams p = WithValue(5, 40.0f);
  p[6] = 2.0f;
  p[7] = 300.0f;
  p[8] = 9.0f;
  p[9] = 0.8f;
  SetFilterSlot(s, 3, 0, -1, p, 1000.0f, 0, 0.0);
  ClearFilterSlot(s, 3, 400.0f, 0, 500.0);  // half way: dark 0.4 shown
  const FilterState& f = s.slots[2];
  EXPECT_TRUE(f.fading);
  EXPECT_NEAR(f.from[9], 0.4f, 1e-5f);
  EXPECT_EQ(f.to[9], 0.0f);
  // Entries 6 to 8 hold the glitch timing. They stay as set while the strength fades, because
  // moving them to neutral would change the rhythm of a glitch that is still visible.
  EXPECT_EQ(f.to[6], 2.0f);
  EXPECT_EQ(f.to[7], 300.0f);
  EXPECT_EQ(f.to[8], 9.0f);
  // The stored parameters already read as neutral while the slot is still fading on screen; only
  // EvaluateFilterParams follows the fade, with 0.2 left at 700, halfway from 500 to 900.
  EXPECT_EQ(GetFilterParams(s, 3), NeutralFilterParams());
  EXPECT_NEAR(EvaluateFilterParams(f, 700.0)[9], 0.2f, 1e-5f);
  EXPECT_FALSE(ReleaseFinishedFilterClears(s, 899.0));
  EXPECT_TRUE(ReleaseFinishedFilterClears(s, 900.0));
  EXPECT_FALSE(s.slots[2].enabled);
  EXPECT_EQ(s.slots[2].seed, 1u);
  // Setting a clearing slot cancels the clear.
  SetFilterSlot(s, 1, 0, -1, WithValue(0, 4.0f), 0.0f, 3, 0.0);
  ClearFilterSlot(s, 1, 100.0f, 3, 10.0);
  SetFilterSlot(s, 1, 0, -1, WithValue(0, 6.0f), 0.0f, 3, 20.0);
  EXPECT_FALSE(s.slots[0].fading);
  EXPECT_EQ(GetFilterParams(s, 1)[0], 6.0f);
  // Without a duration the slot is freed at once; inactive slots count nothing.
  const auto before = s.changes;
  // Slot 0 means all slots here, whereas SetFilterSlot ignores 0. Slot 1 is the only one still
  // enabled, and the repeated call then finds nothing to free and leaves the counter alone.
  ClearFilterSlot(s, 0, 0.0f, 3, 30.0);
  EXPECT_EQ(s.changes, before + 1);
  EXPECT_FALSE(s.slots[0].enabled);
  ClearFilterSlot(s, 0, 0.0f, 3, 30.0);
  ClearFilterSlot(s, 7, 0.0f, 3, 30.0);
  EXPECT_EQ(s.changes, before + 1);
}

TEST(FilterSlotOps, TintFadingInKeepsItsColour) {
  FilterParams p = NeutralFilterParams();
  p[14] = 1.0f; p[15] = 0.0f; p[16] = 0.0f; p[17] = 0.6f;
  FilterSlotState s;
  SetFilterSlot(s, 1, 0, -1, p, 1000.0f, 0, 0.0);
  const FilterParams early = EvaluateFilterParams(s.slots[0], 10.0);
  // Entries 14 to 16 are the colour and 17 the strength. The colour is taken whole from the start,
  // while the strength is 0.6 * 0.01 = 0.006 after 10 of 1000 ms.
  EXPECT_EQ(early[15], 0.0f);
  EXPECT_NEAR(early[17], 0.006f, 1e-5f);
}

TEST(FilterSlotOps, FinishEndsMovesFreesClearsAndCountsOnlyChanges) {
  FilterSlotState s;
  SetFilterSlot(s, 1, 0, -1, WithValue(0, 8.0f), 1000.0f, 3, 0.0);
  SetFilterSlot(s, 2, 1, -1, WithValue(0, 8.0f), 0.0f, 3, 0.0);
  SetFilterSlot(s, 3, 2, -1, WithValue(0, 8.0f), 0.0f, 3, 0.0);
  ClearFilterSlot(s, 3, 500.0f, 3, 0.0);
  const auto before = s.changes;
  // One slot is moving, one is settled and one is clearing. The call counts as a single change
  // although it touches two slots, and the second call has nothing left to finish.
  FinishFilterTransitions(s, 100.0);
  EXPECT_EQ(s.changes, before + 1);
  EXPECT_EQ(EvaluateFilterParams(s.slots[0], 100.0)[0], 8.0f);
  EXPECT_TRUE(s.slots[1].enabled);
  EXPECT_FALSE(s.slots[2].enabled);
  FinishFilterTransitions(s, 200.0);
  EXPECT_EQ(s.changes, before + 1);
}

TEST(FilterSlotOps, LerpKeepsGlitchTimingAndOneSidedGlowSize) {
  FilterParams glitching = NeutralFilterParams();
  glitching[5] = 40.0f; glitching[6] = 2.0f; glitching[7] = 300.0f; glitching[8] = 9.0f;
  FilterParams calm = NeutralFilterParams();
  calm[6] = 5.0f;
  // Running glitch fading out keeps its timing until the end; starting one takes the new timing.
  EXPECT_EQ(LerpFilterParams(glitching, calm, 0.9f)[6], 2.0f);
  EXPECT_EQ(LerpFilterParams(glitching, calm, 1.0f)[6], 5.0f);
  EXPECT_EQ(LerpFilterParams(calm, glitching, 0.1f)[7], 300.0f);
  FilterParams glow = NeutralFilterParams();
  glow[18] = 0.0f; glow[21] = 20.0f; glow[22] = 0.8f;
  // Only one side has a glow, so its size of 20 holds from the start and just the strength grows:
  // 0.8 * 0.25 = 0.2.
  const FilterParams in = LerpFilterParams(NeutralFilterParams(), glow, 0.25f);
  EXPECT_EQ(in[18], 0.0f);
  EXPECT_EQ(in[21], 20.0f);
  EXPECT_NEAR(in[22], 0.2f, 1e-6f);
}

TEST(FilterSlotOps, SlotAtGivesAFreeSlotOutsideRange) {
  EXPECT_FALSE(FilterSlotAt(0).enabled);
  EXPECT_EQ(FilterSlotAt(9).seed, 1u);
  // Comparing addresses proves that the result is the live global slot and not a copy.
  EXPECT_EQ(&FilterSlotAt(2), &GetFilterState().slots[1]);
}

}  // namespace
}  // namespace torvex
