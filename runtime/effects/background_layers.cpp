#include "runtime/effects/background_layers.h"

#include "runtime/core/stand_in_log.h"

namespace torvex {

void HideAllBackgroundLayers() { LogStandInOnce("HideAllBackgroundLayers"); }

bool HideBackground() {
  LogStandInOnce("HideBackground");
  return true;
}

bool HideBackgroundLayer(int layer) {
  LogStandInOnce("HideBackgroundLayer");
  return layer >= 0 && layer < 20;
}

bool IsAnyParticleActive() { return false; }

}  // namespace torvex
