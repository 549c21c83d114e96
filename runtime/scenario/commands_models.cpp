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
  if (ctx.ArgCount() >= 2 && !ctx.Arg(1).empty()) ctx.engine.variables[ctx.Arg(1)] = handle;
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
    {"animelayer", &LayerCommand},
    {"motionlayer", &LayerCommand},
    {"animeload", &ModelLoadCommand},
    {"animecreate", &CreateCommand},
    {"animedestroy", &AnimeDestroy},
    {"animedestroyall", &AnimeDestroyAllCmd},
    {"animemotion", &AnimeMotion},
    {"animestop", &AnimeStop},
    {"animeexpression", &AnimeExpression},
    {"animepos", &AnimePos},
    {"animescale", &AnimeScale},
    {"animealpha", &AnimeAlpha},
    {"animevisible", &AnimeVisible},
    {"animewind", &AnimeWind},
    {"motionload", &ModelLoadCommand},
    {"motioncreate", &CreateCommand},
    {"motiondestroy", &MotionDestroy},
    {"motiondestroyall", &MotionDestroyAllCmd},
    {"motionparam", &MotionParam},
    {"motionresetparams", &MotionResetParams},
    {"motionmotion", &MotionMotion},
    {"motionstop", &MotionStop},
    {"motionexpression", &MotionExpression},
    {"motionpos", &MotionPos},
    {"motionscale", &MotionScale},
    {"motionalpha", &MotionAlpha},
    {"motionvisible", &MotionVisible},
    {"motionwind", &MotionWind},
    {"motionmotionex", &MotionMotionEx},
    {"motionstopfade", &MotionStopFade},
    {"motionfade", &MotionFade},
    {"motionblink", &MotionBlink},
    {"motionblinktiming", &MotionBlinkTiming},
    {"motionblinkparams", &MotionBlinkParams},
    {"motionlipsync", &MotionLipSync},
    {"motionlipvalue", &MotionLipValue},
    {"motionliptuning", &MotionLipTuning},
    {"motionlipparams", &MotionLipParams},
    {"motionvoicelip", &MotionVoiceLip},
    {"motionpart", &MotionPart},
    {"motionpartalpha", &MotionPartAlpha},
}};

}  // namespace

std::span<const ScenarioCommandEntry> ModelCommands() { return kModelCommands; }

}  // namespace torvex
