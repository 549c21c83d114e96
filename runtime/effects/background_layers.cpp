#include "runtime/effects/background_layers.h"

#include <charconv>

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

BackgroundMoveTarget BackgroundMoveTarget::FromServiceAnswer(const std::string& text) {
  BackgroundMoveTarget target;
  const std::size_t comma = text.find(',');
  if (comma == std::string::npos) return target;
  const std::size_t second = text.find(',', comma + 1);
  target.moving = true;
  const char* end = text.data() + (second == std::string::npos ? text.size() : second);
  std::from_chars(text.data(), text.data() + comma, target.x);
  std::from_chars(text.data() + comma + 1, end, target.y);
  if (second != std::string::npos) target.image = text.substr(second + 1);
  return target;
}

// Layer fades and moves come with the screen effects; until then nothing
// moves, so a fade or move does not start.
bool FadeOutBackgroundLayer(int /*layer*/, int /*frames*/) {
  LogStandInOnce("FadeOutBackgroundLayer");
  return false;
}

bool MoveBackgroundLayer(int /*layer*/, int /*x*/, int /*y*/, int /*frames*/) {
  LogStandInOnce("MoveBackgroundLayer");
  return false;
}

BackgroundMoveTarget GetBackgroundMoveTarget(int /*layer*/) { return {}; }

bool FinishBackgroundMove(int /*layer*/, int /*frames*/, const std::string& /*rule*/, int /*vague*/) {
  LogStandInOnce("FinishBackgroundMove");
  return false;
}

}  // namespace torvex
