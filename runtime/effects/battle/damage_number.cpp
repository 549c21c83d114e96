/*
 * Builds one popped number from two text items at the same point, an edge and a fill, and gives
 * both the same animation and motion. Everything goes out through EmitFxShape inside one batch, so
 * the pair starts together.
 */
#include "runtime/effects/battle/damage_number.h"

#include <algorithm>

#include "runtime/effects/battle/battle_fx_runner.h"
#include "runtime/effects/fx_items.h"
#include "platform/text.h"

namespace torvex::battle {

void ShowDamageNumber(const std::string& id, float x, float y, const std::string& text, float size,
                      std::uint32_t fill_colour, int ms, std::uint32_t edge_colour) {
  // Cut at the last whole character: a cut inside one would leave text that
  // draws nothing.
  const std::string shown(CutUtf8(text, kMaxDamageNumberBytes));
  if (shown.empty()) return;
  // The negated test also catches NaN, which std::min would pass through.
  size = !(size >= 8.0f) ? 8.0f : std::min(size, 400.0f);
  ms = std::clamp(ms, 200, 5000);
  const std::string edge = id + "_e", fill = id + "_f";
  const double fill_thickness = size * 0.13f;
  FxBeginBatch();
  EmitFxShape("FxText", edge,
              {x, y, size, std::max(size * 0.08f, 4.0f) + fill_thickness, static_cast<double>(edge_colour), 0.35, 0.12},
              shown);
  EmitFxShape("FxText", fill, {x, y, size, fill_thickness, static_cast<double>(fill_colour), 0.25, 0.12}, shown);
  // Two parts of 45 % follow the opening 40 ms: ms 1000 gives 450 twice, so 940 ms in all.
  const double part = static_cast<double>((ms * 45) / 100);
  for (const std::string& name : {edge, fill}) {
    EmitFxShape("FxSetAnim", name, {40, part, part, 1, 0});
    EmitFxShape("FxTransform", name, {1.7, 1.0, 0, -0.9 * size, static_cast<double>(ms), 1, 0});
  }
  FxEndBatch();
}

}  // namespace torvex::battle
