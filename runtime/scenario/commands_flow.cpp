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
  return ctx.Reply(false, "jump failed: label not found: " + label);
}

bool GosubCommand(CommandContext& ctx) {
  ScenarioScriptEngine& engine = ctx.engine;
  if (ctx.ArgCount() == 0) return ctx.Reply(false, "gosub requires 1 argument (label)");
  if (engine.returnStack.size() >= kMaxGosubDepth) {
    return ctx.Reply(false, "gosub failed: stack depth limit exceeded (256)");
  }
  const std::string label = StripLabelStar(ctx.Arg(0));
  if (engine.labels.find(label) == engine.labels.end()) {
    return ctx.Reply(false, "gosub failed: label not found: " + label);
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
  if (ctx.ArgCount() >= 2) ctx.engine.variables[ctx.Arg(1)] = pick;
  return ctx.Reply(true, "screen_show: " + ctx.Arg(0) + " → " + std::to_string(pick) + " (" + answer + ")");
}

constexpr std::array<ScenarioCommandEntry, 10> kFlowCommands = {{
    {"label", &LabelCommand},
    {"varsnap", &VarSnapCommand},
    {"varsnap_clear", &VarSnapClearCommand},
    {"jump", &JumpCommand},
    {"goto", &JumpCommand},
    {"jumpfile", &JumpCommand},
    {"gosub", &GosubCommand},
    {"return", &ReturnCommand},
    {"randomjump", &RandomJumpCommand},
    {"screen_show", &ScreenShowCommand},
}};

}  // namespace

bool LabelLineCommand(CommandContext& ctx) { return EnterLabel(ctx, ctx.call.method.substr(1)); }

std::span<const ScenarioCommandEntry> FlowCommands() { return kFlowCommands; }

}  // namespace torvex
