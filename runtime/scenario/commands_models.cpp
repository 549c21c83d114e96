// Anime and motion model commands: models loaded under a name, instances
// addressed by handle (or by the scenario variable that holds one), their
// layer stage, placement, motions, parameters, blinking and lip sync.
#include <array>

#include "platform/text.h"
#include "runtime/api/host/host_screen.h"
#include "runtime/effects/screen_effects.h"
#include "runtime/plugins/model_libraries.h"
#include "runtime/scenario/scenario_commands.h"
#include "runtime/scenario/service_calls.h"

namespace torvex {
namespace {

float F(const CommandContext& ctx, std::size_t i, double d) { return static_cast<float>(ctx.Real(i, d)); }

bool ModelShort(CommandContext& ctx, std::size_t needs, std::string_view usage) {
  if (ctx.ArgCount() >= needs) return false;
  ctx.Reply(false, usage);
  return true;
}

// The handle: the argument's number, or when that is 0 the value of the
// scenario variable of that name.
int ResolveModelHandle(const CommandContext& ctx, std::size_t i) {
  const int value = ctx.Int(i, 0);
  if (value != 0) return value;
  const auto it = ctx.engine.variables.find(ctx.Arg(i));
  return it == ctx.engine.variables.end() ? 0 : it->second;
}

int H(const CommandContext& ctx) { return ResolveModelHandle(ctx, 0); }

bool LayerCommand(CommandContext& ctx) {
  if (ModelShort(ctx, 1, ctx.name + " requires stage (chara|cg|front)")) return false;
  const int stage = ParseModelStage(ctx.Arg(0));
  if (stage < 0) return ctx.Reply(false, ctx.name + " failed: unknown stage: " + ctx.Arg(0));
  SERVICE(SetModelDrawStage, ctx.name == "motionlayer", stage);
  RebuildSystemUiSprites();
  return ctx.Ok();
}

bool ModelLoadCommand(CommandContext& ctx) {
  const bool anime = ctx.name == "animeload";
  if (ModelShort(ctx, 2, ctx.name + " requires modelName, jsonPath")) return false;
  if (!AcceptAssetName(ctx.name, ctx.Arg(1))) return ctx.OkFailed(false);
  return ctx.OkFailed(anime ? SERVICE(AnimeLoadModel, ctx.Arg(0), ctx.Arg(1))
                            : SERVICE(MotionLoadModel, ctx.Arg(0), ctx.Arg(1)));
}

bool CreateCommand(CommandContext& ctx) {
  if (ModelShort(ctx, 1, ctx.name + " requires modelName")) return false;
  const int handle = ctx.name == "animecreate" ? SERVICE(AnimeCreateInstance, ctx.Arg(0))
                                               : SERVICE(MotionCreateInstance, ctx.Arg(0));
  if (ctx.ArgCount() >= 2 && !ctx.Arg(1).empty()) ctx.engine.variables.Set(ctx.Arg(1), handle);
  return ctx.Reply(handle > 0, ctx.name + " -> " + std::to_string(handle));
}

// ---- Anime ----

bool AnimeDestroy(CommandContext& ctx) {
  if (ModelShort(ctx, 1, "animedestroy requires handle")) return false;
  SERVICE(AnimeDestroyInstance, H(ctx));
  return ctx.Ok();
}
bool AnimeDestroyAllCmd(CommandContext& ctx) {
  SERVICE(AnimeDestroyAll);
  return ctx.Ok();
}
bool AnimeMotion(CommandContext& ctx) {
  if (ModelShort(ctx, 2, "animemotion requires handle, motionName")) return false;
  return ctx.OkFailed(SERVICE(AnimePlayMotion, H(ctx), ctx.Arg(1), F(ctx, 2, 1)));
}
bool AnimeStop(CommandContext& ctx) {
  if (ModelShort(ctx, 1, "animestop requires handle")) return false;
  SERVICE(AnimeStopMotion, H(ctx));
  return ctx.Ok();
}
bool AnimeExpression(CommandContext& ctx) {
  if (ModelShort(ctx, 2, "animeexpression requires handle, exprName")) return false;
  return ctx.OkFailed(SERVICE(AnimeSetExpression, H(ctx), ctx.Arg(1)));
}
bool AnimePos(CommandContext& ctx) {
  if (ModelShort(ctx, 3, "animepos requires handle, x, y")) return false;
  SERVICE(AnimeSetPosition, H(ctx), F(ctx, 1, 0), F(ctx, 2, 0));
  return ctx.Ok();
}
bool AnimeScale(CommandContext& ctx) {
  if (ModelShort(ctx, 3, "animescale requires handle, sx, sy")) return false;
  SERVICE(AnimeSetScale, H(ctx), F(ctx, 1, 1), F(ctx, 2, 1));
  return ctx.Ok();
}
bool AnimeAlpha(CommandContext& ctx) {
  if (ModelShort(ctx, 2, "animealpha requires handle, alpha")) return false;
  SERVICE(AnimeSetAlpha, H(ctx), F(ctx, 1, 1));
  return ctx.Ok();
}
bool AnimeVisible(CommandContext& ctx) {
  if (ModelShort(ctx, 2, "animevisible requires handle, visible")) return false;
  SERVICE(AnimeSetVisible, H(ctx), ctx.Int(1, 1) != 0);
  return ctx.Ok();
}
bool AnimeWind(CommandContext& ctx) {
  if (ModelShort(ctx, 3, "animewind requires handle, wx, wy")) return false;
  SERVICE(AnimeSetWind, H(ctx), F(ctx, 1, 0), F(ctx, 2, 0));
  return ctx.Ok();
}

// ---- Motion ----

bool MotionDestroy(CommandContext& ctx) {
  if (ModelShort(ctx, 1, "motiondestroy requires handle")) return false;
  SERVICE(MotionDestroyInstance, H(ctx));
  return ctx.Ok();
}
bool MotionDestroyAllCmd(CommandContext& ctx) {
  SERVICE(MotionDestroyAll);
  return ctx.Ok();
}
bool MotionParam(CommandContext& ctx) {
  if (ModelShort(ctx, 3, "motionparam requires handle, paramName, value")) return false;
  SERVICE(MotionSetParameter, H(ctx), ctx.Arg(1), F(ctx, 2, 0));
  return ctx.Ok();
}
bool MotionResetParams(CommandContext& ctx) {
  if (ModelShort(ctx, 1, "motionresetparams requires handle")) return false;
  SERVICE(MotionResetParameters, H(ctx));
  return ctx.Ok();
}
bool MotionMotion(CommandContext& ctx) {
  if (ModelShort(ctx, 2, "motionmotion requires handle, motionName")) return false;
  return ctx.OkFailed(SERVICE(MotionPlayMotion, H(ctx), ctx.Arg(1), F(ctx, 2, 1)));
}
bool MotionMotionEx(CommandContext& ctx) {
  if (ModelShort(ctx, 2, "motionmotionex requires handle, motionName")) return false;
  return ctx.OkFailed(SERVICE(MotionPlayMotionEx, H(ctx), ctx.Arg(1), F(ctx, 2, 1), F(ctx, 3, -1), F(ctx, 4, -1),
                              ctx.Int(5, -1)));
}
bool MotionStop(CommandContext& ctx) {
  if (ModelShort(ctx, 1, "motionstop requires handle")) return false;
  SERVICE(MotionStopMotion, H(ctx));
  return ctx.Ok();
}
bool MotionStopFade(CommandContext& ctx) {
  if (ModelShort(ctx, 1, "motionstopfade requires handle")) return false;
  SERVICE(MotionStopMotionFade, H(ctx), F(ctx, 1, 300));
  return ctx.Ok();
}
bool MotionFade(CommandContext& ctx) {
  if (ModelShort(ctx, 2, "motionfade requires handle, fadeInMs")) return false;
  SERVICE(MotionSetMotionFade, H(ctx), F(ctx, 1, 300));
  return ctx.Ok();
}
bool MotionExpression(CommandContext& ctx) {
  if (ModelShort(ctx, 2, "motionexpression requires handle, exprName")) return false;
  return ctx.OkFailed(SERVICE(MotionSetExpression, H(ctx), ctx.Arg(1)));
}
bool MotionPos(CommandContext& ctx) {
  if (ModelShort(ctx, 3, "motionpos requires handle, x, y")) return false;
  SERVICE(MotionSetPosition, H(ctx), F(ctx, 1, 0), F(ctx, 2, 0));
  return ctx.Ok();
}
bool MotionScale(CommandContext& ctx) {
  if (ModelShort(ctx, 3, "motionscale requires handle, sx, sy")) return false;
  SERVICE(MotionSetScale, H(ctx), F(ctx, 1, 1), F(ctx, 2, 1));
  return ctx.Ok();
}
bool MotionAlpha(CommandContext& ctx) {
  if (ModelShort(ctx, 2, "motionalpha requires handle, alpha")) return false;
  SERVICE(MotionSetAlpha, H(ctx), F(ctx, 1, 1));
  return ctx.Ok();
}
bool MotionVisible(CommandContext& ctx) {
  if (ModelShort(ctx, 2, "motionvisible requires handle, visible")) return false;
  SERVICE(MotionSetVisible, H(ctx), ctx.Int(1, 1) != 0);
  return ctx.Ok();
}
bool MotionWind(CommandContext& ctx) {
  if (ModelShort(ctx, 3, "motionwind requires handle, wx, wy")) return false;
  SERVICE(MotionSetWind, H(ctx), F(ctx, 1, 0), F(ctx, 2, 0));
  return ctx.Ok();
}
bool MotionBlink(CommandContext& ctx) {
  if (ModelShort(ctx, 2, "motionblink requires handle, 0/1")) return false;
  SERVICE(MotionSetAutoBlink, H(ctx), ctx.Int(1, 1) != 0);
  return ctx.Ok();
}
bool MotionBlinkTiming(CommandContext& ctx) {
  if (ModelShort(ctx, 3, "motionblinktiming requires handle, minMs, maxMs")) return false;
  SERVICE(MotionSetAutoBlinkTiming, H(ctx), F(ctx, 1, 2500), F(ctx, 2, 6000), F(ctx, 3, -1), F(ctx, 4, -1),
          F(ctx, 5, -1));
  return ctx.Ok();
}
bool MotionBlinkParams(CommandContext& ctx) {
  if (ModelShort(ctx, 2, "motionblinkparams requires handle, csv")) return false;
  SERVICE(MotionSetAutoBlinkParams, H(ctx), ctx.Arg(1));
  return ctx.Ok();
}
bool MotionLipSync(CommandContext& ctx) {
  if (ModelShort(ctx, 2, "motionlipsync requires handle, 0/1")) return false;
  SERVICE(MotionSetLipSync, H(ctx), ctx.Int(1, 1) != 0);
  return ctx.Ok();
}
bool MotionLipValue(CommandContext& ctx) {
  if (ModelShort(ctx, 2, "motionlipvalue requires handle, level")) return false;
  SERVICE(MotionSetLipSyncValue, H(ctx), F(ctx, 1, 0));
  return ctx.Ok();
}
bool MotionLipTuning(CommandContext& ctx) {
  if (ModelShort(ctx, 2, "motionliptuning requires handle, gain")) return false;
  SERVICE(MotionSetLipSyncTuning, H(ctx), F(ctx, 1, -1), F(ctx, 2, -1), F(ctx, 3, -1));
  return ctx.Ok();
}
bool MotionLipParams(CommandContext& ctx) {
  if (ModelShort(ctx, 2, "motionlipparams requires handle, csv")) return false;
  SERVICE(MotionSetLipSyncParams, H(ctx), ctx.Arg(1));
  return ctx.Ok();
}
bool MotionVoiceLip(CommandContext& ctx) {
  if (ModelShort(ctx, 1, "motionvoicelip requires handle (0 to clear)")) return false;
  SERVICE(SetVoiceLipSyncModel, H(ctx));
  return ctx.Ok();
}
bool MotionPart(CommandContext& ctx) {
  if (ModelShort(ctx, 3, "motionpart requires handle, partId, 0/1")) return false;
  SERVICE(MotionSetPart, H(ctx), ctx.Arg(1), ctx.Int(2, 1) != 0);
  return ctx.Ok();
}
bool MotionPartAlpha(CommandContext& ctx) {
  if (ModelShort(ctx, 3, "motionpartalpha requires handle, partId, alpha")) return false;
  SERVICE(MotionSetPartOpacity, H(ctx), ctx.Arg(1), F(ctx, 2, 1));
  return ctx.Ok();
}

constexpr std::array<ScenarioCommandEntry, 41> kModelCommands = {{
    // args: stage: "chara", "cg" or "front"; answer: "animelayer ok", or "animelayer failed: unknown stage: <stage>";
    //   does: draws the anime models with the characters, above the event picture, or in front of everything
    {"animelayer", &LayerCommand},
    // args: stage: "chara", "cg" or "front"; answer: "motionlayer ok", or "motionlayer failed: unknown stage: <stage>";
    //   does: as animelayer, for the motion models
    {"motionlayer", &LayerCommand},
    // args: model: text, file: text; answer: "animeload ok" or "animeload failed"; does: loads the anime model's file
    //   under the name
    {"animeload", &ModelLoadCommand},
    // args: model: text, variable: text = none; answer: "animecreate -> <handle>" (0 when it failed); does: makes a
    //   shown instance of the loaded model; the variable gets its handle
    {"animecreate", &CreateCommand},
    // args: handle: int or variable name; answer: "animedestroy ok"; does: removes the instance (a handle of 0 is read
    //   from the scenario variable of that name, here and in the other anime and motion commands)
    {"animedestroy", &AnimeDestroy},
    // args: none; answer: "animedestroyall ok"; does: removes every anime instance
    {"animedestroyall", &AnimeDestroyAllCmd},
    // args: handle: int or variable name, motion: text, fade: real = 1; answer: "animemotion ok" or "animemotion
    //   failed"; does: plays the motion, blending into it over the fade
    {"animemotion", &AnimeMotion},
    // args: handle: int or variable name; answer: "animestop ok"; does: stops the instance's motion
    {"animestop", &AnimeStop},
    // args: handle: int or variable name, expression: text; answer: "animeexpression ok" or "animeexpression failed";
    //   does: sets the expression
    {"animeexpression", &AnimeExpression},
    // args: handle: int or variable name, x: real = 0, y: real = 0; answer: "animepos ok"; does: places the instance
    {"animepos", &AnimePos},
    // args: handle: int or variable name, sx: real = 1, sy: real = 1; answer: "animescale ok"; does: sizes the instance
    //   across and down
    {"animescale", &AnimeScale},
    // args: handle: int or variable name, alpha: real = 1; answer: "animealpha ok"; does: the instance's opacity, 0 to
    //   1
    {"animealpha", &AnimeAlpha},
    // args: handle: int or variable name, visible: int = 1; answer: "animevisible ok"; does: shows (not 0) or hides the
    //   instance
    {"animevisible", &AnimeVisible},
    // args: handle: int or variable name, wx: real = 0, wy: real = 0; answer: "animewind ok"; does: the wind that sways
    //   the instance's loose parts
    {"animewind", &AnimeWind},
    // args: model: text, file: text; answer: "motionload ok" or "motionload failed"; does: loads the motion model's
    //   file under the name
    {"motionload", &ModelLoadCommand},
    // args: model: text, variable: text = none; answer: "motioncreate -> <handle>" (0 when it failed); does: makes a
    //   shown instance of the loaded model; the variable gets its handle
    {"motioncreate", &CreateCommand},
    // args: handle: int or variable name; answer: "motiondestroy ok"; does: removes the instance
    {"motiondestroy", &MotionDestroy},
    // args: none; answer: "motiondestroyall ok"; does: removes every motion instance
    {"motiondestroyall", &MotionDestroyAllCmd},
    // args: handle: int or variable name, parameter: text, value: real = 0; answer: "motionparam ok"; does: sets a
    //   parameter of the instance
    {"motionparam", &MotionParam},
    // args: handle: int or variable name; answer: "motionresetparams ok"; does: puts every parameter back to the
    //   model's own value
    {"motionresetparams", &MotionResetParams},
    // args: handle: int or variable name, motion: text, fade: real = 1; answer: "motionmotion ok" or "motionmotion
    //   failed"; does: plays the motion, blending into it over the fade
    {"motionmotion", &MotionMotion},
    // args: handle: int or variable name; answer: "motionstop ok"; does: stops the motion at once
    {"motionstop", &MotionStop},
    // args: handle: int or variable name, expression: text; answer: "motionexpression ok" or "motionexpression failed";
    //   does: sets the expression
    {"motionexpression", &MotionExpression},
    // args: handle: int or variable name, x: real = 0, y: real = 0; answer: "motionpos ok"; does: places the instance
    {"motionpos", &MotionPos},
    // args: handle: int or variable name, sx: real = 1, sy: real = 1; answer: "motionscale ok"; does: sizes the
    //   instance across and down
    {"motionscale", &MotionScale},
    // args: handle: int or variable name, alpha: real = 1; answer: "motionalpha ok"; does: the instance's opacity, 0 to
    //   1
    {"motionalpha", &MotionAlpha},
    // args: handle: int or variable name, visible: int = 1; answer: "motionvisible ok"; does: shows (not 0) or hides
    //   the instance
    {"motionvisible", &MotionVisible},
    // args: handle: int or variable name, wx: real = 0, wy: real = 0; answer: "motionwind ok"; does: the wind that
    //   sways the instance's loose parts
    {"motionwind", &MotionWind},
    // args: handle: int or variable name, motion: text, fadeIn: real = 1, fadeOut: real = -1, loop: real = -1,
    //   priority: int = -1; answer: "motionmotionex ok" or "motionmotionex failed"; does: plays the motion with its
    //   fades, looping and priority (-1: the model's own); without that in the library, as motionmotion
    {"motionmotionex", &MotionMotionEx},
    // args: handle: int or variable name, fadeMs: real = 300; answer: "motionstopfade ok"; does: stops the motion
    //   fading it out (at once when the library cannot fade)
    {"motionstopfade", &MotionStopFade},
    // args: handle: int or variable name, fadeMs: real = 300; answer: "motionfade ok"; does: the fade the instance's
    //   later motions start with
    {"motionfade", &MotionFade},
    // args: handle: int or variable name, on: int = 1; answer: "motionblink ok"; does: turns the automatic blinking on
    //   (not 0) or off
    {"motionblink", &MotionBlink},
    // args: handle: int or variable name, minMs: real = 2500, maxMs: real = 6000, closeMs: real = -1, shutMs: real =
    //   -1, openMs: real = -1; answer: "motionblinktiming ok"; does: the blinks come at a random time between minMs and
    //   maxMs; the other three (-1: the library's own) go to the library
    {"motionblinktiming", &MotionBlinkTiming},
    // args: handle: int or variable name, parameters: text; answer: "motionblinkparams ok"; does: the comma-separated
    //   parameters the blinking moves
    {"motionblinkparams", &MotionBlinkParams},
    // args: handle: int or variable name, on: int = 1; answer: "motionlipsync ok"; does: turns the mouth's movement on
    //   (not 0) or off
    {"motionlipsync", &MotionLipSync},
    // args: handle: int or variable name, level: real = 0; answer: "motionlipvalue ok"; does: how open the mouth is, 0
    //   to 1
    {"motionlipvalue", &MotionLipValue},
    // args: handle: int or variable name, gain: real = -1, a: real = -1, b: real = -1; answer: "motionliptuning ok";
    //   does: the mouth's gain and the library's two further tuning numbers (-1: the library's own)
    {"motionliptuning", &MotionLipTuning},
    // args: handle: int or variable name, parameters: text; answer: "motionlipparams ok"; does: the comma-separated
    //   parameters the mouth moves
    {"motionlipparams", &MotionLipParams},
    // args: handle: int or variable name; answer: "motionvoicelip ok"; does: lets the voice move this instance's mouth
    //   (0: no instance)
    {"motionvoicelip", &MotionVoiceLip},
    // args: handle: int or variable name, part: text, on: int = 1; answer: "motionpart ok"; does: shows (not 0) or
    //   hides a part of the model
    {"motionpart", &MotionPart},
    // args: handle: int or variable name, part: text, alpha: real = 1; answer: "motionpartalpha ok"; does: a part's
    //   opacity, 0 to 1
    {"motionpartalpha", &MotionPartAlpha},
}};

}  // namespace

std::span<const ScenarioCommandEntry> ModelCommands() { return kModelCommands; }

}  // namespace torvex
