// The sim commands of the game modes, their state in the scenario
// variables.
#include <array>
#include <functional>

#include "runtime/api/scenario_host_services.h"
#include "runtime/genres/sim_game.h"
#include "runtime/scenario/scenario_commands.h"
#include "runtime/scenario/scenario_jumps.h"
#include "runtime/core/debug_log.h"
#include "runtime/script/system_script_engine.h"

namespace torvex {
namespace {

// The scenario variables as the sim service reads and writes them.
class EngineSimVars final : public SimVars {
 public:
  explicit EngineSimVars(ScenarioVarMap& vars) : m_vars(vars) {}
  bool Get(const std::string& name, std::int32_t* value) const override {
    const auto it = m_vars.find(name);
    if (it == m_vars.end()) return false;
    *value = it->second;
    return true;
  }
  void Set(const std::string& name, std::int32_t value) override { m_vars[name] = value; }
  void EraseIf(const std::function<bool(const std::string&)>& doomed) override {
    std::erase_if(m_vars, [&](const auto& entry) { return doomed(entry.first); });
  }

 private:
  ScenarioVarMap& m_vars;
};

bool SimError(CommandContext& ctx, const std::string& error) {
  DebugLog("[Sim] " + ctx.name + ": " + error + "\n");
  return ctx.Reply(false, ctx.name + ": " + error);
}

// Every sim command but sim_load needs loaded data.
bool EnsureSimLoaded(CommandContext& ctx, EngineSimVars& vars) {
  std::string error;
  if (SimGame::Instance().EnsureLoaded(vars, &error)) return true;
  SimError(ctx, error);
  return false;
}

bool SimLoadCommand(CommandContext& ctx) {
  EngineSimVars vars(ctx.engine.variables);
  SimGame& sim = SimGame::Instance();
  std::string error;
  if (!sim.Load(ctx.Arg(0), &error)) {
    DebugLog("[Sim] " + error + "\n");
    return ctx.Reply(false, "sim_load: " + error);
  }
  sim.RememberFileInVars(vars);
  return ctx.Reply(true, "sim_load: " + ctx.Arg(0));
}

bool SimBeginCommand(CommandContext& ctx) {
  EngineSimVars vars(ctx.engine.variables);
  if (!EnsureSimLoaded(ctx, vars)) return false;
  SimGame::Instance().Begin(vars);
  SimGame::Instance().RememberFileInVars(vars);
  return ctx.Reply(true, "sim_begin");
}

bool SimWeekCommand(CommandContext& ctx) {
  EngineSimVars vars(ctx.engine.variables);
  if (!EnsureSimLoaded(ctx, vars)) return false;
  SetSkipMode(false);
  SetAutoMode(false);
  const int chosen = SimGame::Instance().RunWeekPlanner(vars);
  if (ctx.ArgCount() > 0) vars.Set(ctx.Arg(0), chosen);
  if (chosen == 0 && !IsQuitRequested()) {
    vars.Set("sim_lastcmd", 0);
    DebugLog("[Sim] sim_week: 予定表を出せませんでした\n");
    return ctx.Reply(false, "sim_week: 予定表を出せませんでした（ボタンの絵が読めるか確かめてください）");
  }
  return ctx.Reply(true, "sim_week -> " + std::to_string(chosen));
}

bool SimAdvanceCommand(CommandContext& ctx) {
  EngineSimVars vars(ctx.engine.variables);
  if (!EnsureSimLoaded(ctx, vars)) return false;
  const bool ended = SimGame::Instance().Advance(vars);
  if (ctx.ArgCount() > 0) vars.Set(ctx.Arg(0), ended ? 1 : 0);
  return ctx.Reply(true, ended ? "sim_advance (おしまい)" : "sim_advance");
}

bool SimStatusCommand(CommandContext& ctx) {
  EngineSimVars vars(ctx.engine.variables);
  if (!EnsureSimLoaded(ctx, vars)) return false;
  SimGame::Instance().ShowStatus(vars);
  return ctx.Reply(true, "sim_status");
}

bool SimMessageCommand(CommandContext& ctx) {
  EngineSimVars vars(ctx.engine.variables);
  if (!EnsureSimLoaded(ctx, vars)) return false;
  std::string text;
  SimGame::Instance().NextMessage(&text, vars);
  if (text.empty()) return ctx.Reply(true, "sim_message: (なし)");
  SimpleScript::Call message = ctx.call;
  message.method = "message";
  message.args.assign(1, ScriptArg{true, text, text});
  CommandContext message_ctx{ctx.engine, message, "message", ctx.result};
  return FindCommandHandler("message")(message_ctx);
}

bool SimJumpCommand(CommandContext& ctx) {
  EngineSimVars vars(ctx.engine.variables);
  if (!EnsureSimLoaded(ctx, vars)) return false;
  const bool event = ctx.name == "sim_event";
  std::string target;
  if (event) {
    SimGame::Instance().NextEventTarget(&target, vars);
  } else {
    SimGame::Instance().EndingTarget(&target, vars);
  }
  if (target.empty()) return ctx.Reply(true, event ? "sim_event: (なし)" : "sim_ending: 当てはまる結末がありません");
  if (event) DebugLog("[Sim] 場面へ: " + target + "\n");
  return JumpToTarget(ctx, target);
}

bool SimSetCommand(CommandContext& ctx) {
  EngineSimVars vars(ctx.engine.variables);
  if (!EnsureSimLoaded(ctx, vars)) return false;
  std::string error;
  if (ctx.ArgCount() < 2 ||
      !SimGame::Instance().SetValue(vars, ctx.Arg(0), ctx.Int(1, 0), ctx.name == "sim_add", &error)) {
    return ctx.Reply(false, ctx.name + ": " + (error.empty() ? std::string("名前と値を書いてください") : error));
  }
  return ctx.Reply(true, ctx.name + ": " + ctx.Arg(0));
}

bool SimGetCommand(CommandContext& ctx) {
  EngineSimVars vars(ctx.engine.variables);
  if (!EnsureSimLoaded(ctx, vars)) return false;
  std::int32_t value = 0;
  if (ctx.ArgCount() < 2 || !SimGame::Instance().GetValue(vars, ctx.Arg(0), &value)) {
    return ctx.Reply(false, "sim_get: 読めない名前です: " + ctx.Arg(0));
  }
  vars.Set(ctx.Arg(1), value);
  return ctx.Reply(true, "sim_get: " + ctx.Arg(0) + " = " + std::to_string(value));
}

bool SimMeetCommand(CommandContext& ctx) {
  EngineSimVars vars(ctx.engine.variables);
  if (!EnsureSimLoaded(ctx, vars)) return false;
  std::string error;
  SimGame& sim = SimGame::Instance();
  const bool ok = ctx.name == "sim_meet" ? sim.Meet(vars, ctx.Arg(0), &error) : sim.Contact(vars, ctx.Arg(0), &error);
  return ctx.Reply(ok, ctx.name + ": " + (ok ? ctx.Arg(0) : error));
}

bool SimIfCommand(CommandContext& ctx) {
  EngineSimVars vars(ctx.engine.variables);
  if (!EnsureSimLoaded(ctx, vars)) return false;
  if (ctx.ArgCount() < 2) return ctx.Reply(false, "sim_if: \"式\" と飛び先を書いてください");
  bool truth = false;
  std::string error;
  if (!SimGame::Instance().Evaluate(vars, ctx.Arg(0), &truth, &error, 0)) return SimError(ctx, error);
  if (!truth) return ctx.Reply(true, "sim_if: 偽");
  std::string target = ctx.Arg(1);
  for (std::size_t i = 2; i < ctx.ArgCount(); ++i) target += " " + ctx.Arg(i);
  return JumpToTarget(ctx, target);
}

constexpr std::array<ScenarioCommandEntry, 14> kSimCommands = {{
    {"sim_load", &SimLoadCommand},
    {"sim_begin", &SimBeginCommand},
    {"sim_week", &SimWeekCommand},
    {"sim_message", &SimMessageCommand},
    {"sim_event", &SimJumpCommand},
    {"sim_advance", &SimAdvanceCommand},
    {"sim_status", &SimStatusCommand},
    {"sim_ending", &SimJumpCommand},
    {"sim_set", &SimSetCommand},
    {"sim_add", &SimSetCommand},
    {"sim_get", &SimGetCommand},
    {"sim_meet", &SimMeetCommand},
    {"sim_contact", &SimMeetCommand},
    {"sim_if", &SimIfCommand},
}};

}  // namespace

std::span<const ScenarioCommandEntry> SimCommands() { return kSimCommands; }

bool SimPrefixCheck(CommandContext& ctx) {
  EngineSimVars vars(ctx.engine.variables);
  return EnsureSimLoaded(ctx, vars);
}

}  // namespace torvex
