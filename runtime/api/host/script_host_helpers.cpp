#include "runtime/api/host/script_host_helpers.h"

#include <algorithm>

#include "runtime/api/host/background_layers.h"
#include "runtime/api/host/host_images.h"
#include "runtime/api/host/host_screen.h"
#include "runtime/api/host/screen_camera.h"
#include "runtime/api/host/screen_fade.h"
#include "runtime/effects/layers/scene_snapshot.h"
#include "runtime/effects/screen_effects.h"
#include "runtime/render/script_sprites.h"
#include "runtime/core/user_config.h"
#include "runtime/script/system_script_wait.h"
#include "runtime/text/message_window_fade.h"

namespace torvex {

namespace {

bool g_camera_clamp = false;

// The duration of a background transition: 0 while game animations are off.
int TransitionMs(int duration_ms) { return UserConfig::Instance().gameAnim ? duration_ms : 0; }

int MsToFrames(int ms) { return static_cast<int>(ms * 60.0 / 1000.0 + 0.5); }

// Ends a transition of layer 0 that the wait left short of its end.
void SettleBaseLayer() {
  ImageLayer& layer = GetHostScreen().layers[0];
  if (layer.transition == 1 || layer.transition == 3) {
    layer.ReleaseIncoming();
    layer.transition = 0;
    layer.opacity = 1.0f;
    RebuildSystemUiSprites();
  }
}

}  // namespace

bool TransitionRule(const std::string& path, int duration_ms, const std::string& rule, int vague) {
  const int duration = TransitionMs(duration_ms);
  if (duration <= 0) {
    SetScenarioBackground(path);
    return true;
  }
  if (!ShowBgLayerRule(0, path, 0, 0, rule, MsToFrames(duration), vague)) return false;
  TransitionWaitMs(duration);
  SettleBaseLayer();
  return true;
}

bool TransitionCrossfade(const std::string& path, int duration_ms) {
  const int duration = TransitionMs(duration_ms);
  if (duration <= 0) {
    SetScenarioBackground(path);
    return true;
  }
  // A picture that cannot be shown leaves the old one; the call still counts
  // as done.
  // The old picture dissolves into the new one at an even pace, whatever
  // curve the layers' own fade-ins take.
  if (!ShowBgLayerFadeInOnCurve(0, path, 0, 0, std::max(1, MsToFrames(duration)), 0)) return true;
  TransitionWaitMs(duration);
  SettleBaseLayer();
  return true;
}

bool TransitionFadeThrough(const std::string& path, int duration_ms, int r, int g, int b) {
  const int duration = TransitionMs(duration_ms);
  if (duration <= 0) {
    SetScenarioBackground(path);
    return true;
  }
  // Covered for a little longer than the fade-in, so that the switch never
  // shows; the uncovering takes the other half.
  constexpr int kHoldMs = 50;
  const int half = duration / 2;
  ShowScreenFade(r, g, b, half, kHoldMs, 0);
  TransitionWaitMs(half + kHoldMs);
  SetScenarioBackground(path);
  RebuildSystemUiSprites();
  ShowScreenFade(r, g, b, 0, 0, half);
  TransitionWaitMs(half);
  return true;
}

void ResetCameraView() {
  EffectQuake(0, 0);
  ResetScreenCamera();
  RebuildSystemUiSprites();
}

void SetCameraClampToBackground(bool on) { g_camera_clamp = on; }
bool IsCameraClampedToBackground() { return g_camera_clamp; }

bool IsGuideCoverShown() { return IsSceneVeilUp(); }

bool GuideCoverSettled(std::uint64_t now_ms) { return IsSceneVeilUp() && now_ms > SceneVeilShownMs() + 399; }

}  // namespace torvex
