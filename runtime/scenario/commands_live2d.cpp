// Live2D commands: thin calls of the Live2D bridge, models addressed by the
// name given at load time.
#include <array>

#include "runtime/plugins/live2d_bridge.h"
#include "runtime/scenario/scenario_commands.h"
#include "runtime/scenario/service_calls.h"

namespace torvex {
namespace {

float Real(const CommandContext& ctx, std::size_t i, double d) { return static_cast<float>(ctx.Real(i, d)); }

// The usage text when fewer than `needs` arguments were given.
bool Live2dShort(CommandContext& ctx, std::size_t needs, std::string_view usage) {
  if (ctx.ArgCount() >= needs) return false;
  ctx.Reply(false, usage);
  return true;
}

bool Live2dPreloadCommand(CommandContext& ctx) {
  if (Live2dShort(ctx, 1, "live2dpreload requires dir")) return false;
  if (AcceptAssetName("live2dpreload", ctx.Arg(0))) SERVICE(Live2DPreload, ctx.Arg(0));
  return ctx.Ok();
}

bool Live2dLoadCommand(CommandContext& ctx) {
  if (Live2dShort(ctx, 3, "live2dload requires name, dir, fileName")) return false;
  const bool usable = AcceptAssetName("live2dload", ctx.Arg(1)) && AcceptAssetName("live2dload", ctx.Arg(2));
  return ctx.OkFailed(usable && SERVICE(Live2DLoadModel, ctx.Arg(0), ctx.Arg(1), ctx.Arg(2)));
}

bool RemoveCommand(CommandContext& ctx) {
  if (Live2dShort(ctx, 1, "live2dremove requires name")) return false;
  return ctx.OkFailed(SERVICE(Live2DRemoveModel, ctx.Arg(0)));
}

bool RemoveAllCommand(CommandContext& ctx) {
  SERVICE(Live2DRemoveAll);
  return ctx.Ok();
}

bool AttachCommand(CommandContext& ctx) {
  if (Live2dShort(ctx, 1, "live2dattach requires layer")) return false;
  return ctx.OkFailed(SERVICE(Live2DAttach, ctx.Int(0, -1)));
}

bool DetachCommand(CommandContext& ctx) {
  SERVICE(Live2DDetachAll);
  return ctx.Ok();
}

bool AttachModelCommand(CommandContext& ctx) {
  if (Live2dShort(ctx, 2, "live2dattachmodel requires name, layer")) return false;
  return ctx.OkFailed(SERVICE(Live2DAttachModel, ctx.Arg(0), ctx.Int(1, -1)));
}

bool DetachModelCommand(CommandContext& ctx) {
  if (Live2dShort(ctx, 1, "live2ddetachmodel requires name")) return false;
  return ctx.OkFailed(SERVICE(Live2DDetachModel, ctx.Arg(0)));
}

bool SoundCommand(CommandContext& ctx) {
  if (Live2dShort(ctx, 1, "live2dsound requires mode")) return false;
  SERVICE(Live2DSetMotionSoundMode, ctx.Int(0, 1));
  return ctx.Ok();
}

bool PosCommand(CommandContext& ctx) {
  if (Live2dShort(ctx, 3, "live2dpos requires name, x, y")) return false;
  return ctx.OkFailed(SERVICE(Live2DSetPosition, ctx.Arg(0), Real(ctx, 1, 640), Real(ctx, 2, 360)));
}

bool ScaleCommand(CommandContext& ctx) {
  if (Live2dShort(ctx, 2, "live2dscale requires name, scale")) return false;
  return ctx.OkFailed(SERVICE(Live2DSetScale, ctx.Arg(0), Real(ctx, 1, 1)));
}

bool AlphaCommand(CommandContext& ctx) {
  if (Live2dShort(ctx, 2, "live2dalpha requires name, opacity")) return false;
  return ctx.OkFailed(SERVICE(Live2DSetOpacity, ctx.Arg(0), Real(ctx, 1, 1)));
}

bool VisibleCommand(CommandContext& ctx) {
  if (Live2dShort(ctx, 2, "live2dvisible requires name, 0|1")) return false;
  return ctx.OkFailed(SERVICE(Live2DSetVisible, ctx.Arg(0), ctx.Int(1, 1) != 0));
}

bool Live2dMotionCommand(CommandContext& ctx) {
  if (Live2dShort(ctx, 3, "live2dmotion requires name, group, index")) return false;
  return ctx.OkFailed(SERVICE(Live2DPlayMotion, ctx.Arg(0), ctx.Arg(1), ctx.Int(2, 0), ctx.Int(3, 2)));
}

bool RandomMotionCommand(CommandContext& ctx) {
  if (Live2dShort(ctx, 2, "live2drandommotion requires name, group")) return false;
  return ctx.OkFailed(SERVICE(Live2DPlayRandomMotion, ctx.Arg(0), ctx.Arg(1), ctx.Int(2, 2)));
}

bool StopCommand(CommandContext& ctx) {
  if (Live2dShort(ctx, 1, "live2dstop requires name")) return false;
  return ctx.OkFailed(SERVICE(Live2DStopMotion, ctx.Arg(0)));
}

bool ExpressionCommand(CommandContext& ctx) {
  if (Live2dShort(ctx, 2, "live2dexpression requires name, expressionId")) return false;
  return ctx.OkFailed(SERVICE(Live2DSetExpression, ctx.Arg(0), ctx.Arg(1)));
}

bool RandomExpressionCommand(CommandContext& ctx) {
  if (Live2dShort(ctx, 1, "live2drandomexpression requires name")) return false;
  return ctx.OkFailed(SERVICE(Live2DSetRandomExpression, ctx.Arg(0)));
}

bool ParamCommand(CommandContext& ctx) {
  if (Live2dShort(ctx, 3, "live2dparam requires name, paramId, value")) return false;
  return ctx.OkFailed(SERVICE(Live2DSetParam, ctx.Arg(0), ctx.Arg(1), Real(ctx, 2, 0)));
}

bool DragCommand(CommandContext& ctx) {
  if (Live2dShort(ctx, 3, "live2ddrag requires name, x, y")) return false;
  return ctx.OkFailed(SERVICE(Live2DSetDrag, ctx.Arg(0), Real(ctx, 1, 0), Real(ctx, 2, 0)));
}

bool LipSyncCommand(CommandContext& ctx) {
  if (Live2dShort(ctx, 2, "live2dlipsync requires name, value")) return false;
  return ctx.OkFailed(SERVICE(Live2DSetLipSync, ctx.Arg(0), Real(ctx, 1, -1)));
}

bool VoiceSyncCommand(CommandContext& ctx) {
  if (Live2dShort(ctx, 3, "live2dvoicesync requires name, positionMs, action")) return false;
  return ctx.OkFailed(SERVICE(Live2DAddVoiceSync, ctx.Arg(0), ctx.Int(1, 0), ctx.Arg(2)));
}

bool FrameSyncCommand(CommandContext& ctx) {
  if (Live2dShort(ctx, 3, "live2dframesync requires name, frames, action")) return false;
  return ctx.OkFailed(SERVICE(Live2DAddFrameSync, ctx.Arg(0), ctx.Int(1, 0), ctx.Arg(2)));
}

bool SyncClearCommand(CommandContext& ctx) {
  SERVICE(Live2DClearSync, ctx.Arg(0));
  return ctx.Ok();
}

bool VoiceLipCommand(CommandContext& ctx) {
  if (Live2dShort(ctx, 1, "live2dvoicelip requires name, 0|1")) return false;
  SERVICE(Live2DSetVoiceLipSync, ctx.Arg(0), ctx.ArgCount() < 2 || ctx.Int(1, 1) != 0);
  return ctx.Ok();
}

bool BlinkCommand(CommandContext& ctx) {
  if (Live2dShort(ctx, 2, "live2dblink requires name, 0|1")) return false;
  return ctx.OkFailed(SERVICE(Live2DSetAutoBlink, ctx.Arg(0), ctx.Int(1, 1) != 0));
}

bool BreathCommand(CommandContext& ctx) {
  if (Live2dShort(ctx, 2, "live2dbreath requires name, 0|1")) return false;
  return ctx.OkFailed(SERVICE(Live2DSetAutoBreath, ctx.Arg(0), ctx.Int(1, 1) != 0));
}

constexpr std::array<ScenarioCommandEntry, 27> kLive2DCommands = {{
    // args: folder: text; answer: "live2dpreload ok"; does: reads the model folder (four levels deep) in the
    //   background, so that a later load finds it in the cache
    {"live2dpreload", &Live2dPreloadCommand},
    // args: name: text, folder: text, file: text; answer: "live2dload ok" or "live2dload failed"; does: loads the
    //   model file from the folder under the name (a second load of a name replaces the first)
    {"live2dload", &Live2dLoadCommand},
    // args: name: text; answer: "live2dremove ok" or "live2dremove failed"; does: removes the model, its own canvas
    //   and its timed actions
    {"live2dremove", &RemoveCommand},
    // args: none; answer: "live2dremoveall ok"; does: removes every model and every timed action
    {"live2dremoveall", &RemoveAllCommand},
    // args: layer: int; answer: "live2dattach ok" or "live2dattach failed"; does: shows the models' canvas on the
    //   display layer (0-19, 100-110); below 0 takes every canvas off
    {"live2dattach", &AttachCommand},
    // args: none; answer: "live2ddetach ok"; does: takes every canvas off its display layer
    {"live2ddetach", &DetachCommand},
    // args: name: text, layer: int; answer: "live2dattachmodel ok" or "live2dattachmodel failed"; does: puts the
    //   model on a canvas of its own on that display layer (below 0: back on the shared canvas)
    {"live2dattachmodel", &AttachModelCommand},
    // args: name: text; answer: "live2ddetachmodel ok" or "live2ddetachmodel failed"; does: puts the model back on
    //   the shared canvas
    {"live2ddetachmodel", &DetachModelCommand},
    // args: mode: int = 1; answer: "live2dsound ok"; does: how the motions' sounds play: 0 not at all, 1 as sound
    //   effects, 2 as voices
    {"live2dsound", &SoundCommand},
    // args: name: text, x: real = 640, y: real = 360; answer: "live2dpos ok" or "live2dpos failed"; does: places
    //   the model's centre on the screen
    {"live2dpos", &PosCommand},
    // args: name: text, scale: real = 1; answer: "live2dscale ok" or "live2dscale failed"; does: sizes the model
    {"live2dscale", &ScaleCommand},
    // args: name: text, opacity: real = 1; answer: "live2dalpha ok" or "live2dalpha failed"; does: the model's
    //   opacity, 0 to 1
    {"live2dalpha", &AlphaCommand},
    // args: name: text, visible: int = 1; answer: "live2dvisible ok" or "live2dvisible failed"; does: shows (not 0)
    //   or hides the model
    {"live2dvisible", &VisibleCommand},
    // args: name: text, group: text, index: int = 0, priority: int = 2; answer: "live2dmotion ok" or "live2dmotion
    //   failed"; does: plays the motion of the group, unless one of a higher priority is playing
    {"live2dmotion", &Live2dMotionCommand},
    // args: name: text, group: text, priority: int = 2; answer: "live2drandommotion ok" or "live2drandommotion
    //   failed"; does: plays a motion of the group picked at random
    {"live2drandommotion", &RandomMotionCommand},
    // args: name: text; answer: "live2dstop ok" or "live2dstop failed"; does: stops the model's motion
    {"live2dstop", &StopCommand},
    // args: name: text, expression: text; answer: "live2dexpression ok" or "live2dexpression failed"; does: sets
    //   the model's expression
    {"live2dexpression", &ExpressionCommand},
    // args: name: text; answer: "live2drandomexpression ok" or "live2drandomexpression failed"; does: sets an
    //   expression picked at random
    {"live2drandomexpression", &RandomExpressionCommand},
    // args: name: text, parameter: text, value: real = 0; answer: "live2dparam ok" or "live2dparam failed"; does:
    //   sets a parameter of the model
    {"live2dparam", &ParamCommand},
    // args: name: text, x: real = 0, y: real = 0; answer: "live2ddrag ok" or "live2ddrag failed"; does: where the
    //   model looks, -1 to 1 each way
    {"live2ddrag", &DragCommand},
    // args: name: text, value: real = -1; answer: "live2dlipsync ok" or "live2dlipsync failed"; does: how open the
    //   mouth is, 0 to 1; below 0 gives the mouth back to the model
    {"live2dlipsync", &LipSyncCommand},
    // args: name: text, positionMs: int = 0, action: text; answer: "live2dvoicesync ok" or "live2dvoicesync
    //   failed"; does: runs the action (expr:E, motion:G:I[:P], random:G[:P], param:ID:V, lip:V, blink:B, breath:B,
    //   stop or an expression, several joined by +) when the voice reaches the time; dropped when the voice ends
    //   first
    {"live2dvoicesync", &VoiceSyncCommand},
    // args: name: text, frames: int = 0, action: text; answer: "live2dframesync ok" or "live2dframesync failed";
    //   does: runs the action (as live2dvoicesync) after that many frames of 60 a second
    {"live2dframesync", &FrameSyncCommand},
    // args: name: text = every model; answer: "live2dsyncclear ok"; does: drops the model's timed actions
    {"live2dsyncclear", &SyncClearCommand},
    // args: name: text, on: int = 1; answer: "live2dvoicelip ok"; does: lets the voice move the model's mouth (not
    //   0), or stops it
    {"live2dvoicelip", &VoiceLipCommand},
    // args: name: text, on: int = 1; answer: "live2dblink ok" or "live2dblink failed"; does: turns the automatic
    //   blinking on (not 0) or off
    {"live2dblink", &BlinkCommand},
    // args: name: text, on: int = 1; answer: "live2dbreath ok" or "live2dbreath failed"; does: turns the automatic
    //   breathing on (not 0) or off
    {"live2dbreath", &BreathCommand},
}};

}  // namespace

std::span<const ScenarioCommandEntry> Live2DCommands() { return kLive2DCommands; }

}  // namespace torvex
