#include "runtime/render/cutin_filter_state.h"

#include <algorithm>

namespace torvex {
FilterSlotState& GetFilterState() {
  static FilterSlotState state;
  return state;
}

CutInState& GetCutInState() {
  static CutInState state;
  return state;
}

CutinDrawState& GetCutinDrawState() {
  static CutinDrawState state;
  return state;
}

SceneTransitionState& GetSceneTransitionState() {
  static SceneTransitionState state;
  return state;
}

bool IsBuiltInTransitionName(const std::string& name) {
  static const char* const kNames[] = {"lines",  "speed",  "fade",    "slide",  "vslide", "shutter",
                                       "hshutter", "iris", "cross",   "diamond", "blinds", "vblinds",
                                       "shatter", "wipe",  "clock",   "zoom",   "rotate", "rule"};
  return std::any_of(std::begin(kNames), std::end(kNames), [&](const char* n) { return name == n; });
}

}  // namespace torvex
