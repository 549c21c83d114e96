#include "runtime/effects/effect_settings.h"

namespace torvex {

EffectSettings& GetEffectSettings() {
  static EffectSettings settings;
  return settings;
}

ParticleSlotSettings& CurrentParticleSlot() {
  EffectSettings& s = GetEffectSettings();
  const int slot = s.currentParticleSlot >= 0 && s.currentParticleSlot < kParticleSlotCount ? s.currentParticleSlot : 0;
  return s.particleSlots[static_cast<std::size_t>(slot)];
}

}  // namespace torvex
