// Eyecatch and scene-transition commands: the arguments are read by the
// transition code, the players carry them out.
#include <array>

#include "runtime/api/scenario_host_services.h"
#include "runtime/core/run_mode.h"
#include "runtime/scenario/scenario_commands.h"
#include "runtime/scenario/transitions/transition_params.h"
#include "runtime/scenario/transitions/transition_players.h"
#include "runtime/core/debug_log.h"

namespace torvex {
namespace {

std::vector<std::string> ArgumentTexts(const CommandContext& ctx) {
  std::vector<std::string> args;
  args.reserve(ctx.ArgCount());
  for (const ScriptArg& arg : ctx.call.args) args.push_back(arg.text);
  return args;
}

bool Refused(CommandContext& ctx, const char* tag, const std::string& error) {
  DebugLog(std::string(tag) + ctx.name + ": " + error + "\n");
  if (IsDebugMode()) ShowNotify("[Debug] " + ctx.name + ": " + error);
  return ctx.Reply(false, ctx.name + ": " + error);
}

bool EyecatchCommand(CommandContext& ctx) {
  EyecatchPlayRequest request;
  std::string error;
  if (!ParseEyecatchArgs(ctx.name == "eyecatch_def", ArgumentTexts(ctx), EyecatchDefaults::Instance(), request,
                         error)) {
    return Refused(ctx, "[アイキャッチ] ", error);
  }
  std::string text;
  const bool ok = PlayEyecatch(request, ctx.engine.scriptPath, ctx.engine.currentIndex, text);
  return ctx.Reply(ok, text);
}

bool SceneTransCommand(CommandContext& ctx) {
  const int mode = ctx.name == "scene_trans_in" ? 1 : ctx.name == "scene_trans_out" ? 2 : 0;
  SceneTransParams params;
  std::string error;
  if (!ParseSceneTransArgsWithPresets(mode, ArgumentTexts(ctx), SceneTransDefault::Instance(), params, error)) {
    return Refused(ctx, "[画面遷移] ", error);
  }
  std::string text;
  const bool ok = PlaySceneTrans(params, ctx.engine.scriptPath, ctx.engine.currentIndex, text);
  return ctx.Reply(ok, text);
}

constexpr std::array<ScenarioCommandEntry, 5> kHandoverCommands = {{
    {"eyecatch", &EyecatchCommand},
    {"eyecatch_def", &EyecatchCommand},
    {"scene_trans", &SceneTransCommand},
    {"scene_trans_in", &SceneTransCommand},
    {"scene_trans_out", &SceneTransCommand},
}};

}  // namespace

std::span<const ScenarioCommandEntry> HandoverCommands() { return kHandoverCommands; }

}  // namespace torvex
