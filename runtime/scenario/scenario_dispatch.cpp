// ScenarioScriptEngine::HandleCommand: the frame every scenario command
// shares (entry, name matching, `end`/`exit`, unknown names, the text
// fallback) and the one table from command name to handler.
#include <algorithm>
#include <utility>
#include <array>
#include <climits>
#include <string_view>
#include <unordered_map>

#include "platform/text.h"
#include "runtime/api/scenario_host_services.h"
#include "runtime/bind/store_cap.h"
#include "runtime/bind/subsystem_module.h"
#include "runtime/genres/game_state_tags.h"
#include "runtime/storage/path_forms.h"
#include "runtime/scenario/scenario_commands.h"
#include "runtime/scenario/scenario_jumps.h"
#include "runtime/scenario/scenario_private.h"
#include "runtime/core/debug_log.h"
#include "runtime/core/log_excerpt.h"
#include "runtime/core/run_mode.h"
#include "runtime/screens/rating_settings.h"
#include "runtime/screens/tips_glossary.h"
#include "runtime/script/system_script_engine.h"
#include "runtime/script/system_script_persist.h"
#include "runtime/script/system_script_wait.h"
#include "runtime/text/message_window_services.h"

namespace torvex {
namespace {

bool EndCommand(CommandContext& ctx) {
  if (IsSceneFastForward()) SetSceneSkip(false);
  DebugLog("[シナリオ] end コマンド — シナリオ終了\n");
  ClearMessageWindow();
  SetMessageWindowVisible(false);
  StopMovie();
  ctx.engine.ended = true;
  return ctx.Reply(true, "scenario end");
}

// The running scenario as a module's command reaches it.
class ScenarioModuleCommandHost final : public ScenarioCommandHost {
 public:
  explicit ScenarioModuleCommandHost(ScenarioScriptEngine& engine) : m_engine(engine) {}
  void SetVar(const std::string& name, int value) override { m_engine.variables.Set(name, value); }
  bool GetVar(const std::string& name, int* value) const override {
    const auto it = m_engine.variables.find(name);
    if (it == m_engine.variables.end()) return false;
    *value = it->second;
    return true;
  }
  bool Jump(const std::string& target, std::string* error) override {
    return JumpToTargetQuiet(m_engine, target, error);
  }
  bool RunScript(const std::string& script) override {
    // A 2D stage's set-up goes over frames under the story until its run draws.
    const SetUpFrames set_up;
    return RunScriptFile(script.c_str());
  }

 private:
  ScenarioScriptEngine& m_engine;
};

constexpr std::array<ScenarioCommandEntry, 2> kFrameCommands = {{
    // args: none; answer: "scenario end"; does: ends the scenario
    {"end", &EndCommand},
    // args: none; answer: "scenario end"; does: as end
    {"exit", &EndCommand},
}};

using FamilyTable = std::span<const ScenarioCommandEntry> (*)();

// The command families in chain order; a name is taken from the first
// table that holds it.
constexpr std::array<FamilyTable, 20> kFamilies = {
    &DisplayCommands, &ModeCommands,   &WindowCommands, &GalleryCommands, &EffectCommands, &BattleFxCommands,
    &EmoteCommands,   &SoundCommands,   &MotionCommands, &MovieCommands,  &FlowCommands,    &MessageCommands,
    &ChoiceCommands,  &VariableCommands, &SimCommands,   &Live2DCommands,  &ModelCommands,
    &HandoverCommands,
    [] { return std::span<const ScenarioCommandEntry>(kFrameCommands); },
    &PendingCommands,
};

using ObjectFamilyTable = std::span<const ObjectCommandEntry> (*)();

// The families' object-qualified calls; the first table that holds the
// object and method wins.
constexpr std::array<ObjectFamilyTable, 3> kObjectFamilies = {&MovieObjectCommands, &SoundObjectCommands,
                                                             &PendingObjectCommands};

const std::unordered_map<std::string_view, ScenarioCommandHandler>& CommandTable() {
  static const std::unordered_map<std::string_view, ScenarioCommandHandler> table = [] {
    std::unordered_map<std::string_view, ScenarioCommandHandler> t;
    for (FamilyTable family : kFamilies) {
      for (const ScenarioCommandEntry& entry : family()) t.emplace(entry.name, entry.handler);
    }
    return t;
  }();
  return table;
}

}  // namespace

ScenarioCommandHandler FindCommandHandler(std::string_view name) {
  const auto& table = CommandTable();
  const auto it = table.find(name);
  return it == table.end() ? nullptr : it->second;
}

bool FindObjectCommand(const SimpleScript::Call& call, ScenarioCommandHandler* handler) {
  for (ObjectFamilyTable family : kObjectFamilies) {
    for (const ObjectCommandEntry& entry : family()) {
      if (entry.object == call.object && entry.method == call.method) {
        *handler = entry.handler;
        return true;
      }
    }
  }
  return false;
}

namespace {

constexpr std::size_t kMaxMistakeLinesTold = 64;

bool Unknown(CommandContext& ctx, const std::string& error) {
  const SimpleScript::Call& call = ctx.call;
  const std::string name = call.object.empty() ? call.method : call.object + "." + call.method;
  DebugLog("[シナリオ] 未知: " + name + " (行 " + std::to_string(call.line) + ")\n");
  ReportScenarioMistake(ctx.engine, call.line, error, "飛ばして次の行へ進みます");
  return ctx.Reply(false, error);
}

}  // namespace

namespace {

// The log line and the notice of a mistake at `line` of `file`.
void TellMistakeAt(std::string_view file, std::size_t line, std::string_view what, std::string_view after,
                   bool notify) {
  std::string where = file.empty() ? std::string() : LogExcerpt(file, 80) + " ";
  where += "行 " + std::to_string(line);
  const std::string text = LogExcerpt(what, 160);
  DebugLog("[シナリオ] " + text + "（" + where + "。" + std::string(after) + "）\n");
  // The notice card cuts a long line at its width: the file and the line
  // get a line of their own, so the card always shows them.
  if (notify && IsDebugMode()) ShowNotify("[Debug] " + text + "\n（" + where + "）");
}

}  // namespace

void ReportScenarioMistake(ScenarioScriptEngine& engine, std::size_t line, std::string_view what,
                           std::string_view after, bool notify) {
  std::vector<std::size_t>& told = engine.mistakeLinesTold;
  if (told.size() >= kMaxMistakeLinesTold || std::find(told.begin(), told.end(), line) != told.end()) return;
  told.push_back(line);
  TellMistakeAt(engine.scriptPath, line, what, after, notify);
}

void ReportJumpOriginMistake(ScenarioScriptEngine& engine, std::string_view what, std::string_view after) {
  const std::string file = std::exchange(engine.jumpOriginPath, std::string());
  const std::size_t line = std::exchange(engine.jumpOriginLine, 0);
  if (line == 0 || engine.mistakeLinesTold.size() >= kMaxMistakeLinesTold) return;
  // Counted against the run's bound; the line is the other file's.
  engine.mistakeLinesTold.push_back(0);
  TellMistakeAt(file, line, what, after, true);
}

bool TellAtRunningScenarioCommand(std::string_view what, std::string_view after) {
  ScenarioScriptEngine* engine = ScenarioScriptEngine::Current();
  if (engine == nullptr || engine->runningCommandLine == 0) return false;
  ReportScenarioMistake(*engine, engine->runningCommandLine, what, after);
  return true;
}

const std::string& CommandContext::Arg(std::size_t i) const {
  static const std::string empty;
  return i < call.args.size() ? call.args[i].text : empty;
}

std::string FormatCommandResult(std::size_t line, std::string_view text) {
  std::string out = "[Line " + std::to_string(line) + "] ";
  out.append(text);
  return out;
}

bool ContainsNonAscii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  }
  return false;
}

std::string ApplyTextFilters(std::string_view text) {
  std::string out = text.size() >= 4 && text.find("<gs=") != std::string_view::npos ? ExpandGameStateTags(text, true)
                                                                                  : std::string(text);
  out = ExpandPlayerNameTags(out);
  out = FilterRatingTags(out);
  out = ExpandTipTags(GetTipsData(), out);
  return ApplyReadingAids(out);
}

bool IsDefaultWord(std::string_view text) { return EqualsNoCase(text, "default"); }

std::string CommandContext::LowerArg(std::size_t i) const { return AsciiToLower(Arg(i)); }

int FramesToMs(int frames) { return static_cast<int>(static_cast<float>(frames) * 16.666666f); }

bool AcceptAssetName(std::string_view command, std::string_view name) {
  if (IsUsableAssetPath(name)) return true;
  DebugLog("[シナリオ] " + std::string(command) + ": 使えないファイル名: " + std::string(name) + "\n");
  return false;
}

bool ParseDefinitionInt(std::string_view text, int* value) {
  if (text.empty() || text.size() > 10) return false;
  std::size_t i = (text[0] == '+' || text[0] == '-') ? 1 : 0;
  if (i == text.size()) return false;
  long long v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + (text[i] - '0');
  }
  if (text[0] == '-') v = -v;
  if (v < INT_MIN || v > INT_MAX) return false;
  *value = static_cast<int>(v);
  return true;
}

std::string TrimSpacesTabs(std::string_view text) {
  std::size_t a = 0;
  std::size_t b = text.size();
  while (a < b && (text[a] == ' ' || text[a] == '\t')) ++a;
  while (b > a && (text[b - 1] == ' ' || text[b - 1] == '\t')) --b;
  return std::string(text.substr(a, b - a));
}

bool ScenarioScriptEngine::HandleCommand(const SimpleScript::Call& call, std::string& result) {
  ++commandCount;
  result.clear();
  // What a loader tells while the command runs is told at its line.
  RunningCommandLineScope running(this, call.line);
  // A store the command adds to names the scenario's line when it refuses
  // (a copy: the command may go on in another file).
  const std::string place = scriptPath;
  const AnsweredCallScope answered(place, static_cast<std::int64_t>(call.line));
  if (IsQuitRequested()) {
    DebugLog("[シナリオ] コマンド処理スキップ (終了要求済み)\n");
    return true;
  }
  CommandContext ctx{*this, call, AsciiToLower(call.method), result};
  if (!call.object.empty()) {
    ScenarioCommandHandler handler = nullptr;
    if (FindObjectCommand(call, &handler)) return handler(ctx);
    return Unknown(ctx, "未知のシナリオオブジェクト: " + call.object);
  }
  if (!ctx.name.empty() && ctx.name.front() == '*') return LabelLineCommand(ctx);
  const auto& table = CommandTable();
  if (auto it = table.find(ctx.name); it != table.end()) return it->second(ctx);
  if (const SubsystemModules* modules = Modules()) {
    if (const ModuleCommandRow* row = modules->FindCommand(ctx.name)) {
      ScenarioModuleCommandHost host(*this);
      ModuleCommand command{call, ctx.name, result, host};
      return row->fn(command);
    }
  }
  // Other "sim_" names check for sim data, then go on as unknown names.
  if (ctx.name.rfind("sim_", 0) == 0 && !SimPrefixCheck(ctx)) return false;
  bool text_line = ContainsNonAscii(call.method);
  for (const ScriptArg& arg : call.args) text_line = text_line || ContainsNonAscii(arg.text);
  if (!call.method.empty() && text_line) return ShowTextLine(ctx);
  return Unknown(ctx, "未知のシナリオコマンド: " + call.method);
}

}  // namespace torvex
