// Small host operations beside the image layers: the rule-image background
// transition of Transition.rule and the guide cover queries of the timed
// scenario wait. Main thread only.
#pragma once

#include <cstdint>
#include <string>

namespace torvex {

/// Shows `path` on background layer 0 through the rule image over
/// `duration_ms` (at once when effects are off or the duration is 0) and
/// waits for it; false when the transition cannot start.
bool TransitionRule(const std::string& path, int duration_ms, const std::string& rule, int vague);

/// The guide cover: shown flag and the tick it was shown at.
struct GuideCoverState {
  bool shown = false;
  double shownMs = 0;
};
GuideCoverState& GetGuideCoverState();
bool IsGuideCoverShown();
/// Shown for more than 399 ms.
bool GuideCoverSettled(double now_ms);

}  // namespace torvex
