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
    // args: background: text, durationMs: int = 500; answer: "Transition.crossfade ok" or "Transition.crossfade
    //   failed"; does: as crossfade
    {"crossfade", &Crossfade},
    // args: background: text, durationMs: int = 500, direction: int = 0 (0 left, 1 right, 2 up, 3 down); answer:
    //   "Transition.wipe ok" or "Transition.wipe failed"; does: as wipe with a direction
    {"wipe", &Wipe},
    // args: background: text, durationMs: int = 500, r: int = 0, g: int = 0, b: int = 0; answer:
    //   "Transition.fadeThrough ok" or "Transition.fadeThrough failed"; does: as fadethrough
    {"fadeThrough", &FadeThrough},
    // args: background: text, durationMs: int = 500, rule: text, vague: int = 64; answer: "Transition.rule ok" or
    //   "Transition.rule failed"; does: as wipe with a rule picture
    {"rule", &Rule},
    // args: none; answer: "Transition.beginSnapshot ok" or "Transition.beginSnapshot failed"; does: as trans_begin:
    //   takes a picture of the scene
    {"beginSnapshot", &BeginSnapshot},
    // args: none; answer: "Transition.beginScreenSnapshot ok" or "Transition.beginScreenSnapshot failed"; does: takes a
    //   picture of the whole screen, the system screens included
    {"beginScreenSnapshot", &BeginScreenSnapshot},
    // args: rule: text, durationMs: int = 500, vague: int = 64; answer: "Transition.runSnapshot ok" or
    //   "Transition.runSnapshot failed"; does: as trans
    {"runSnapshot", &RunSnapshot},
    // args: none; answer: "1" or "0"; does: whether a picture taken waits for its transition
    {"isSnapshotHeld", &IsHeld},
    // args: none; answer: "Transition.cancelSnapshot ok"; does: as trans_cancel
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
    // args: durationMs: int = 500, strength: int = 8; answer: "Effect.quake ok"; does: shakes the screen and waits for
    //   it
    {"quake", &Quake},
    // args: durationMs: int = 200, r: int = 255, g: int = 255, b: int = 255; answer: "Effect.flash ok"; does: flashes
    //   the screen in the colour and waits for it
    {"flash", &Flash},
    // args: brightness: real = 0, contrast: real = 1, saturation: real = 1; answer: "Effect.setColorAdjust ok"; does:
    //   the screen's colours, at once
    {"setColorAdjust", &ColorAdjustMethod},
    // args: value: real = 0.5; answer: "Effect.setGamma ok"; does: the screen's gamma
    {"setGamma", &GammaMethod},
    // args: value: real = 0; answer: "Effect.setSharpness ok"; does: how much the screen is sharpened
    {"setSharpness", &SetSharpness},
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
    // args: x: real = 0, y: real = 0, zoom: real = 1, angle: real = 0; answer: "Camera.set ok"; does: moves, zooms and
    //   turns the 2D view at once
    {"set", &CameraSet},
    // args: none; answer: "Camera.reset ok"; does: puts the view back
    {"reset", &CameraReset},
    // args: on: int = 0; answer: "Camera.setClampToBackground 1" or "... 0"; does: keeps the view inside the background
    //   (not 0), or not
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
    // args: mode: int = 0; answer: "BlendMode.set ok"; does: the blend the pictures shown next use
    {"set", &BlendSet},
    // args: none; answer: "BlendMode.reset ok"; does: back to the normal blend
    {"reset", &BlendReset},
};

}  // namespace

bool TransitionApiObject(ApiCall& c) { return RunMethodTable(kTransitionMethods, c); }
bool EffectApiObject(ApiCall& c) { return RunMethodTable(kEffectMethods, c); }
bool CameraApiObject(ApiCall& c) { return RunMethodTable(kCameraMethods, c); }
bool BlendModeApiObject(ApiCall& c) { return RunMethodTable(kBlendModeMethods, c); }

}  // namespace torvex
