#include "runtime/api/host/script_host_helpers.h"

#include "runtime/api/host/background_layers.h"
#include "runtime/api/host/host_screen.h"
#include "runtime/core/user_config.h"
#include "runtime/script/system_script_wait.h"

namespace torvex {

bool TransitionRule(const std::string& path, int duration_ms, const std::string& rule, int vague) {
  const int duration = UserConfig::Instance().gameAnim ? duration_ms : 0;
  if (duration <= 0) {
    SetScenarioBackground(path);
    return true;
  }
  const int frames = static_cast<int>(duration * 60.0 / 1000.0 + 0.5);
  if (!ShowBgLayerRule(0, path, 0, 0, rule, frames, vague)) return false;
  PumpWaitMs(duration);
  ImageLayer& layer = GetHostScreen().layers[0];
  if (layer.transition == 3) {
    layer.ReleaseIncoming();
    layer.transition = 0;
    layer.opacity = 1.0f;
    RebuildSystemUiSprites();
  }
  return true;
}

GuideCoverState& GetGuideCoverState() {
  static GuideCoverState state;
  return state;
}

bool IsGuideCoverShown() { return GetGuideCoverState().shown; }

bool GuideCoverSettled(double now_ms) {
  const GuideCoverState& s = GetGuideCoverState();
  return s.shown && now_ms - s.shownMs > 399.0;
}

}  // namespace torvex
