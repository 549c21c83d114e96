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
