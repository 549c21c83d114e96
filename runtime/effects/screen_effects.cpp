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

namespace {
bool g_fx_preload_mode = false;
}  // namespace

void SetFxPreloadMode(bool on) { g_fx_preload_mode = on; }
bool IsFxPreloadMode() { return g_fx_preload_mode; }

FxShapeCacheStats GetFxShapeCacheStats() {
  LogStandInOnce("GetFxShapeCacheStats");
  return {};
}

namespace {
int g_model_draw_stage[2] = {0, 0};  // animation library, motion library
}  // namespace

void SetModelDrawStage(bool is_motion, int stage) {
  g_model_draw_stage[is_motion ? 1 : 0] = stage == 1 || stage == 2 ? stage : 0;
}
int GetModelDrawStage(bool is_motion) { return g_model_draw_stage[is_motion ? 1 : 0]; }

}  // namespace torvex
