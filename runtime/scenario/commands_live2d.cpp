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
    {"live2dpreload", &Live2dPreloadCommand},
    {"live2dload", &Live2dLoadCommand},
    {"live2dremove", &RemoveCommand},
    {"live2dremoveall", &RemoveAllCommand},
    {"live2dattach", &AttachCommand},
    {"live2ddetach", &DetachCommand},
    {"live2dattachmodel", &AttachModelCommand},
    {"live2ddetachmodel", &DetachModelCommand},
    {"live2dsound", &SoundCommand},
    {"live2dpos", &PosCommand},
    {"live2dscale", &ScaleCommand},
    {"live2dalpha", &AlphaCommand},
    {"live2dvisible", &VisibleCommand},
    {"live2dmotion", &Live2dMotionCommand},
    {"live2drandommotion", &RandomMotionCommand},
    {"live2dstop", &StopCommand},
    {"live2dexpression", &ExpressionCommand},
    {"live2drandomexpression", &RandomExpressionCommand},
    {"live2dparam", &ParamCommand},
    {"live2ddrag", &DragCommand},
    {"live2dlipsync", &LipSyncCommand},
    {"live2dvoicesync", &VoiceSyncCommand},
    {"live2dframesync", &FrameSyncCommand},
    {"live2dsyncclear", &SyncClearCommand},
    {"live2dvoicelip", &VoiceLipCommand},
    {"live2dblink", &BlinkCommand},
    {"live2dbreath", &BreathCommand},
}};

}  // namespace

std::span<const ScenarioCommandEntry> Live2DCommands() { return kLive2DCommands; }

}  // namespace torvex
