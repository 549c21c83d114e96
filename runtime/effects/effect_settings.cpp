#include "runtime/effects/effect_settings.h"

#include <algorithm>

namespace torvex {

EffectSettings& GetEffectSettings() {
  static EffectSettings settings;
  return settings;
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
