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

void SetModelLayerStage(int /*library*/, int /*stage*/) { LogStandInOnce("SetModelLayerStage"); }

}  // namespace torvex
