#include "runtime/save/host/debug_variables.h"

#include <algorithm>
#include <climits>
#include <deque>
#include <string_view>

#include "runtime/game2d/host/game2d_commands.h"
#include "runtime/game2d/state/game_state.h"
#include "runtime/save/read_flags.h"
#include "runtime/scenario/scenario_engine.h"
#include "runtime/script/system_script_engine.h"

namespace torvex {
namespace {

// The listed names; a deque keeps each text's address while entries are added.
std::deque<std::string>& ListedNames() {
  static std::deque<std::string> names;
  return names;
}

std::deque<std::string>& ListedGameStateTexts() {
  static std::deque<std::string> texts;
  return texts;
}

GameStateCommandRunner& Runner() {
  static GameStateCommandRunner runner;
  return runner;
}

bool TakePrefix(std::string_view name, std::string_view prefix, std::string* rest) {
  if (!name.starts_with(prefix)) return false;
  *rest = std::string(name.substr(prefix.size()));
  return true;
}

}  // namespace

std::int32_t ListDebugVariables(DebugVariable* out, std::int32_t capacity) {
  if (out == nullptr || capacity < 1) return 0;
  std::deque<std::string>& names = ListedNames();
  names.clear();
  struct Entry {
    std::int32_t kind;
    std::int32_t value;
  };
  std::vector<Entry> entries;
  const auto full = [&] { return entries.size() >= static_cast<std::size_t>(capacity); };
  const auto add = [&](std::int32_t kind, std::string name, std::int32_t value) {
    if (full()) return;
    names.push_back(std::move(name));
    entries.push_back({kind, value});
  };
  if (const ScenarioScriptEngine* scenario = ScenarioScriptEngine::Current()) {
    for (const auto& [name, value] : scenario->variables) {
      if (!name.starts_with("__resume.")) add(0, name, value);
    }
  }
  if (const SystemScriptEngine* engine = SystemScriptEngine::Instance()) {
    for (const auto& [name, value] : engine->intVars) add(name.starts_with("config.") ? 6 : 1, name, value);
    for (const auto& [name, value] : engine->sysFlags) add(1, "sysflag." + name, value);
    for (const auto& [name, value] : engine->clearFlags) add(1, "clearflag." + name, value ? 1 : 0);
    for (const auto& [name, value] : engine->flowFlags) add(1, "flowflag." + name, value);
  }
  if (!ReadFlags::Set().empty()) add(5, "既読テキスト数", static_cast<std::int32_t>(ReadFlags::Set().size()));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    out[i].kind = entries[i].kind;
    out[i].padding = 0;
    out[i].name = names[i].c_str();
    out[i].value = entries[i].value;
    out[i].truth = entries[i].value != 0 ? 1 : 0;
  }
  return static_cast<std::int32_t>(entries.size());
}

void SetDebugVariable(const DebugVariable* variable) {
  if (variable == nullptr || variable->name == nullptr) return;
  const std::string name = variable->name;
  if (variable->kind == 0) {
    ScenarioScriptEngine* scenario = ScenarioScriptEngine::Current();
    if (scenario != nullptr) scenario->variables.Set(name, variable->value);
    return;
  }
  SystemScriptEngine* engine = SystemScriptEngine::Instance();
  if (engine == nullptr) return;
  std::string rest;
  if (TakePrefix(name, "sysflag.", &rest)) {
    engine->SetSysFlag(rest, variable->value);
  } else if (TakePrefix(name, "clearflag.", &rest)) {
    engine->SetClearFlag(rest, variable->value != 0);
  } else if (TakePrefix(name, "flowflag.", &rest)) {
    engine->SetFlowFlag(rest, variable->value);
  } else {
    engine->SetVarInt(name, variable->value);
    return;
  }
  engine->persistDirty = true;
  engine->FlushPersistFlags();
}

void RunGameStateDebugCommand(const char* name, const char* value, std::int32_t amount) {
  if (name == nullptr || *name == '\0') return;
  const std::string command = value != nullptr ? "gs_set" : "gs_add";
  const std::vector<std::string> args = {name, value != nullptr ? std::string(value) : std::to_string(amount)};
  if (Runner()) {
    Runner()(command, args);
    return;
  }
  std::string message;
  RunGame2DCommand(command, args, Game2DCommandContext{}, &message);
}

void SetDebugVariableFromTools(const DebugVariable* variable, void* /*unused*/) { SetDebugVariable(variable); }

void SetGameStateFromTools(const char* key, const char* value, std::int64_t amount, void* /*unused*/) {
  RunGameStateDebugCommand(key, value, static_cast<std::int32_t>(std::clamp<std::int64_t>(amount, INT32_MIN, INT32_MAX)));
}

void SetDebugValueByName(const char* name, std::int32_t value) {
  if (name == nullptr) return;
  DebugVariable variable = {};
  variable.kind = 1;
  variable.name = name;
  variable.value = value;
  variable.truth = value != 0 ? 1 : 0;
  const ScenarioScriptEngine* scenario = ScenarioScriptEngine::Current();
  if (scenario != nullptr && scenario->variables.count(name) != 0) {
    variable.kind = 0;
  } else if (std::string key; TakePrefix(name, "gs.", &key) && GameState::Instance().Has(key)) {
    // A 2D game variable the tools show as "gs.<key>" goes back to the game.
    SetGameStateFromTools(key.c_str(), std::to_string(value).c_str(), 0, nullptr);
    return;
  }
  SetDebugVariable(&variable);
}

std::int32_t ListGameStateForTools(DebugToolsGameStateItem* items, std::int32_t capacity) {
  if (items == nullptr || capacity < 1) return 0;
  // Names and value texts stay readable until the next listing.
  std::deque<std::string>& texts = ListedGameStateTexts();
  texts.clear();
  std::int32_t count = 0;
  for (const auto& [name, value] : GameState::Instance().Values()) {
    if (count >= capacity) break;
    texts.push_back(name);
    const char* name_text = texts.back().c_str();
    texts.push_back(value.ToString());
    items[count].name = name_text;
    items[count].kind = value.kind;
    items[count].padding = 0;
    items[count].value = texts.back().c_str();
    ++count;
  }
  return count;
}

DebugToolsCallbacks MakeDebugToolsCallbacks() {
  DebugToolsCallbacks callbacks;
  callbacks.listVariables = &ListDebugVariables;
  callbacks.setVariable = &SetDebugVariableFromTools;
  callbacks.setValue = &SetDebugValueByName;
  callbacks.listGameState = &ListGameStateForTools;
  callbacks.setGameState = &SetGameStateFromTools;
  callbacks.jumpToLabel = &JumpToLabelFromTools;
  callbacks.listLabels = &ListScenarioLabels;
  callbacks.crossJump = &OnCrossJump;
  return callbacks;
}

void SetGameStateCommandRunner(GameStateCommandRunner runner) { Runner() = std::move(runner); }

}  // namespace torvex
