#include "runtime/effects/effect_settings.h"

#include <algorithm>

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

namespace {

std::int32_t& FlashPercentValue() {
  static std::int32_t percent = 100;
  return percent;
}

}  // namespace

std::int32_t FxFlashPercent() { return FlashPercentValue(); }

void SetFxFlashPercent(std::int32_t percent) { FlashPercentValue() = std::clamp(percent, 0, 100); }

}  // namespace torvex
