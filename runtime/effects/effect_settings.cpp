#include "runtime/effects/effect_settings.h"

#include <algorithm>

#include "runtime/text/reading_settings.h"

namespace torvex {

EffectSettings& GetEffectSettings() {
  static EffectSettings settings;
  return settings;
}

// The strengths live with the player's other reading settings, where
// config.fxFlash and config.fxShake read and write them.
std::int32_t FxFlashPercent() { return ReadingSettings::Instance().fxFlash; }
void SetFxFlashPercent(std::int32_t percent) { ReadingSettings::Instance().fxFlash = std::clamp(percent, 0, 100); }
std::int32_t FxShakePercent() { return ReadingSettings::Instance().fxShake; }
void SetFxShakePercent(std::int32_t percent) { ReadingSettings::Instance().fxShake = std::clamp(percent, 0, 100); }

}  // namespace torvex
