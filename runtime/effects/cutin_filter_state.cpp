/*
 * Holds the defaults and limits for filter parameters, the state objects shared by all callers as
 * function-local statics, and a case-sensitive check for transition names.
 */
#include "runtime/effects/cutin_filter_state.h"

#include <algorithm>
#include <cmath>

namespace torvex {
namespace {

struct Range {
  float low;
  float high;
};

// Entry i bounds parameter i, so this order must follow the indexes used in FilterParams.
constexpr std::array<Range, kFilterParamCount> kFilterRanges = {{
    {0, 64}, {0, 64}, {-3600, 3600}, {0, 64}, {0, 20}, {0, 200}, {0, 30}, {16, 2000}, {1, 16},
    {0, 1}, {0, 1}, {0, 1}, {0, 1}, {0, 1}, {0, 1}, {0, 1}, {0, 1}, {0, 1},
    {0, 1}, {0, 1}, {0, 1}, {0, 32}, {0, 1},
}};

}  // namespace

FilterParams DefaultFilterParams() {
  FilterParams p{};
  // Entries 7 and 8 cannot stay zero, because their ranges start at 16 and 1.
  p[7] = 120;
  p[8] = 6;
  p[14] = p[15] = p[16] = 1;
  p[18] = p[19] = p[20] = 1;
  p[21] = 8;
  return p;
}

FilterParams SanitizeFilterParams(const FilterParams& in) {
  FilterParams out = in;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const Range r = kFilterRanges[i];
    // std::clamp would hand a NaN back unchanged, since its comparisons are false, so NaN becomes
    // the low bound, for example -3600 for entry 2.
    out[i] = std::isnan(out[i]) ? r.low : std::clamp(out[i], r.low, r.high);
  }
  return out;
}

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
