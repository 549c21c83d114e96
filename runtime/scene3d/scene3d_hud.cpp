#include "runtime/scene3d/scene3d_hud.h"

#include "runtime/render/frame_composition.h"
#include "runtime/render/ui_helpers.h"

namespace torvex {
namespace {

struct HudTextures {
  ColourTextureCache colourTextures{false};
  std::uint32_t deviceGeneration = 0;
};

HudTextures& Hud() {
  static HudTextures hud;
  return hud;
}

}  // namespace

int GetHudColourTexture(std::uint32_t argb) {
  HudTextures& hud = Hud();
  ComposedFrameTarget& target = GetComposedFrameTarget();
  const std::uint32_t generation = target.GetDeviceGeneration();
  if (generation != hud.deviceGeneration) {
    hud.deviceGeneration = generation;
    hud.colourTextures.Forget();
  }
  return hud.colourTextures.Get(target, argb);
}

void ReleaseHudColourTextures() { Hud().colourTextures.Release(GetComposedFrameTarget()); }

std::size_t HudColourTextureCount() { return Hud().colourTextures.Size(); }

}  // namespace torvex
