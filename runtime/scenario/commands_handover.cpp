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
    // args: picture: text, show: int = default, in: ms = default, out: ms = default, rule: text = default, se: text
    //   = default, key=value (show, in, out, rule, vague, se, keep, skip, noskip, wait, bgm, bgmfade, msgfade) = none;
    //   answer: "eyecatch ok: <picture>", "eyecatch skipped: <picture>" or "eyecatch aborted: <picture>"; does: hides
    //   the message window, fades the picture in, shows it and fades it out; "-" or "default" keeps a slot's default
    {"eyecatch", &EyecatchCommand},
    // args: definition: text, show: int = the definition's, key=value = none; answer: "eyecatch ok: <definition>" or
    //   "eyecatch skipped: <definition>"; does: plays the eyecatch that the definition file describes
    {"eyecatch_def", &EyecatchCommand},
    // args: type: text = default, ms: int = the type's, key=value (type, in, out, show, color, color2, pattern, dir,
    //   count, vague, rule, seed, frame, text, textcolor, textsize, textpos, textoutline, bg, bgx, bgy, chara, se,
    //   skip, noskip, wait, hide, msgfade) = none; answer: "scene_trans ok: <type>", "scene_trans skipped: <type>" or
    //   "scene_trans aborted: <type>"; does: covers the screen with the transition and opens it again (the ms is both
    //   ways); "-" or "default" keeps a slot's default
    {"scene_trans", &SceneTransCommand},
    // args: type: text = default, in: ms = the type's, key=value = none; answer: "scene_trans_in ok: <type>"; does:
    //   covers the screen with the transition and keeps it covered until scene_trans_out
    {"scene_trans_in", &SceneTransCommand},
    // args: type or out: text = the covering one's, out: ms = the type's, key=value = none; answer: "scene_trans_out
    //   ok", or "scene_trans_out: 覆っていません（何もしない）" when nothing covers; does: opens the screen that
    //   scene_trans_in covered
    {"scene_trans_out", &SceneTransCommand},
}};

}  // namespace

std::span<const ScenarioCommandEntry> HandoverCommands() { return kHandoverCommands; }

}  // namespace torvex
