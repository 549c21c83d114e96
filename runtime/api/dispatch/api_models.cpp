// The Anime and Motion script objects: the animation libraries' models,
// instances, motions and settings. A missing library or export still gets
// its answer text; what reports success then reports failure.
#include <cstdio>
#include <span>
#include <string>

#include "runtime/api/dispatch/api_objects.h"
#include "runtime/api/host/forwarding_setters.h"
#include "runtime/api/host/host_screen.h"
#include "runtime/effects/screen_effects.h"
#include "runtime/plugins/model_libraries.h"

namespace torvex {
namespace {

float F(const ApiCall& c, std::size_t i, double def) { return static_cast<float>(c.Real(i, def)); }
int H(const ApiCall& c) { return c.Int(0, 0); }
bool IsMotion(const ApiCall& c) { return c.call.object == "Motion"; }
std::string Name(const ApiCall& c) { return c.call.object + "." + c.call.method; }

bool Ok(ApiCall& c) { return c.Ok(Name(c) + " ok"); }
bool OkFailed(ApiCall& c, bool ok) { return ok ? Ok(c) : c.Fail(Name(c) + " failed"); }
bool Requires(ApiCall& c, std::size_t count, const char* args) {
  if (c.Count() >= count) return false;
  c.Fail(Name(c) + " requires " + args);
  return true;
}
bool ModelTruth(ApiCall& c, bool value) { return c.Ok(Name(c) + " -> " + (value ? "true" : "false")); }

// ---- both objects

bool SetLayer(ApiCall& c) {
  const int stage = ParseModelStage(c.Text(0));
  if (stage < 0) return c.Fail(Name(c) + " requires chara|cg|front");
  SetModelDrawStage(IsMotion(c), stage);
  RebuildSystemUiSprites();
  return Ok(c);
}
bool LoadModel(ApiCall& c) {
  if (Requires(c, 2, "name, jsonPath")) return false;
  return OkFailed(c, IsMotion(c) ? MotionLoadModel(c.Text(0), c.Text(1)) : AnimeLoadModel(c.Text(0), c.Text(1)));
}
bool LoadMotion(ApiCall& c) {
  if (Requires(c, 2, "modelName, motionPath")) return false;
  return OkFailed(c, IsMotion(c) ? MotionLoadMotion(c.Text(0), c.Text(1)) : AnimeLoadMotion(c.Text(0), c.Text(1)));
}
bool LoadExpression(ApiCall& c) {
  if (Requires(c, 2, "modelName, exprPath")) return false;
  return OkFailed(c, IsMotion(c) ? MotionLoadExpression(c.Text(0), c.Text(1))
                                 : AnimeLoadExpression(c.Text(0), c.Text(1)));
}
bool UnloadModel(ApiCall& c) {
  if (Requires(c, 1, "name")) return false;
  IsMotion(c) ? MotionUnloadModel(c.Text(0)) : AnimeUnloadModel(c.Text(0));
  return Ok(c);
}
bool UnloadAll(ApiCall& c) {
  IsMotion(c) ? MotionUnloadAll() : AnimeUnloadAll();
  return Ok(c);
}
bool CreateInstance(ApiCall& c) {
  if (Requires(c, 1, "modelName")) return false;
  const int handle = IsMotion(c) ? MotionCreateInstance(c.Text(0)) : AnimeCreateInstance(c.Text(0));
  if (c.Has(1) && !c.Text(1).empty()) c.StoreInt(c.Text(1), handle);
  const std::string text = Name(c) + " -> " + std::to_string(handle);
  return handle >= 1 ? c.Ok(text) : c.Fail(text);
}
bool DestroyInstance(ApiCall& c) {
  if (Requires(c, 1, "handle")) return false;
  IsMotion(c) ? MotionDestroyInstance(H(c)) : AnimeDestroyInstance(H(c));
  return Ok(c);
}
bool DestroyAll(ApiCall& c) {
  IsMotion(c) ? MotionDestroyAll() : AnimeDestroyAll();
  return Ok(c);
}
bool ModelSetPosition(ApiCall& c) {
  if (Requires(c, 3, "handle, x, y")) return false;
  IsMotion(c) ? MotionSetPosition(H(c), F(c, 1, 0), F(c, 2, 0)) : AnimeSetPosition(H(c), F(c, 1, 0), F(c, 2, 0));
  return Ok(c);
}
bool SetScale(ApiCall& c) {
  if (Requires(c, 3, "handle, sx, sy")) return false;
  IsMotion(c) ? MotionSetScale(H(c), F(c, 1, 1), F(c, 2, 1)) : AnimeSetScale(H(c), F(c, 1, 1), F(c, 2, 1));
  return Ok(c);
}
bool SetAlpha(ApiCall& c) {
  if (Requires(c, 1, "handle, alpha")) return false;
  double alpha = 1.0;
  if (!c.ReadFinite(1, 1.0, &alpha)) return false;
  IsMotion(c) ? MotionSetAlpha(H(c), static_cast<float>(alpha)) : AnimeSetAlpha(H(c), static_cast<float>(alpha));
  return Ok(c);
}
bool ModelSetVisible(ApiCall& c) {
  if (Requires(c, 2, "handle, visible")) return false;
  IsMotion(c) ? MotionSetVisible(H(c), c.Bool(1, true)) : AnimeSetVisible(H(c), c.Bool(1, true));
  return Ok(c);
}
bool SetDrawOrder(ApiCall& c) {
  if (Requires(c, 1, "handle, order")) return false;
  IsMotion(c) ? MotionSetDrawOrder(H(c), c.Int(1, 0)) : AnimeSetDrawOrder(H(c), c.Int(1, 0));
  return Ok(c);
}
bool PlayMotion(ApiCall& c) {
  if (Requires(c, 2, "handle, motionName")) return false;
  return OkFailed(c, IsMotion(c) ? MotionPlayMotion(H(c), c.Text(1), F(c, 2, 1))
                                 : AnimePlayMotion(H(c), c.Text(1), F(c, 2, 1)));
}
bool StopMotion(ApiCall& c) {
  if (Requires(c, 1, "handle")) return false;
  IsMotion(c) ? MotionStopMotion(H(c)) : AnimeStopMotion(H(c));
  return Ok(c);
}
bool SetExpression(ApiCall& c) {
  if (Requires(c, 2, "handle, exprName")) return false;
  return OkFailed(c, IsMotion(c) ? MotionSetExpression(H(c), c.Text(1)) : AnimeSetExpression(H(c), c.Text(1)));
}
bool ClearExpression(ApiCall& c) {
  if (Requires(c, 1, "handle")) return false;
  IsMotion(c) ? MotionClearExpression(H(c)) : AnimeClearExpression(H(c));
  return Ok(c);
}
bool SetWind(ApiCall& c) {
  if (Requires(c, 3, "handle, wx, wy")) return false;
  IsMotion(c) ? MotionSetWind(H(c), F(c, 1, 0), F(c, 2, 0)) : AnimeSetWind(H(c), F(c, 1, 0), F(c, 2, 0));
  return Ok(c);
}
bool ResetPhysics(ApiCall& c) {
  if (Requires(c, 1, "handle")) return false;
  IsMotion(c) ? MotionResetPhysics(H(c)) : AnimeResetPhysics(H(c));
  return Ok(c);
}
bool IsPlaying(ApiCall& c) {
  if (Requires(c, 1, "handle")) return false;
  return ModelTruth(c, IsMotion(c) ? MotionIsPlaying(H(c)) : AnimeIsPlaying(H(c)));
}
bool IsFinished(ApiCall& c) {
  if (Requires(c, 1, "handle")) return false;
  return ModelTruth(c, IsMotion(c) ? MotionIsFinished(H(c)) : AnimeIsFinished(H(c)));
}

// ---- Anime only

bool PlayOverlay(ApiCall& c) {
  if (Requires(c, 2, "handle, motionName")) return false;
  return OkFailed(c, AnimePlayOverlay(H(c), c.Text(1), F(c, 2, 1), F(c, 3, 1)));
}
bool StopOverlay(ApiCall& c) {
  if (Requires(c, 2, "handle, motionName")) return false;
  AnimeStopOverlay(H(c), c.Text(1));
  return Ok(c);
}
bool StopAllOverlays(ApiCall& c) {
  if (Requires(c, 1, "handle")) return false;
  AnimeStopAllOverlays(H(c));
  return Ok(c);
}
bool PartVisible(ApiCall& c) {
  if (Requires(c, 3, "handle, part, visible")) return false;
  return OkFailed(c, AnimeSetPartVisible(H(c), c.Text(1), c.Int(2, 1) != 0));
}
bool PartTexture(ApiCall& c) {
  if (Requires(c, 3, "handle, part, texture")) return false;
  return OkFailed(c, AnimeSetPartTexture(H(c), c.Text(1), c.Text(2)));
}
bool Set3DSetup(ApiCall& c) {
  if (Requires(c, 1, "handle")) return false;
  constexpr double kDefaults[5] = {0, 0, 1500, 0, 0};
  float numbers[5];
  for (std::size_t i = 0; i < 5; ++i) numbers[i] = F(c, i + 2, kDefaults[i]);
  AnimeSet3DSetup(H(c), c.Bool(1, true), numbers);
  return Ok(c);
}
bool Set3DAngles(ApiCall& c) {
  if (Requires(c, 1, "handle")) return false;
  AnimeSet3DAngles(H(c), F(c, 1, 0), F(c, 2, 0), F(c, 3, 0));
  return Ok(c);
}
bool Set3DStrength(ApiCall& c) {
  if (Requires(c, 1, "handle")) return false;
  AnimeSet3DStrength(H(c), F(c, 1, 1), F(c, 2, 1));
  return Ok(c);
}

// ---- Motion only

bool SetParameter(ApiCall& c) {
  if (Requires(c, 2, "handle, paramName, value")) return false;
  MotionSetParameter(H(c), c.Text(1), F(c, 2, 0));
  return Ok(c);
}
bool GetParameter(ApiCall& c) {
  if (Requires(c, 2, "handle, paramName")) return false;
  char number[64];
  std::snprintf(number, sizeof number, "%f", static_cast<double>(MotionGetParameter(H(c), c.Text(1))));
  return c.Ok(Name(c) + " -> " + number);
}
bool ResetParameters(ApiCall& c) {
  if (Requires(c, 1, "handle")) return false;
  MotionResetParameters(H(c));
  return Ok(c);
}
bool SetGlobalWind(ApiCall& c) {
  MotionSetGlobalWind(F(c, 0, 0), F(c, 1, 0));
  return Ok(c);
}
bool PlayMotionEx(ApiCall& c) {
  if (Requires(c, 2, "handle, motionName")) return false;
  return OkFailed(c, MotionPlayMotionEx(H(c), c.Text(1), F(c, 2, 1), F(c, 3, -1), F(c, 4, -1), c.Int(5, -1)));
}
bool StopMotionFade(ApiCall& c) {
  if (Requires(c, 1, "handle")) return false;
  MotionStopMotionFade(H(c), F(c, 1, 300));
  return Ok(c);
}
bool SetMotionFade(ApiCall& c) {
  if (Requires(c, 1, "handle, fadeInMs")) return false;
  MotionSetMotionFade(H(c), F(c, 1, 300));
  return Ok(c);
}
bool SetAutoBlink(ApiCall& c) {
  if (Requires(c, 1, "handle, 0/1")) return false;
  MotionSetAutoBlink(H(c), c.Bool(1, true));
  return Ok(c);
}
bool SetAutoBlinkTiming(ApiCall& c) {
  if (Requires(c, 3, "handle, minMs, maxMs")) return false;
  MotionSetAutoBlinkTiming(H(c), F(c, 1, 2500), F(c, 2, 6000), F(c, 3, -1), F(c, 4, -1), F(c, 5, -1));
  return Ok(c);
}
bool SetAutoBlinkParams(ApiCall& c) {
  if (Requires(c, 2, "handle, csv")) return false;
  MotionSetAutoBlinkParams(H(c), c.Text(1));
  return Ok(c);
}
bool SetLipSync(ApiCall& c) {
  if (Requires(c, 1, "handle, 0/1")) return false;
  MotionSetLipSync(H(c), c.Bool(1, true));
  return Ok(c);
}
bool SetLipSyncValue(ApiCall& c) {
  if (Requires(c, 1, "handle, level")) return false;
  MotionSetLipSyncValue(H(c), F(c, 1, 0));
  return Ok(c);
}
bool SetLipSyncTuning(ApiCall& c) {
  if (Requires(c, 1, "handle, gain")) return false;
  MotionSetLipSyncTuning(H(c), F(c, 1, -1), F(c, 2, -1), F(c, 3, -1));
  return Ok(c);
}
bool SetLipSyncParams(ApiCall& c) {
  if (Requires(c, 2, "handle, csv")) return false;
  MotionSetLipSyncParams(H(c), c.Text(1));
  return Ok(c);
}
bool SetVoiceLipSync(ApiCall& c) {
  if (Requires(c, 1, "handle (0 to clear)")) return false;
  SetVoiceLipSyncModel(H(c));
  return Ok(c);
}
bool SetPart(ApiCall& c) {
  if (Requires(c, 3, "handle, partId, 0/1")) return false;
  MotionSetPart(H(c), c.Text(1), c.Bool(2, true));
  return Ok(c);
}
bool SetPartOpacity(ApiCall& c) {
  if (Requires(c, 3, "handle, partId, alpha")) return false;
  double opacity = 1.0;
  if (!c.ReadFinite(2, 1.0, &opacity)) return false;
  MotionSetPartOpacity(H(c), c.Text(1), static_cast<float>(opacity));
  return Ok(c);
}
bool Set3D(ApiCall& c) {
  if (Requires(c, 1, "handle")) return false;
  MotionSet3D(H(c), F(c, 1, 1), F(c, 2, 1));
  return Ok(c);
}
bool GetCanvasSize(ApiCall& c) {
  if (Requires(c, 1, "modelName")) return false;
  int width = 0, height = 0;
  MotionGetCanvasSize(c.Text(0), &width, &height);
  return c.Ok(Name(c) + " -> " + std::to_string(width) + "x" + std::to_string(height));
}

// The rows both objects share; each object's own rows follow in its table.
constexpr ApiMethod kModelCommonMethods[] = {
    // args: stage: "chara", "cg" or "front"; answer: "<object>.setLayer ok" (the object's name: Anime or Motion, here
    //   and below); does: as animelayer and motionlayer: where the object's models are drawn
    {"setLayer", &SetLayer},
    // args: name: text, file: text; answer: "<object>.loadModel ok" or "<object>.loadModel failed"; does: loads the
    //   model's file under the name
    {"loadModel", &LoadModel},
    // args: model: text, file: text; answer: "<object>.loadMotion ok" or "<object>.loadMotion failed"; does: loads a
    //   motion file for the model
    {"loadMotion", &LoadMotion},
    // args: model: text, file: text; answer: "<object>.loadExpression ok" or "<object>.loadExpression failed"; does:
    //   loads an expression file for the model
    {"loadExpression", &LoadExpression},
    // args: name: text; answer: "<object>.unloadModel ok"; does: forgets the loaded model
    {"unloadModel", &UnloadModel},
    // args: none; answer: "<object>.unloadAll ok"; does: forgets every loaded model
    {"unloadAll", &UnloadAll},
    // args: model: text, variable: text = none; answer: "<object>.createInstance -> <handle>" (a failed call below 1);
    //   does: makes a shown instance of the model; the variable gets its handle
    {"createInstance", &CreateInstance},
    // args: handle: int; answer: "<object>.destroyInstance ok"; does: removes the instance
    {"destroyInstance", &DestroyInstance},
    // args: none; answer: "<object>.destroyAll ok"; does: removes every instance
    {"destroyAll", &DestroyAll},
    // args: handle: int, x: real = 0, y: real = 0; answer: "<object>.setPosition ok"; does: places the instance
    {"setPosition", &ModelSetPosition},
    // args: handle: int, sx: real = 1, sy: real = 1; answer: "<object>.setScale ok"; does: sizes the instance across
    //   and down
    {"setScale", &SetScale},
    // args: handle: int, alpha: real = 1; answer: "<object>.setAlpha ok"; does: the instance's opacity, 0 to 1
    {"setAlpha", &SetAlpha},
    // args: handle: int, visible: bool = true; answer: "<object>.setVisible ok"; does: shows or hides the instance
    {"setVisible", &ModelSetVisible},
    // args: handle: int, order: int = 0; answer: "<object>.setDrawOrder ok"; does: the order the instances are drawn in
    {"setDrawOrder", &SetDrawOrder},
    // args: handle: int, motion: text, fade: real = 1; answer: "<object>.playMotion ok" or "<object>.playMotion
    //   failed"; does: plays the motion, blending into it over the fade
    {"playMotion", &PlayMotion},
    // args: handle: int; answer: "<object>.stopMotion ok"; does: stops the instance's motion
    {"stopMotion", &StopMotion},
    // args: handle: int, expression: text; answer: "<object>.setExpression ok" or "<object>.setExpression failed";
    //   does: sets the expression
    {"setExpression", &SetExpression},
    // args: handle: int; answer: "<object>.clearExpression ok"; does: takes the expression away
    {"clearExpression", &ClearExpression},
    // args: handle: int, wx: real = 0, wy: real = 0; answer: "<object>.setWind ok"; does: the wind that sways the
    //   instance's loose parts
    {"setWind", &SetWind},
    // args: handle: int; answer: "<object>.resetPhysics ok"; does: brings the instance's swaying parts to rest
    {"resetPhysics", &ResetPhysics},
    // args: handle: int; answer: "<object>.isPlaying -> true" or "... -> false"; does: whether the instance plays a
    //   motion
    {"isPlaying", &IsPlaying},
    // args: handle: int; answer: "<object>.isFinished -> true" or "... -> false"; does: whether the instance's motion
    //   has ended
    {"isFinished", &IsFinished},
};

constexpr ApiMethod kAnimeModelMethods[] = {
    // args: handle: int, motion: text, a: real = 1, b: real = 1; answer: "Anime.playOverlay ok" or "Anime.playOverlay
    //   failed"; does: plays a motion over the one playing (the two numbers go to the library)
    {"playOverlay", &PlayOverlay},
    // args: handle: int, motion: text; answer: "Anime.stopOverlay ok"; does: stops that overlaid motion
    {"stopOverlay", &StopOverlay},
    // args: handle: int; answer: "Anime.stopAllOverlays ok"; does: stops every overlaid motion of the instance
    {"stopAllOverlays", &StopAllOverlays},
    // args: handle: int, part: text, visible: int = 1; answer: "Anime.setPartVisible ok" or "Anime.setPartVisible
    //   failed"; does: shows (not 0) or hides a part
    {"setPartVisible", &PartVisible},
    // args: handle: int, part: text, texture: text; answer: "Anime.setPartTexture ok" or "Anime.setPartTexture failed";
    //   does: puts another picture on a part
    {"setPartTexture", &PartTexture},
    // args: handle: int, on: bool = true, five numbers: real = 0, 0, 1500, 0, 0; answer: "Anime.set3DSetup ok"; does:
    //   turns the instance's depth drawing on or off, with the library's five setup numbers
    {"set3DSetup", &Set3DSetup},
    // args: handle: int, x: real = 0, y: real = 0, z: real = 0; answer: "Anime.set3DAngles ok"; does: turns the
    //   instance in depth
    {"set3DAngles", &Set3DAngles},
    // args: handle: int, a: real = 1, b: real = 1; answer: "Anime.set3DStrength ok"; does: how strong the depth effect
    //   is (two numbers for the library)
    {"set3DStrength", &Set3DStrength},
};

constexpr ApiMethod kMotionModelMethods[] = {
    // args: handle: int, parameter: text, value: real = 0; answer: "Motion.setParameter ok"; does: sets a parameter of
    //   the instance
    {"setParameter", &SetParameter},
    // args: handle: int, parameter: text; answer: "Motion.getParameter -> <value>"; does: reads a parameter of the
    //   instance
    {"getParameter", &GetParameter},
    // args: handle: int; answer: "Motion.resetParameters ok"; does: puts every parameter back to the model's own value
    {"resetParameters", &ResetParameters},
    // args: wx: real = 0, wy: real = 0; answer: "Motion.setGlobalWind ok"; does: the wind that sways every instance's
    //   loose parts
    {"setGlobalWind", &SetGlobalWind},
    // args: handle: int, motion: text, fadeIn: real = 1, fadeOut: real = -1, loop: real = -1, priority: int = -1;
    //   answer: "Motion.playMotionEx ok" or "Motion.playMotionEx failed"; does: as motionmotionex: plays the motion
    //   with its fades, looping and priority
    {"playMotionEx", &PlayMotionEx},
    // args: handle: int, fadeMs: real = 300; answer: "Motion.stopMotionFade ok"; does: stops the motion fading it out
    {"stopMotionFade", &StopMotionFade},
    // args: handle: int, fadeMs: real = 300; answer: "Motion.setMotionFade ok"; does: the fade the instance's later
    //   motions start with
    {"setMotionFade", &SetMotionFade},
    // args: handle: int, on: bool = true; answer: "Motion.setAutoBlink ok"; does: turns the automatic blinking on or
    //   off
    {"setAutoBlink", &SetAutoBlink},
    // args: handle: int, minMs: real = 2500, maxMs: real = 6000, closeMs: real = -1, shutMs: real = -1, openMs: real =
    //   -1; answer: "Motion.setAutoBlinkTiming ok"; does: as motionblinktiming
    {"setAutoBlinkTiming", &SetAutoBlinkTiming},
    // args: handle: int, parameters: text; answer: "Motion.setAutoBlinkParams ok"; does: the comma-separated parameters
    //   the blinking moves
    {"setAutoBlinkParams", &SetAutoBlinkParams},
    // args: handle: int, on: bool = true; answer: "Motion.setLipSync ok"; does: turns the mouth's movement on or off
    {"setLipSync", &SetLipSync},
    // args: handle: int, level: real = 0; answer: "Motion.setLipSyncValue ok"; does: how open the mouth is, 0 to 1
    {"setLipSyncValue", &SetLipSyncValue},
    // args: handle: int, gain: real = -1, a: real = -1, b: real = -1; answer: "Motion.setLipSyncTuning ok"; does: as
    //   motionliptuning
    {"setLipSyncTuning", &SetLipSyncTuning},
    // args: handle: int, parameters: text; answer: "Motion.setLipSyncParams ok"; does: the comma-separated parameters
    //   the mouth moves
    {"setLipSyncParams", &SetLipSyncParams},
    // args: handle: int; answer: "Motion.setVoiceLipSync ok"; does: lets the voice move this instance's mouth (0: no
    //   instance)
    {"setVoiceLipSync", &SetVoiceLipSync},
    // args: handle: int, part: text, on: bool = true; answer: "Motion.setPart ok"; does: shows or hides a part of the
    //   model
    {"setPart", &SetPart},
    // args: handle: int, part: text, opacity: real = 1; answer: "Motion.setPartOpacity ok"; does: a part's opacity, 0
    //   to 1
    {"setPartOpacity", &SetPartOpacity},
    // args: handle: int, depth: real = 1, perspective: real = 1; answer: "Motion.set3D ok"; does: how deep the instance
    //   is drawn, and its perspective
    {"set3D", &Set3D},
    // args: model: text; answer: "Motion.getCanvasSize -> <width>x<height>"; does: the size of the model's canvas
    {"getCanvasSize", &GetCanvasSize},
};

// A shared row first, then the object's own table (which answers an unknown
// method).
bool RunModelMethods(std::span<const ApiMethod> own, ApiCall& c) {
  for (const ApiMethod& row : kModelCommonMethods) {
    if (row.name == c.call.method) return row.fn(c);
  }
  return RunMethodTable(own, c);
}

}  // namespace

bool MotionApiObject(ApiCall& c) { return RunModelMethods(kMotionModelMethods, c); }
bool AnimeApiObject(ApiCall& c) { return RunModelMethods(kAnimeModelMethods, c); }

}  // namespace torvex
