// The operations on the four screen-filter slots: set with an eased move
// from what is shown, clear with or without a fade back to neutral, and the
// finish that ends every move at once.
#include <cmath>

#include "runtime/render/cutin_filter_state.h"

namespace torvex {
namespace {

constexpr float kFilterSlotMaxMs = 60000.0f;

FilterState FreeFilterSlot() { return FilterState{}; }

bool FilterSlotInRange(int slot) { return slot >= 1 && slot <= 4; }

// Any value of 4 or more becomes easing 3. The parameter is unsigned, so a negative number passed
// in wraps to a large one and also ends at 3.
std::int32_t FilterSlotEasing(unsigned easing) { return easing < 4 ? static_cast<std::int32_t>(easing) : 3; }

bool FilterFadeOver(const FilterState& f, double nowMs) {
  return !f.armed || !(f.fadeDurationMs > 0.0f) || nowMs - f.fadeStartMs >= f.fadeDurationMs;
}

}  // namespace

// The duration is tested first, so the division never sees zero. With a start of 1000 and a
// duration of 400, time 1100 feeds 0.25 to the easing, and from 1400 on the result is exactly
// `to`.
FilterParams EvaluateFilterParams(const FilterState& slot, double nowMs) {
  const double d = slot.fadeDurationMs;
  const double elapsed = nowMs - slot.fadeStartMs;
  if (!(d > 0.0) || elapsed >= d) return slot.to;
  if (elapsed <= 0.0) return slot.from;
  return LerpFilterParams(slot.from, slot.to, EaseFilterProgress(slot.easing, static_cast<float>(elapsed / d)));
}

void SetFilterSlot(FilterSlotState& state, int slot, int targetKind, int targetIndex, const FilterParams& params,
                   float durationMs, unsigned easing, double nowMs) {
  if (!FilterSlotInRange(slot)) return;
  FilterState& f = state.slots[static_cast<std::size_t>(slot - 1)];
  // An index such as 64 becomes -1, which FindFilterSlot takes as the fallback for the whole kind.
  const int index = targetIndex >= -1 && targetIndex <= 63 ? targetIndex : -1;
  FilterParams start = NeutralFilterParams();
  if (!f.enabled) {
    f.bornMs = nowMs;
  } else if (f.targetKind == targetKind && f.targetIndex == index) {
    // Picks up the values shown now, even in the middle of a move or a clearing fade, so that
    // nothing jumps. It has to run before the fields below are overwritten. A slot aimed at
    // another target starts from neutral instead.
    start = EvaluateFilterParams(f, nowMs);
  }
  f.enabled = 1;
  f.fading = 0;
  f.targetKind = targetKind;
  f.armed = 1;
  f.targetIndex = index;
  f.from = SanitizeFilterParams(start);
  f.to = SanitizeFilterParams(params);
  f.fadeStartMs = nowMs;
  // 90000 becomes 60000; zero, negative and NaN durations become 0, which makes the evaluation
  // return `to` at once.
  f.fadeDurationMs = durationMs > kFilterSlotMaxMs ? kFilterSlotMaxMs : (durationMs > 0.0f ? durationMs : 0.0f);
  f.easing = FilterSlotEasing(easing);
  f.seed = static_cast<std::uint32_t>(slot) * 7919u + 17u;
  ++state.changes;
}

void ClearFilterSlot(FilterSlotState& state, int slot, float durationMs, unsigned easing, double nowMs) {
  if (slot == 0) {
    for (int n = 1; n <= 4; ++n) ClearFilterSlot(state, n, durationMs, easing, nowMs);
    return;
  }
  if (!FilterSlotInRange(slot)) return;
  FilterState& f = state.slots[static_cast<std::size_t>(slot - 1)];
  if (!f.enabled) return;
  if (!(durationMs > 0.0f)) {
    f = FreeFilterSlot();
  } else {
    const FilterParams shown = EvaluateFilterParams(f, nowMs);
    FilterParams target = NeutralFilterParams();
    // Entries 6 to 8 hold their shown values through the fade while the rest move to neutral.
    for (const int keep : {6, 7, 8}) target[static_cast<std::size_t>(keep)] = shown[static_cast<std::size_t>(keep)];
    f.from = shown;
    f.to = target;
    f.fadeStartMs = nowMs;
    f.fadeDurationMs = std::fmin(durationMs, kFilterSlotMaxMs);
    f.easing = FilterSlotEasing(easing);
    // The slot stays enabled while it fades; ReleaseFinishedFilterClears frees it once the time is
    // over.
    f.fading = 1;
  }
  ++state.changes;
}

// Reports the value a slot is heading for, not the eased one in between; a slot being cleared
// already reads as neutral.
FilterParams GetFilterParams(const FilterSlotState& state, int slot) {
  if (!FilterSlotInRange(slot)) return NeutralFilterParams();
  const FilterState& f = state.slots[static_cast<std::size_t>(slot - 1)];
  return f.enabled && !f.fading ? f.to : NeutralFilterParams();
}

void FinishFilterTransitions(FilterSlotState& state, double nowMs) {
  bool touched = false;
  for (FilterState& f : state.slots) {
    if (!f.enabled) continue;
    if (f.fading) {
      f = FreeFilterSlot();
      touched = true;
    } else if (f.armed && f.fadeDurationMs > 0.0f && nowMs - f.fadeStartMs < f.fadeDurationMs) {
      f.from = f.to;
      // With a zero duration the evaluation returns `to` whatever the time.
      f.fadeDurationMs = 0.0f;
      touched = true;
    }
  }
  if (touched) ++state.changes;
}

bool ReleaseFinishedFilterClears(FilterSlotState& state, double nowMs) {
  bool freed = false;
  for (FilterState& f : state.slots) {
    if (f.enabled && f.fading && FilterFadeOver(f, nowMs)) {
      f = FreeFilterSlot();
      freed = true;
    }
  }
  if (freed) ++state.changes;
  return freed;
}

const FilterState& FilterSlotAt(int n) {
  return GetScreenFilterSlot(GetFilterState(), n);
}

}  // namespace torvex
