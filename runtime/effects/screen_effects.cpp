#include "runtime/effects/screen_effects.h"

#include <algorithm>
#include <cmath>

#include "runtime/core/stand_in_log.h"
#include "runtime/effects/effect_settings.h"
#include "runtime/render/render_core.h"

namespace torvex {

void SetScreenSharpness(double amount) {
  GetEffectSettings().sharpness = std::isfinite(amount) ? std::clamp(amount, 0.0, 2.0) : 0.0;
  GetRenderCore().SetSharpness(static_cast<float>(GetEffectSettings().sharpness));
}

void FxShape(const std::string& op, const std::string& /*id*/, const std::vector<double>& /*values*/,
             const std::string& /*text*/, const std::string& /*font*/) {
  LogStandInOnce(op);
}

void FxClearAll() { LogStandInOnce("FxClearAll"); }

// The old background stays when the new one cannot be shown; the commands
// count that as done.
bool CrossfadeBackground(const std::string& /*path*/, int /*ms*/) {
  LogStandInOnce("CrossfadeBackground");
  return true;
}

bool RuleWipeBackground(const std::string& /*path*/, int /*ms*/, const std::string& /*rule*/, int /*vague*/) {
  LogStandInOnce("RuleWipeBackground");
  return false;
}

bool FadeThroughColor(const std::string& /*path*/, int /*ms*/, int /*r*/, int /*g*/, int /*b*/) {
  LogStandInOnce("FadeThroughColor");
  return true;
}

bool TransitionBeginSnapshot() {
  LogStandInOnce("TransitionBeginSnapshot");
  return false;
}

bool IsSnapshotHeld() { return false; }

bool PlayRuleTransition(const std::string& /*rule*/, int /*ms*/, int /*vague*/) {
  LogStandInOnce("PlayRuleTransition");
  return true;
}

bool PlayMovieTransition(const std::string& /*movie*/, bool /*invert*/) {
  LogStandInOnce("PlayMovieTransition");
  return true;
}

void TransitionCancelSnapshot() { LogStandInOnce("TransitionCancelSnapshot"); }

void SetModelLayerStage(int /*library*/, int /*stage*/) { LogStandInOnce("SetModelLayerStage"); }
void SetVoiceLipSyncModel(int /*handle*/) { LogStandInOnce("SetVoiceLipSyncModel"); }

}  // namespace torvex
