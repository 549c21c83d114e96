#include "runtime/effects/effect_settings.h"

namespace torvex {

EffectSettings& GetEffectSettings() {
  static EffectSettings settings;
  return settings;
}

}  // namespace torvex
