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
    // args: script: text, variable: text = none; answer: "g2d_run <path> → <result> (<code>)"; does: runs the stage
    //   script (from system/ unless a path is given), which opens and plays a 2D game; the variable gets how it ended:
    //   1 clear, 2 dead or defeat, 3 another word, 0 none, cancel, timeout or devicelost ([game2d-runs.md](game2d-runs.md)
    //   gives each game's words). The message window is put away during the run; the story's characters, sprites,
    //   event picture and the image layers above the game's stay drawn over its picture, so hide them first
    //   (chara_clear or chara_hide, clearsprites or hidesprite, cleareventcg, bg <layer> <image> 0 0 fadeout 0)
    {"g2d_run", &Game2DScenarioCommand},
    // args: variable: text = none, timeoutMs: int = 0; answer: "g2d_resume → <result> (<code>)"; does: goes on with the
    //   running 2D game until it reports again (or the time runs out); the variable gets the result code
    {"g2d_resume", &Game2DScenarioCommand},
    // args: none; answer: "g2d_end"; does: closes the running 2D game
    {"g2d_end", &Game2DScenarioCommand},
    // args: pattern: text, target: text; answer: "g2d_event_is <pattern> → <target>", or "... : いまは <word>（飛ばない）";
    //   does: jumps to the target when the last game's result word matches the pattern (a trailing * matches any
    //   ending)
    {"g2d_event_is", &Game2DScenarioCommand},
    // args: name: text, value: text = none; answer: "gs_set <name> = <value>"; does: sets the game variable (a whole
    //   number, a number or a text)
    {"gs_set", &Game2DScenarioCommand},
    // args: name: text, delta: real = 1; answer: "gs_add <name> → <value>"; does: adds to the game variable
    {"gs_add", &Game2DScenarioCommand},
    // args: name: text, variable: text; answer: "gs_get <name> → <variable> = <value>"; does: copies the game variable
    //   into the scenario variable (0 when it has none)
    {"gs_get", &Game2DScenarioCommand},
    // args: condition: text, target: text; answer: "gs_if <condition>: 真 → <target>", or "gs_if <condition>: 偽（飛ばない）";
    //   does: jumps to the target (a *label, or a file and a *label) when the condition over the game variables holds
    {"gs_if", &Game2DScenarioCommand},
    // args: table: text, row: text, column: text, destination: text; answer: "table_get <table> <row> <column> →
    //   <destination> = <value>"; does: copies one cell of a typed table (row and column by number from 0, or by name)
    //   into a scenario variable, or a game variable written "gs:name"
    {"table_get", &Game2DScenarioCommand},
    // args: board: text, x: int, y: int, variable: text; answer: "g2d_grid_get <board> <x> <y> → <variable> = <cell>";
    //   does: copies a cell of the 2D game's board into the variable (0 outside the board)
    {"g2d_grid_get", &Game2DScenarioCommand},
    // args: board: text, x: int, y: int, value: int; answer: "g2d_grid_set <board> <x> <y> = <value>"; does: sets a
    //   cell of the board
    {"g2d_grid_set", &Game2DScenarioCommand},
    // args: list: text, index: int, variable: text; answer: "g2d_list_get <list> <index> → <variable> = <value>"; does:
    //   copies an element of the 2D game's list into the variable
    {"g2d_list_get", &Game2DScenarioCommand},
    // args: list: text, variable: text; answer: "g2d_list_size <list> → <variable> = <n>"; does: puts the number of the
    //   list's elements into the variable
    {"g2d_list_size", &Game2DScenarioCommand},
    // args: database: text = "rpg"; answer: "rpg_new <name>（表の間違い <n> 件）"; does: starts a new RPG game from the tables
    //   of the database, and reports how many table mistakes it found
    {"rpg_new", &Game2DScenarioCommand},
    // args: id: text, count: int = 1, "show" = none; answer: "rpg_item <id> <count>", then "（足りない・持てない）" when refused;
    //   does: adds the count of the item or equipment (a negative count takes them; counts stop at 99); "show" tells
    //   the player
    {"rpg_item", &Game2DScenarioCommand},
    // args: amount: int, "show" = none; answer: "rpg_gold <amount>", then "（足りない）" when refused; does: adds gold, or
    //   with a negative amount takes it (never below 0); "show" tells the player
    {"rpg_gold", &Game2DScenarioCommand},
    // args: "join" or "leave", actor: text, "show" = none; answer: "rpg_party <join|leave> <actor>", then "（できない）" when
    //   refused; does: an actor joins or leaves the party
    {"rpg_party", &Game2DScenarioCommand},
    // args: actor: text = "all"; answer: "rpg_heal <actor>（<n> 人）"; does: heals the actor, or the whole party
    {"rpg_heal", &Game2DScenarioCommand},
    // args: troop: text, variable: text = none, "noescape" = none, background: text = none; answer: "rpg_battle <troop>
    //   → <result>", the result being Rpg.battle's word; does: fights the troop; the variable gets 1 on a win ("win"),
    //   2 on a loss ("lose"), 3 on an escape ("escape"), 0 when the battle could not start or was cut off ("cancel",
    //   "devicelost"); "noescape" forbids running away
    {"rpg_battle", &Game2DScenarioCommand},
    // args: shop: text, variable: text = none; answer: "rpg_shop <shop> → <result>"; does: opens the shop; the variable
    //   gets the number of trades
    {"rpg_shop", &Game2DScenarioCommand},
    // args: variable: text = none; answer: "rpg_menu → <result>"; does: opens the RPG menu; the variable gets 1 when
    //   the player chose to save
    {"rpg_menu", &Game2DScenarioCommand},
    // args: map: text, entry: text = none; answer: "rpg_goto <map> <entry>（次の g2d_resume で）"; does: moves the party to
    //   the map's entry point, at the next g2d_resume
    {"rpg_goto", &Game2DScenarioCommand},
    // args: name: text, variable: text; answer: "rpg_get <variable> = <value>"; does: puts an RPG value (a name, or a
    //   condition giving 1 or 0) into the variable; the names are gold, steps, playtime, partysize, item.<item id>
    //   (how many are carried), equip.<equip id> (how many are worn), party.<actor id> and member.<actor id> (1 or
    //   0), lv.<actor id>, hp.<actor id>, mp.<actor id>, dead.<actor id> and done.<name>; a bare id such as potion
    //   is no name and answers 0
    {"rpg_get", &Game2DScenarioCommand},
    // args: database: text = "tac"; answer: "tac_new <name>（表の間違い <n> 件）"; does: starts a tactics game from the tables
    //   of the database, and reports how many table mistakes it found
    {"tac_new", &Game2DScenarioCommand},
    // args: battle: text; answer: "tac_select <battle>"; does: chooses the battle the next g2d_resume fights
    {"tac_select", &Game2DScenarioCommand},
    // args: unit: text, key: text, value: text; answer: "tac_unit <unit> <key> <value>"; does: sets a value of the unit
    //   before the battle
    {"tac_unit", &Game2DScenarioCommand},
    // args: name: text, variable: text; answer: "tac_get <variable> = <value>"; does: puts a tactics value (a name, or
    //   a condition giving 1 or 0) into the variable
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
