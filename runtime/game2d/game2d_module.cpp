// The 2D game family as the game2d module: each object of the family hands
// every method to the registry of the 2D game script methods, and the 2D
// scenario commands go to the 2D game host.
#include "runtime/game2d/game2d_module.h"

#include <array>
#include <cstddef>
#include <cstdint>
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

// "Object.method" with the arguments read as the registry's values; the
// answer, or the unknown method text when nothing registered answers.
bool Game2DFamilyCall(ApiCall& c) {
  const SimpleScript::Call& call = c.call;
  std::string& result = c.result;
  std::vector<Game2DScriptBinding::Value> values;
  values.reserve(call.args.size());
  for (const ScriptArg& arg : call.args) {
    const std::string& text = !arg.quoted && arg.text.empty() ? arg.raw : arg.text;
    values.push_back(Game2DScriptBinding::ValueFromText(text, arg.quoted));
  }
  Game2DScriptBinding::Value out;
  if (Game2DScriptBinding::Call(call.object, call.method, values, out)) {
    result = WithLinePrefix(call, call.object + "." + call.method + ": " + out.ToString());
    return true;
  }
  result = WithLinePrefix(call, "Unknown " + call.object + " method: " + call.method);
  return false;
}

constexpr auto kGame2DObjects = [] {
  std::array<ModuleObject, std::size(Game2DScriptBinding::kBindingObjects)> objects{};
  for (std::size_t i = 0; i < objects.size(); ++i) {
    objects[i].name = Game2DScriptBinding::kBindingObjects[i];
    objects[i].anyMethod = &Game2DFamilyCall;
  }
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

const SubsystemModule kGame2DModule = {"game2d", kGame2DObjects, kGame2DCommands, kGame2DFrameSteps};

}  // namespace torvex
