// The whole-screen presentation objects: Transition (background changes and
// snapshot transitions), Effect (shake, flash, colour, gamma, sharpness),
// Camera (the 2D camera) and BlendMode (the blend of newly shown pictures).
#include <string>

#include "runtime/api/dispatch/api_objects.h"
#include "runtime/api/host/background_layers.h"
#include "runtime/api/host/character_layers.h"
#include "runtime/api/host/host_screen.h"
#include "runtime/api/host/script_host_helpers.h"
#include "runtime/effects/layers/scene_snapshot.h"
#include "runtime/effects/screen_effects.h"
#include "runtime/render/script_sprites.h"
#include "runtime/script/system_script_wait.h"

namespace torvex {
namespace {

bool Answer(ApiCall& c, bool ok, const std::string& name) {
  return ok ? c.Ok(name + " ok") : c.Fail(name + " failed");
}

bool Crossfade(ApiCall& c) {
  if (c.Count() < 2) return c.Fail("Transition.crossfade requires 2 args (bgPath, durationMs)");
  return Answer(c, TransitionCrossfade(c.AsWritten(0), c.Int(1, 500)), "Transition.crossfade");
}

bool Wipe(ApiCall& c) {
  if (c.Count() < 2) return c.Fail("Transition.wipe requires at least 2 args (bgPath, durationMs)");
  return Answer(c, WipeBackground(c.AsWritten(0), c.Int(1, 500), c.Int(2, 0)), "Transition.wipe");
}

bool FadeThrough(ApiCall& c) {
  if (c.Count() < 2) return c.Fail("Transition.fadeThrough requires at least 2 args (bgPath, durationMs)");
  return Answer(c, TransitionFadeThrough(c.AsWritten(0), c.Int(1, 500), c.Int(2, 0), c.Int(3, 0), c.Int(4, 0)),
                "Transition.fadeThrough");
}

bool Rule(ApiCall& c) {
  if (c.Count() < 3) return c.Fail("Transition.rule requires 3 args (bgPath, durationMs, ruleName [, vague])");
  return Answer(c, TransitionRule(c.AsWritten(0), c.Int(1, 500), c.AsWritten(2), c.Int(3, 64)), "Transition.rule");
}

bool BeginSnapshot(ApiCall& c) { return Answer(c, TransitionBeginSnapshot(), "Transition.beginSnapshot"); }

bool BeginScreenSnapshot(ApiCall& c) {
  return Answer(c, TransitionBeginScreenSnapshot(), "Transition.beginScreenSnapshot");
}

bool RunSnapshot(ApiCall& c) {
  if (c.Count() < 2) return c.Fail("Transition.runSnapshot requires 2 args (ruleName, durationMs [, vague])");
  return Answer(c, TransitionRunSnapshot(c.AsWritten(0), c.Int(1, 500), c.Int(2, 64)), "Transition.runSnapshot");
}

bool IsHeld(ApiCall& c) { return c.Ok(OneZero(IsSnapshotHeld())); }

bool CancelSnapshot(ApiCall& c) {
  TransitionCancelSnapshot();
  return c.Ok("Transition.cancelSnapshot ok");
}

constexpr ApiMethod kTransitionMethods[] = {
    {"crossfade", &Crossfade},
    {"wipe", &Wipe},
    {"fadeThrough", &FadeThrough},
    {"rule", &Rule},
    {"beginSnapshot", &BeginSnapshot},
    {"beginScreenSnapshot", &BeginScreenSnapshot},
    {"runSnapshot", &RunSnapshot},
    {"isSnapshotHeld", &IsHeld},
    {"cancelSnapshot", &CancelSnapshot},
};

// The effect runs (or is turned down by the player's settings) and the
// script waits for its length either way.
bool Quake(ApiCall& c) {
  if (c.Count() < 1) return c.Fail("Effect.quake requires at least 1 argument (durationMs)");
  const int ms = c.Int(0, 500);
  EffectQuake(ms, c.Int(1, 8));
  PumpWaitMs(ms);
  return c.Ok("Effect.quake ok");
}

bool Flash(ApiCall& c) {
  if (c.Count() < 1) return c.Fail("Effect.flash requires at least 1 argument (durationMs)");
  const int ms = c.Int(0, 200);
  EffectFlash(ms, c.Int(1, 255), c.Int(2, 255), c.Int(3, 255));
  PumpWaitMs(ms);
  return c.Ok("Effect.flash ok");
}

bool ColorAdjustMethod(ApiCall& c) {
  SetColorAdjust(c.Real(0, 0), c.Real(1, 1), c.Real(2, 1));
  return c.Ok("Effect.setColorAdjust ok");
}

bool GammaMethod(ApiCall& c) {
  SetGamma(c.Real(0, 0.5));
  return c.Ok("Effect.setGamma ok");
}

bool SetSharpness(ApiCall& c) {
  SetScreenSharpness(c.Real(0, 0));
  return c.Ok("Effect.setSharpness ok");
}

constexpr ApiMethod kEffectMethods[] = {
    {"quake", &Quake},           {"flash", &Flash},       {"setColorAdjust", &ColorAdjustMethod},
    {"setGamma", &GammaMethod},     {"setSharpness", &SetSharpness},
};

bool CameraSet(ApiCall& c) {
  SetCamera(static_cast<float>(c.Real(0, 0)), static_cast<float>(c.Real(1, 0)), static_cast<float>(c.Real(2, 1)),
            static_cast<float>(c.Real(3, 0)));
  RebuildSystemUiSprites();
  return c.Ok("Camera.set ok");
}

bool CameraReset(ApiCall& c) {
  ResetCameraView();
  return c.Ok("Camera.reset ok");
}

bool CameraClamp(ApiCall& c) {
  const bool on = c.Int(0, 0) != 0;
  SetCameraClampToBackground(on);
  return c.Ok(std::string("Camera.setClampToBackground ") + OneZero(on));
}

constexpr ApiMethod kCameraMethods[] = {
    {"set", &CameraSet},
    {"reset", &CameraReset},
    {"setClampToBackground", &CameraClamp},
};

bool BlendSet(ApiCall& c) {
  SetCurrentBlendMode(c.Int(0, 0));
  RebuildSystemUiSprites();
  return c.Ok("BlendMode.set ok");
}

bool BlendReset(ApiCall& c) {
  SetCurrentBlendMode(0);
  RebuildSystemUiSprites();
  return c.Ok("BlendMode.reset ok");
}

constexpr ApiMethod kBlendModeMethods[] = {
    {"set", &BlendSet},
    {"reset", &BlendReset},
};

}  // namespace

bool TransitionApiObject(ApiCall& c) { return RunMethodTable(kTransitionMethods, c); }
bool EffectApiObject(ApiCall& c) { return RunMethodTable(kEffectMethods, c); }
bool CameraApiObject(ApiCall& c) { return RunMethodTable(kCameraMethods, c); }
bool BlendModeApiObject(ApiCall& c) { return RunMethodTable(kBlendModeMethods, c); }

}  // namespace torvex
