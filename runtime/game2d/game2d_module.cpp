// The 2D game family as the game2d module: each object of the family hands
// every method to the registry of the 2D game script methods, and the 2D
// scenario commands go to the 2D game host.
#include "runtime/game2d/game2d_module.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/bind/api_call.h"
#include "runtime/bind/simple_script_call.h"
#include "runtime/game2d/host/game2d_commands.h"
#include "runtime/game2d/host/game2d_host.h"
#include "runtime/game2d/game2d_script_binding.h"

namespace torvex {
namespace {

constexpr std::string_view kGame2DFamily[] = {"Game2D",  "Table",  "GameState", "Rpg",   "Tactics",
                                              "Grid",    "List",   "Puzzle",    "Cards", "Defense",
                                              "Dungeon", "Rhythm", "Explore",   "Idle",  "Physics2D"};

// "Object.method" with the arguments read as the registry's values; the
// answer, or the unknown method text when nothing registered answers.
bool Game2DFamilyCall(ApiCall& c) {
  const SimpleScript::Call& call = c.call;
  std::string& result = c.result;
  std::vector<Game2DScriptBinding::Value> values;
  values.reserve(call.args.size());
  for (const ScriptArg& arg : call.args) {
    const std::string& text = !arg.quoted && arg.text.empty() ? arg.raw : arg.text;
    values.push_back(Game2DScriptBinding::Value::FromText(text, arg.quoted));
  }
  Game2DScriptBinding::Value out = Game2DScriptBinding::Value::Number(0);
  if (Game2DScriptBinding::Invoke(call.object + "." + call.method, values, &out)) {
    result = WithLinePrefix(call, call.object + "." + call.method + ": " + out.ToString());
    return true;
  }
  result = WithLinePrefix(call, "Unknown " + call.object + " method: " + call.method);
  return false;
}

// An expression call handed to the registry, so that its answer becomes
// the expression's value; no value when nothing registered answers.
std::optional<BuiltinValue> Game2DFamilyQuery(const ModuleQuery& query) {
  std::vector<Game2DScriptBinding::Value> values;
  values.reserve(query.Count());
  for (const ModuleQueryArg& arg : query.args) {
    values.push_back(arg.isString ? Game2DScriptBinding::Value::Text(arg.text)
                                  : Game2DScriptBinding::Value::Number(arg.number));
  }
  Game2DScriptBinding::Value out = Game2DScriptBinding::Value::Number(0);
  const std::string name = std::string(query.object) + "." + std::string(query.method);
  if (!Game2DScriptBinding::Invoke(name, values, &out)) return std::nullopt;
  return out.isText ? BuiltinValue::Text(std::move(out.text)) : BuiltinValue::Number(out.number);
}

// The Game2D methods whose answers scripts read as values.
constexpr ModuleQueryRow kGame2DQueries[] = {
    {"getKey", Game2DFamilyQuery},        {"setKey", Game2DFamilyQuery},
    {"keyName", Game2DFamilyQuery},       {"resetKeys", Game2DFamilyQuery},
    {"loadKeys", Game2DFamilyQuery},      {"saveKeys", Game2DFamilyQuery},
    {"captureKey", Game2DFamilyQuery},    {"setTouchPad", Game2DFamilyQuery},
    {"setTouchStick", Game2DFamilyQuery}, {"addTouchButton", Game2DFamilyQuery},
    {"clearTouchButtons", Game2DFamilyQuery}, {"run", Game2DFamilyQuery},
    {"on", Game2DFamilyQuery},            {"setWeather", Game2DFamilyQuery},
    {"addRect", Game2DFamilyQuery},       {"setSprite", Game2DFamilyQuery},
    {"sprite", Game2DFamilyQuery},        {"setResult", Game2DFamilyQuery},
    {"elapsed", Game2DFamilyQuery},       {"defineEnemiesFromTable", Game2DFamilyQuery},
    {"loadTimeline", Game2DFamilyQuery},  {"loadMoves", Game2DFamilyQuery},
    {"loadMap", Game2DFamilyQuery},       {"playBgm", Game2DFamilyQuery},
    {"currentBgm", Game2DFamilyQuery},    {"bgmPosition", Game2DFamilyQuery},
};

// The Table methods, all read as values.
constexpr ModuleQueryRow kTableQueries[] = {
    {"load", Game2DFamilyQuery},   {"rowCount", Game2DFamilyQuery}, {"columnCount", Game2DFamilyQuery},
    {"findRow", Game2DFamilyQuery}, {"getInt", Game2DFamilyQuery},   {"getFloat", Game2DFamilyQuery},
    {"getStr", Game2DFamilyQuery},
};

constexpr auto kGame2DObjects = [] {
  std::array<ModuleObject, std::size(kGame2DFamily)> objects{};
  for (std::size_t i = 0; i < objects.size(); ++i) {
    objects[i].name = kGame2DFamily[i];
    objects[i].anyMethod = &Game2DFamilyCall;
    if (kGame2DFamily[i] == "Table") objects[i].queries = kTableQueries;
  }
  objects[0].queries = kGame2DQueries;
  return objects;
}();

// A 2D scenario command with its arguments' texts, reaching the running
// scenario through the command's host.
bool Game2DScenarioCommand(ModuleCommand& command) {
  std::vector<std::string> args;
  args.reserve(command.call.args.size());
  for (const ScriptArg& arg : command.call.args) args.push_back(arg.text);
  ScenarioCommandHost& host = command.host;
  Game2DCommandContext context;
  context.SetVariable = [&host](const std::string& name, std::int32_t value) { host.SetVar(name, value); };
  context.GetVariable = [&host](const std::string& name, std::int32_t* value) { return host.GetVar(name, value); };
  context.JumpTo = [&host](const std::string& target, std::string* error) { return host.Jump(target, error); };
  context.RunScript = [&host](const std::string& path) { return host.RunScript(path); };
  std::string result;
  const bool ok = RunGame2DCommand(command.name, args, context, &result);
  return command.Reply(ok, result);
}

constexpr ModuleCommandRow kGame2DCommands[] = {
    {"g2d_run", &Game2DScenarioCommand}, {"g2d_resume", &Game2DScenarioCommand}, {"g2d_end", &Game2DScenarioCommand},
    {"g2d_event_is", &Game2DScenarioCommand}, {"gs_set", &Game2DScenarioCommand}, {"gs_add", &Game2DScenarioCommand},
    {"gs_get", &Game2DScenarioCommand}, {"gs_if", &Game2DScenarioCommand}, {"table_get", &Game2DScenarioCommand},
    {"g2d_grid_get", &Game2DScenarioCommand}, {"g2d_grid_set", &Game2DScenarioCommand},
    {"g2d_list_get", &Game2DScenarioCommand}, {"g2d_list_size", &Game2DScenarioCommand},
    {"rpg_new", &Game2DScenarioCommand}, {"rpg_item", &Game2DScenarioCommand}, {"rpg_gold", &Game2DScenarioCommand},
    {"rpg_party", &Game2DScenarioCommand}, {"rpg_heal", &Game2DScenarioCommand},
    {"rpg_battle", &Game2DScenarioCommand}, {"rpg_shop", &Game2DScenarioCommand},
    {"rpg_menu", &Game2DScenarioCommand}, {"rpg_goto", &Game2DScenarioCommand}, {"rpg_get", &Game2DScenarioCommand},
    {"tac_new", &Game2DScenarioCommand}, {"tac_select", &Game2DScenarioCommand}, {"tac_unit", &Game2DScenarioCommand},
    {"tac_get", &Game2DScenarioCommand},
};

// Outside a run the engine's frames keep the game's picture on its layer.
void Game2DRefreshPictureStep(const FrameTime& /*time*/) { Game2DHost::Instance().RefreshAttachedPicture(); }
// A music change of a 2D game falls due also between two runs.
void Game2DTickBgmStep(const FrameTime& /*time*/) { Game2DHost::Instance().TickBgm(); }

constexpr ModuleFrameStep kGame2DFrameSteps[] = {
    {FrameStage::kAnimators, "Game2DHost::RefreshAttachedPicture", &Game2DRefreshPictureStep, true},
    {FrameStage::kAnimators, "Game2DHost::TickBgm", &Game2DTickBgmStep, true},
};

}  // namespace

bool IsGame2DFamilyObject(std::string_view object) {
  for (std::string_view name : kGame2DFamily) {
    if (name == object) return true;
  }
  return false;
}

const SubsystemModule kGame2DModule = {"game2d", kGame2DObjects, kGame2DCommands, kGame2DFrameSteps};

}  // namespace torvex
