#include "runtime/effects/screen_effects.h"

#include <algorithm>
#include <cmath>

#include "runtime/core/stand_in_log.h"
#include "runtime/effects/effect_settings.h"

namespace torvex {

namespace {

struct PendingQuake {
  bool pending = false;
  int axis = 0, decay = 0;
} g_pending_quake;

QuakeSink& Quake() {
  static QuakeSink sink;
  return sink;
}

}  // namespace

void SetPendingQuakeOptions(int axis, int decay) {
  g_pending_quake.pending = true;
  g_pending_quake.axis = axis >= 0 && axis <= 2 ? axis : 0;
  g_pending_quake.decay = decay >= 0 && decay <= 2 ? decay : 0;
}

void EffectQuake(int ms, int strength) {
  const PendingQuake options = g_pending_quake.pending ? g_pending_quake : PendingQuake{};
  g_pending_quake = PendingQuake{};
  if (!Quake()) {
    LogStandInOnce("EffectQuake");
    return;
  }
  Quake()(ms, strength, options.axis, options.decay);
}

void SetQuakeSink(QuakeSink sink) { Quake() = std::move(sink); }
void EffectFlash(int /*ms*/, int /*r*/, int /*g*/, int /*b*/) { LogStandInOnce("EffectFlash"); }

void TweenColorAdjust(double /*brightness*/, double /*contrast*/, double /*saturation*/, double /*sepia*/,
                      int /*ms*/) {
  LogStandInOnce("TweenColorAdjust");
}

void SetScreenGamma(double value) {
  if (!(value > 0.0)) value = 1.0;  // also NaN
  GetEffectSettings().gamma = std::clamp(value, 0.1, 4.0);
}
void SetScreenSharpness(double amount) {
  GetEffectSettings().sharpness = std::isfinite(amount) ? std::clamp(amount, 0.0, 2.0) : 0.0;
}

void FxShape(const std::string& op, const std::string& /*id*/, const std::vector<double>& /*values*/,
             const std::string& /*text*/, const std::string& /*font*/) {
  LogStandInOnce(op);
}

void FxClearAll() { LogStandInOnce("FxClearAll"); }

// The old background stays when the new one cannot be shown; the commands
// count that as done.
bool CrossfadeBackground(const std::string& /*path*/, int /*ms*/) {
  LogStandInOnce("CrossfadeBackground");
  return true;
}

bool RuleWipeBackground(const std::string& /*path*/, int /*ms*/, const std::string& /*rule*/, int /*vague*/) {
  LogStandInOnce("RuleWipeBackground");
  return false;
}

bool FadeThroughColor(const std::string& /*path*/, int /*ms*/, int /*r*/, int /*g*/, int /*b*/) {
  LogStandInOnce("FadeThroughColor");
  return true;
}

bool TransitionBeginSnapshot() {
  LogStandInOnce("TransitionBeginSnapshot");
  return false;
}

bool IsSnapshotHeld() { return false; }

bool PlayRuleTransition(const std::string& /*rule*/, int /*ms*/, int /*vague*/) {
  LogStandInOnce("PlayRuleTransition");
  return true;
}

bool PlayMovieTransition(const std::string& /*movie*/, bool /*invert*/) {
  LogStandInOnce("PlayMovieTransition");
  return true;
}

void TransitionCancelSnapshot() { LogStandInOnce("TransitionCancelSnapshot"); }

void SetModelLayerStage(int /*library*/, int /*stage*/) { LogStandInOnce("SetModelLayerStage"); }
void SetVoiceLipSyncModel(int /*handle*/) { LogStandInOnce("SetVoiceLipSyncModel"); }

}  // namespace torvex
