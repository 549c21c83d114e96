/*
 * Holds the process-wide filter, cut-in, drawing and transition records as function-local statics,
 * each built at its first use, together with their resets and the list of built-in transition
 * names.
 */
#include "runtime/render/cutin_filter_state.h"

#include <algorithm>

namespace torvex {
FilterSlotState& GetFilterState() {
  static FilterSlotState state;
  return state;
}

// For 1..4 the reference points into the given state and lives as long as it does.
const FilterState& GetScreenFilterSlot(const FilterSlotState& state, int n) {
  static const FilterState kFreeSlot;
  return n >= 1 && n <= 4 ? state.slots[static_cast<std::size_t>(n - 1)] : kFreeSlot;
}

CutInState& GetCutInState() {
  static CutInState state;
  return state;
}

FilterState EmptyFilterSlot() {
  FilterState slot;
  slot.easing = 3;
  slot.seed = 1;
  return slot;
}

// The counter moves on instead of returning to 0, so a reader that compares it notices the reset.
void ResetFilterState(FilterSlotState& state) {
  state.slots.fill(EmptyFilterSlot());
  ++state.changes;
}

void ResetCutInState(CutInState& state) {
  state.slots.fill(CutInSlot{});
  state.splits.fill(CutInSplitEntry{});
  ++state.changes;
}

// Kept apart from the cut-in records, so resetting those leaves the loaded textures in place.
CutinDrawState& GetCutinDrawState() {
  static CutinDrawState state;
  return state;
}

SceneTransitionState& GetSceneTransitionState() {
  static SceneTransitionState state;
  return state;
}

const std::vector<std::string>& GetBuiltinSceneTransTypes() {
  static const std::vector<std::string> kNames = {"lines",  "speed",   "fade",   "slide", "vslide", "shutter",
                                                  "hshutter", "iris",  "cross",  "diamond", "blinds", "vblinds",
                                                  "shatter", "wipe",   "clock",  "zoom",  "rotate", "rule"};
  return kNames;
}

bool IsBuiltinSceneTransType(const std::string& name) {
  const auto& names = GetBuiltinSceneTransTypes();
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace torvex
