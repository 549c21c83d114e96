/*
 * Runs the shape commands of scenarios and keeps a few screen-wide settings. FxShape offers each
 * command to RunFxShapeCommand first and matches the operation name itself only when that
 * declines. Command numbers arrive by position, and the two value readers replace a missing one
 * with the default given at the call. The preload switch and the model stages are plain globals
 * here, only stored and read back.
 */
#include "runtime/effects/screen_effects.h"

#include <algorithm>
#include <cmath>

#include "runtime/api/host/host_screen.h"
#include "runtime/effects/effect_settings.h"
#include "runtime/effects/fx/fx_shape_commands.h"
#include "runtime/effects/fx/fx_shape_core.h"
#include "runtime/effects/fx_items.h"
#include "runtime/render/battle_shatter.h"
#include "runtime/render/render_core.h"

namespace torvex {

void SetScreenSharpness(double amount) {
  // Infinity counts as 0, not as the upper limit. NaN must be caught before the clamp, which would
  // let it through.
  GetEffectSettings().sharpness = std::isfinite(amount) ? std::clamp(amount, 0.0, 2.0) : 0.0;
  GetRenderCore().SetSharpness(static_cast<float>(GetEffectSettings().sharpness));
}

namespace {

std::int32_t FxIntValue(const std::vector<double>& values, std::size_t i, std::int32_t def) {
  // A missing or non-finite value takes the default; the rest saturate at the 32-bit limits, since
  // an out-of-range cast is undefined.
  if (i >= values.size() || !std::isfinite(values[i])) return def;
  return static_cast<std::int32_t>(std::clamp(values[i], -2147483648.0, 2147483647.0));
}

float FxRealValue(const std::vector<double>& values, std::size_t i, float def) {
  return i < values.size() ? static_cast<float>(values[i]) : def;
}

}  // namespace

void FxShape(const std::string& op, const std::string& id, const std::vector<double>& values,
             const std::string& text, const std::string& font) {
  // True means the command was dealt with, so nothing below may run for it.
  if (RunFxShapeCommand(op, id, values)) return;
  const auto i = [&](std::size_t k, std::int32_t def) { return FxIntValue(values, k, def); };
  const auto r = [&](std::size_t k, float def) { return FxRealValue(values, k, def); };
  if (op == "FxSetAnim") {
    FxSetAnim(id, i(0, 0), i(1, 0), i(2, 0), i(3, 1), i(4, 0));
  } else if (op == "FxSetBlend") {
    FxSetBlend(id, i(0, 0));
  } else if (op == "FxSpin") {
    FxSpin(id, r(0, 0), r(1, 0));
  } else if (op == "FxTransform") {
    const FxDesignScale s = GetFxShapeScale();
    // Only the third and fourth values are multiplied by the shape scale; the first two default to
    // 1 and pass through as given.
    FxTransform(id, r(0, 1), r(1, 1), r(2, 0) * s.sx, r(3, 0) * s.sy, i(4, 0), i(5, 1), i(6, 0));
  } else if (op == "FxSetSmooth") {
    FxSetSmooth(id, i(0, 1) != 0);
  } else if (op == "FxText") {
    RunFxTextCommand(id, values, text, font);
  } else if (op == "FxImage") {
    FxImage(id, text, r(0, 0), r(1, 0), r(2, 0), r(3, 0));
  } else if (op == "FxClear") {
    FxItemDestroy(id);
    // Follows the removal, so the rebuild runs with the item already gone.
    RebuildSystemUiSprites();
  }
}

void FxClearAll() {
  FxRemoveAllItems();
  EndBattleShatter();
  RebuildSystemUiSprites();
}

namespace {
bool g_fx_preload_mode = false;
}  // namespace

void SetFxPreloadMode(bool on) { g_fx_preload_mode = on; }
bool IsFxPreloadMode() { return g_fx_preload_mode; }

FxShapeCacheStats GetFxShapeCacheStats() {
  const FxShapeCache& cache = GetFxShapeCache();
  return {static_cast<std::size_t>(cache.EntryCount()), static_cast<std::size_t>(cache.TotalBytes()), cache.Misses()};
}

namespace {
int g_model_draw_stage[2] = {0, 0};  // animation library, motion library
}  // namespace

void SetModelDrawStage(bool is_motion, int stage) {
  // Slot 0 belongs to the animation library and slot 1 to the motion library; a stage of 3 or -1
  // is stored as 0.
  g_model_draw_stage[is_motion ? 1 : 0] = stage == 1 || stage == 2 ? stage : 0;
}
int GetModelDrawStage(bool is_motion) { return g_model_draw_stage[is_motion ? 1 : 0]; }

}  // namespace torvex
