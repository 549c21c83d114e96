// The 2D game family as the game2d module: each object of the family hands
// every method to the registry of the 2D game script methods.
#include "runtime/game2d/game2d_module.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/bind/api_call.h"
#include "runtime/bind/simple_script_call.h"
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

constexpr auto kGame2DObjects = [] {
  std::array<ModuleObject, std::size(kGame2DFamily)> objects{};
  for (std::size_t i = 0; i < objects.size(); ++i) {
    objects[i].name = kGame2DFamily[i];
    objects[i].anyMethod = &Game2DFamilyCall;
  }
  return objects;
}();

}  // namespace

bool IsGame2DFamilyObject(std::string_view object) {
  for (std::string_view name : kGame2DFamily) {
    if (name == object) return true;
  }
  return false;
}

const SubsystemModule kGame2DModule = {"game2d", kGame2DObjects};

}  // namespace torvex
