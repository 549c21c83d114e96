// The sim commands of the game modes, their state in the scenario
// variables.
#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>

#include "platform/files.h"
#include "platform/text.h"
#include "runtime/api/host/screen_object_host.h"
#include "runtime/api/scenario_host_services.h"
#include "runtime/genres/sim/sim_expressions.h"
#include "runtime/genres/sim/sim_game.h"
#include "runtime/scenario/scenario_commands.h"
#include "runtime/scenario/scenario_jumps.h"
#include "runtime/core/debug_log.h"
#include "runtime/screens/sim_screen_registry.h"
#include "runtime/script/system_script_engine.h"
#include "runtime/script/system_script_files.h"

namespace torvex {
namespace {

using sim::SimGame;
using sim::SimVars;

// The scenario variables as the sim service reads and writes them.
class EngineSimVars final : public SimVars {
 public:
  explicit EngineSimVars(ScenarioVariables& vars) : m_vars(vars) {}
  bool Get(const std::string& name, std::int32_t* value) const override {
    const auto it = m_vars.find(name);
    if (it == m_vars.end()) return false;
    *value = it->second;
    return true;
  }
  void Set(const std::string& name, std::int32_t value) override { m_vars.Set(name, value); }
  void EraseIf(const std::function<bool(const std::string&)>& doomed) override {
    m_vars.EraseIf([&](const std::string& name) { return doomed(name); });
  }

 private:
  ScenarioVariables& m_vars;
};

// True unless the loose file of a data name resolves, through a link,
// outside the script folder. Names read from the packs have no links.
bool SimDataInsideScriptFolder(const std::string& name) {
  namespace fs = std::filesystem;
  std::error_code code;
  const fs::path root = fs::weakly_canonical(fs::path(MakeLongPath(WideToUtf8(GetScriptRootDir()))), code);
  if (code) return false;
  for (const char* extension : {".txt", ".tsf"}) {
    const std::u16string built = BuildScriptPath(name + extension);
    if (built.empty()) return false;
    const fs::path path(MakeLongPath(WideToUtf8(built)));
    if (!fs::exists(path, code)) continue;
    const fs::path real = fs::canonical(path, code);
    if (code) return false;
    const auto ends = std::mismatch(root.begin(), root.end(), real.begin(), real.end());
    if (ends.first != root.end() && !ends.first->empty()) return false;
  }
  return true;
}

// The process's sim game, joined to the script files and the screens on
// first use.
SimGame& Sim() {
  static RegistrySimScreens screens;
  static SimGame& game = []() -> SimGame& {
    SimGame& instance = SimGame::Instance();
    instance.SetHost(sim::SimGameHost{
        // A longer file is refused unread and named in the diagnostic log.
        [](const std::string& path, std::string* text) {
          bool too_large = false;
          return LoadScriptFileText(path, *text, sim::kMaxSimFileBytes, &too_large);
        },
        [](const std::string& screen) { GetScreenObjectHost().Destroy(screen); },
        &SimDataInsideScriptFolder,
        &screens,
    });
    return instance;
  }();
  return game;
}

bool SimError(CommandContext& ctx, const std::string& error) {
  DebugLog("[Sim] " + ctx.name + ": " + error + "\n");
  return ctx.Reply(false, ctx.name + ": " + error);
}

// Every sim command but sim_load needs loaded data.
bool EnsureSimLoaded(CommandContext& ctx, EngineSimVars& vars) {
  std::string error;
  if (Sim().EnsureLoaded(vars, &error)) return true;
  SimError(ctx, error);
  return false;
}

bool SimLoadCommand(CommandContext& ctx) {
  EngineSimVars vars(ctx.engine.variables);
  SimGame& sim = Sim();
  std::string error;
  if (!sim.Load(ctx.Arg(0), &error)) {
    DebugLog("[Sim] " + error + "\n");
    return ctx.Reply(false, "sim_load: " + error);
  }
  sim.NoteDataFile(vars);
  return ctx.Reply(true, "sim_load: " + ctx.Arg(0));
}

bool SimBeginCommand(CommandContext& ctx) {
  EngineSimVars vars(ctx.engine.variables);
  if (!EnsureSimLoaded(ctx, vars)) return false;
  Sim().MakeRules().ResetState(vars);
  Sim().NoteDataFile(vars);
  return ctx.Reply(true, "sim_begin");
}

bool SimWeekCommand(CommandContext& ctx) {
  EngineSimVars vars(ctx.engine.variables);
  if (!EnsureSimLoaded(ctx, vars)) return false;
  SetSkipMode(false);
  SetAutoMode(false);
  const int chosen = Sim().RunPlanner(vars);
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
  const bool ended = Sim().MakeRules().AdvanceTurn(vars);
  if (ctx.ArgCount() > 0) vars.Set(ctx.Arg(0), ended ? 1 : 0);
  return ctx.Reply(true, ended ? "sim_advance (おしまい)" : "sim_advance");
}

bool SimStatusCommand(CommandContext& ctx) {
  EngineSimVars vars(ctx.engine.variables);
  if (!EnsureSimLoaded(ctx, vars)) return false;
  Sim().ShowStatus(vars);
  return ctx.Reply(true, "sim_status");
}

bool SimMessageCommand(CommandContext& ctx) {
  EngineSimVars vars(ctx.engine.variables);
  if (!EnsureSimLoaded(ctx, vars)) return false;
  const std::string text = Sim().ResultMessage(vars);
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
  const sim::SimRules rules = Sim().MakeRules();
  const std::string target = event ? rules.NextScene(vars) : rules.ChooseEnding(vars);
  if (target.empty()) return ctx.Reply(true, event ? "sim_event: (なし)" : "sim_ending: 当てはまる結末がありません");
  if (event) DebugLog("[Sim] 場面へ: " + target + "\n");
  return JumpToTarget(ctx, target);
}

bool SimSetCommand(CommandContext& ctx) {
  EngineSimVars vars(ctx.engine.variables);
  if (!EnsureSimLoaded(ctx, vars)) return false;
  std::string error;
  if (ctx.ArgCount() < 2 ||
      !Sim().MakeRules().SetValue(vars, ctx.Arg(0), ctx.Int(1, 0), ctx.name == "sim_add", &error)) {
    return ctx.Reply(false, ctx.name + ": " + (error.empty() ? std::string("名前と値を書いてください") : error));
  }
  return ctx.Reply(true, ctx.name + ": " + ctx.Arg(0));
}

bool ResolveSimValue(const SimVars& vars, const std::string& name, std::int32_t* value) {
  int resolved = 0;
  if (!sim::ResolveSimName(Sim().MakeRules(), vars, name, &resolved)) return false;
  *value = resolved;
  return true;
}

bool SimGetCommand(CommandContext& ctx) {
  EngineSimVars vars(ctx.engine.variables);
  if (!EnsureSimLoaded(ctx, vars)) return false;
  std::int32_t value = 0;
  if (ctx.ArgCount() < 2 || !ResolveSimValue(vars, ctx.Arg(0), &value)) {
    return ctx.Reply(false, "sim_get: 読めない名前です: " + ctx.Arg(0));
  }
  vars.Set(ctx.Arg(1), value);
  return ctx.Reply(true, "sim_get: " + ctx.Arg(0) + " = " + std::to_string(value));
}

bool SimMeetCommand(CommandContext& ctx) {
  EngineSimVars vars(ctx.engine.variables);
  if (!EnsureSimLoaded(ctx, vars)) return false;
  std::string error;
  const sim::SimRules rules = Sim().MakeRules();
  const bool ok =
      ctx.name == "sim_meet" ? rules.Meet(vars, ctx.Arg(0), &error) : rules.Contact(vars, ctx.Arg(0), &error);
  return ctx.Reply(ok, ctx.name + ": " + (ok ? ctx.Arg(0) : error));
}

bool SimIfCommand(CommandContext& ctx) {
  EngineSimVars vars(ctx.engine.variables);
  if (!EnsureSimLoaded(ctx, vars)) return false;
  if (ctx.ArgCount() < 2) return ctx.Reply(false, "sim_if: \"式\" と飛び先を書いてください");
  int value = 0;
  std::string error;
  if (!Sim().MakeRules().Evaluate(vars, ctx.Arg(0), &value, &error, false)) return SimError(ctx, error);
  if (value == 0) return ctx.Reply(true, "sim_if: 偽");
  std::string target = ctx.Arg(1);
  for (std::size_t i = 2; i < ctx.ArgCount(); ++i) target += " " + ctx.Arg(i);
  return JumpToTarget(ctx, target);
}

constexpr std::array<ScenarioCommandEntry, 14> kSimCommands = {{
    // args: file: text = none; answer: "sim_load: <file>"; does: reads the sim's definition file (its statuses,
    //   schedule, characters, scenes and endings)
    {"sim_load", &SimLoadCommand},
    // args: none; answer: "sim_begin"; does: starts the sim from its first turn with the loaded definition
    {"sim_begin", &SimBeginCommand},
    // args: variable: text = none; answer: "sim_week -> <n>"; does: shows the week's planner; the number of the plan
    //   chosen goes into the variable given
    {"sim_week", &SimWeekCommand},
    // args: none; answer: what the message answers, or "sim_message: (なし)"; does: shows the message of the turn's
    //   results (what the week's plan did), when there is one
    {"sim_message", &SimMessageCommand},
    // args: none; answer: a jump, or "sim_event: (なし)"; does: jumps to the label of the next scene whose condition
    //   holds this turn
    {"sim_event", &SimJumpCommand},
    // args: variable: text = none; answer: "sim_advance", or "sim_advance (おしまい)"; does: ends the turn (the week); the
    //   variable given gets 1 when the sim has ended, else 0
    {"sim_advance", &SimAdvanceCommand},
    // args: none; answer: "sim_status"; does: shows the status screen until the player closes it
    {"sim_status", &SimStatusCommand},
    // args: none; answer: a jump, or "sim_ending: 当てはまる結末がありません"; does: jumps to the label of the first ending whose
    //   condition holds
    {"sim_ending", &SimJumpCommand},
    // args: name: text, value: int; answer: "sim_set: <name>"; does: sets the sim's value of that name
    {"sim_set", &SimSetCommand},
    // args: name: text, amount: int; answer: "sim_add: <name>"; does: adds the amount to the sim's value of that name
    //   (a status, money, a character's liking)
    {"sim_add", &SimSetCommand},
    // args: name: text, variable: text; answer: "sim_get: <name> = <value>"; does: puts the sim's value of that name
    //   into the scenario variable
    {"sim_get", &SimGetCommand},
    // args: character: text; answer: "sim_meet: <character>"; does: the first meeting with the character, when not met
    //   yet
    {"sim_meet", &SimMeetCommand},
    // args: character: text; answer: "sim_contact: <character>"; does: a meeting with a character already met (the
    //   liking rules of the definition apply)
    {"sim_contact", &SimMeetCommand},
    // args: condition: text, target: text; answer: a jump, or "sim_if: 偽"; does: jumps to the target (a label, or a
    //   file and label) when the condition on the sim's values holds
    {"sim_if", &SimIfCommand},
}};

}  // namespace

std::span<const ScenarioCommandEntry> SimCommands() { return kSimCommands; }

bool SimPrefixCheck(CommandContext& ctx) {
  EngineSimVars vars(ctx.engine.variables);
  return EnsureSimLoaded(ctx, vars);
}

}  // namespace torvex
