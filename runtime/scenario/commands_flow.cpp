// Flow commands: labels, jumps, subroutine calls and random jumps.
#include <array>

#include "runtime/api/scenario_host_services.h"
#include "runtime/core/engine_random.h"
#include "runtime/game2d/screen_pick.h"
#include "runtime/plugins/debug_tools_bridge.h"
#include "runtime/scenario/scenario_commands.h"
#include "runtime/scenario/scenario_jumps.h"
#include "runtime/scenario/var_snapshot.h"
#include "runtime/core/debug_log.h"

namespace torvex {

bool JumpFailedReply(CommandContext& ctx, const std::string& error) {
  ReportScenarioMistake(ctx.engine, ctx.call.line, error, "次の行へ進みます");
  return ctx.Reply(false, error);
}

namespace {

bool EnterLabel(CommandContext& ctx, const std::string& name) {
  ctx.engine.currentLabel = name;
  NotifyLabelEntered(name, ctx.engine.scriptPath);
  AutoSnapshotAtLabel(ctx.engine.scriptPath, name, ctx.engine.variables);
  return ctx.Reply(true, "label: " + name);
}

bool LabelCommand(CommandContext& ctx) {
  if (ctx.ArgCount() == 0) return ctx.Reply(true, "label: (unnamed)");
  return EnterLabel(ctx, ctx.Arg(0));
}

// varsnap [name]: a copy of the variables under the name, or under the
// snap-point key of the current label. Answers true either way.
bool VarSnapCommand(CommandContext& ctx) {
  if (IsSceneReplayActive()) return ctx.Reply(true, "varsnap: 回想の間は控えない");
  const std::string name =
      ctx.ArgCount() > 0 ? ctx.Arg(0) : MakeSnapPointKey(ctx.engine.scriptPath, ctx.engine.currentLabel);
  const bool ok = VarSnapshotStore::Put(GetVarSnapStore(), name, ctx.engine.variables);
  DebugLog("[シナリオ] 変数の控え: " + name + (ok ? "" : "（取れなかった）") + "\n");
  if (!ok) return ctx.Reply(true, "varsnap failed (名前・変数の数を確かめてください) " + name);
  PutGlobalVarSnapshot(name, ctx.engine.variables);
  return ctx.Reply(true, "varsnap ok " + name);
}

bool VarSnapClearCommand(CommandContext& ctx) {
  VarSnapshotStore& store = GetVarSnapStore();
  if (ctx.ArgCount() == 0) {
    VarSnapshotStore::Clear(store);
    return ctx.Reply(true, "varsnap_clear (all)");
  }
  VarSnapshotStore::Erase(store, ctx.Arg(0));
  return ctx.Reply(true, "varsnap_clear " + ctx.Arg(0));
}

// jump / goto / jumpfile: label | file [label].
bool JumpCommand(CommandContext& ctx) {
  if (ctx.ArgCount() == 0) return ctx.Reply(false, "jump requires 1 argument (label | file [label])");
  if (ctx.ArgCount() >= 2 && !ctx.Arg(1).empty()) return JumpToFile(ctx, ctx.Arg(0), StripLabelStar(ctx.Arg(1)));
  const std::string& target = ctx.Arg(0);
  const std::string label = StripLabelStar(target);
  if (ctx.engine.RequestJumpToLabel(label)) return ctx.Reply(true, "jump to: " + label);
  if (target.empty() || target.front() != '*') return JumpToFile(ctx, target, "");
  return JumpFailedReply(ctx, "jump failed: label not found: " + label);
}

bool GosubCommand(CommandContext& ctx) {
  ScenarioScriptEngine& engine = ctx.engine;
  if (ctx.ArgCount() == 0) return ctx.Reply(false, "gosub requires 1 argument (label)");
  if (engine.returnStack.size() >= kMaxGosubDepth) {
    return ctx.Reply(false, "gosub failed: stack depth limit exceeded (256)");
  }
  const std::string label = StripLabelStar(ctx.Arg(0));
  if (engine.labels.find(label) == engine.labels.end()) {
    return JumpFailedReply(ctx, "gosub failed: label not found: " + label);
  }
  engine.returnStack.push_back(engine.currentIndex);
  NotifyGosubPush(engine.currentIndex);
  engine.jumpPending = true;
  engine.jumpLabel = label;
  return ctx.Reply(true, "gosub to: " + label);
}

bool ReturnCommand(CommandContext& ctx) {
  ScenarioScriptEngine& engine = ctx.engine;
  if (engine.returnStack.empty()) return ctx.Reply(false, "return failed: gosub stack is empty");
  const std::size_t index = engine.returnStack.back();
  engine.returnStack.pop_back();
  NotifyGosubPop(index);
  if (index >= engine.calls.size()) return ctx.Reply(false, "return failed: saved index out of range");
  engine.currentIndex = index;
  return ctx.Reply(true, "return to line after gosub");
}

// The label is not checked here: the run loop reports a missing one.
bool RandomJumpCommand(CommandContext& ctx) {
  if (ctx.ArgCount() < 2) return ctx.Reply(false, "randomjump requires at least 2 labels");
  const int last = static_cast<int>(ctx.ArgCount()) - 1;
  const int pick = GetEngineRandom().NextInt(0, last);
  const std::string label = StripLabelStar(ctx.Arg(static_cast<std::size_t>(pick)));
  ctx.engine.jumpPending = true;
  ctx.engine.jumpLabel = label;
  return ctx.Reply(true, "randomjump -> " + label);
}

bool ScreenShowCommand(CommandContext& ctx) {
  if (ctx.ArgCount() == 0) return ctx.Reply(false, "screen_show requires screen name");
  std::string answer;
  ShowScreen(answer, ctx.Arg(0));
  const int pick = GetScreenPickIndex();
  if (ctx.ArgCount() >= 2) ctx.engine.variables.Set(ctx.Arg(1), pick);
  return ctx.Reply(true, "screen_show: " + ctx.Arg(0) + " → " + std::to_string(pick) + " (" + answer + ")");
}

constexpr std::array<ScenarioCommandEntry, 10> kFlowCommands = {{
    // args: name: text = none; answer: "label: <name>", or "label: (unnamed)"; does: passes the label (lines written
    //   `*name` are labels too)
    {"label", &LabelCommand},
    // args: name: text = none; answer: "varsnap ok <name>"; does: keeps a snapshot of the variables under the name, for
    //   a later return to this point (not while replaying a scene)
    {"varsnap", &VarSnapCommand},
    // args: name: text = none; answer: "varsnap_clear <name>", or "varsnap_clear (all)"; does: removes the named
    //   variable snapshot, or every one
    {"varsnap_clear", &VarSnapClearCommand},
    // args: label: text, or file: text, label: text; answer: "jump to: <label>"; does: goes on at the label (written
    //   with or without `*`), in this scenario or in the scenario file given first
    {"jump", &JumpCommand},
    // args: label: text, or file: text, label: text; answer: "jump to: <label>"; does: as jump
    {"goto", &JumpCommand},
    // args: file: text, label: text = none; answer: "jump to: <label>"; does: as jump
    {"jumpfile", &JumpCommand},
    // args: label: text; answer: "gosub to: <label>"; does: calls the lines after the label as a subroutine; return
    //   comes back to the next line (at most 256 deep)
    {"gosub", &GosubCommand},
    // args: none; answer: "return to line after gosub"; does: goes back to the line after the last gosub
    {"return", &ReturnCommand},
    // args: labels: text, at least two; answer: "randomjump -> <label>"; does: jumps to one of the labels, chosen at
    //   random
    {"randomjump", &RandomJumpCommand},
    // args: screen: text, variable: text = none; answer: "screen_show: <screen> → <number> (<answer>)"; does: shows the
    //   named popup screen and waits until it is closed; the variable given gets the player's answer
    {"screen_show", &ScreenShowCommand},
}};

}  // namespace

bool LabelLineCommand(CommandContext& ctx) { return EnterLabel(ctx, ctx.call.method.substr(1)); }

std::span<const ScenarioCommandEntry> FlowCommands() { return kFlowCommands; }

}  // namespace torvex
