// The tac_ scenario commands: a story loads the tactics database, names
// the next battle, changes a unit on the tactics board and reads tactics
// values into variables. The tactics host answers for its database, board
// and battle; a new tactics game starts an RPG game too when none exists.
#include <string>
#include <vector>

#include "runtime/game2d/game2d_log.h"
#include "runtime/game2d/host/game2d_host.h"
#include "runtime/game2d/scenario/scenario_command_tables.h"
#include "runtime/game2d/state/game_state.h"

namespace torvex {
namespace {

using TacCommandArgs = std::vector<std::string>;

bool TacCommandFail(std::string* message, std::string text) {
  *message = std::move(text);
  return false;
}

// tac_new [database]
bool TacNewCommand(const TacCommandArgs& args, IGame2DTacticsModeHost& tactics, IGame2DRpgModeHost* rpg,
                   std::string* message) {
  const std::string name = args.empty() || args[0].empty() ? std::string("tac") : args[0];
  const std::int32_t problems = tactics.LoadDatabase(name);
  tactics.ResetBattle();
  std::string error;
  bool started = true;
  if (rpg != nullptr && rpg->GameIsEmpty()) started = rpg->NewGame(&error);
  *message = "tac_new " + name + "（表の間違い " + std::to_string(problems) + " 件）";
  if (!started) *message += "・はじめから: " + error;
  if (!started || problems > 0) Game2DLog(*message);
  return true;
}

// tac_select battle
bool TacSelectCommand(const TacCommandArgs& args, const IGame2DTacticsModeHost* tactics, std::string* message) {
  if (args.empty()) return TacCommandFail(message, "tac_select: 戦いの名前が要ります");
  if (tactics != nullptr && tactics->HasDatabase() && !tactics->HasBattle(args[0])) {
    Game2DLog("tac_select: 戦いが表にありません: " + args[0]);
  }
  GameState::Instance().SetString("tac_next", args[0]);
  *message = "tac_select " + args[0];
  return true;
}

// tac_unit unit key value
bool TacUnitCommand(const TacCommandArgs& args, IGame2DTacticsModeHost& tactics, std::string* message) {
  if (args.size() < 3) return TacCommandFail(message, "tac_unit: 物の名前・key・値が要ります");
  std::string error;
  const bool set = tactics.SetUnitValue(args[0], args[1], args[2], &error);
  *message = "tac_unit " + args[0] + " " + args[1] + " " + args[2];
  if (!set) {
    *message += "（" + error + "）";
    Game2DLog(*message);
  }
  return true;
}

// tac_get name-or-condition target
bool TacGetCommand(const TacCommandArgs& args, const Game2DCommandContext& context, std::string* message) {
  if (args.size() < 2) return TacCommandFail(message, "tac_get: 式と変数が要ります");
  const std::int32_t value = ReadGameValueArgument(args[0], {}, "tac_get: 式を読めません: ");
  StoreCommandResult(context, args[1], value);
  *message = "tac_get " + args[1] + " = " + std::to_string(value);
  return true;
}

}  // namespace

bool RunTacticsScenarioCommand(const std::string& name, const std::vector<std::string>& args,
                               const Game2DCommandContext& context, std::string* message) {
  Game2DHost& host = Game2DHost::Instance();
  return RunTacticsScenarioCommand(name, args, context, host.TacticsHost(), host.RpgHost(), message);
}

bool RunTacticsScenarioCommand(const std::string& name, const std::vector<std::string>& args,
                               const Game2DCommandContext& context, IGame2DTacticsModeHost* tactics,
                               IGame2DRpgModeHost* rpg, std::string* message) {
  if (!IsTacticsScenarioCommand(name)) return TacCommandFail(message, name + ": 知らない命令です");
  if (name == "tac_select") return TacSelectCommand(args, tactics, message);
  const bool needs_host = name == "tac_new" || name == "tac_unit";
  if (needs_host && tactics == nullptr) return TacCommandFail(message, name + ": 戦略のモードがありません");
  if (name == "tac_new") return TacNewCommand(args, *tactics, rpg, message);
  if (name == "tac_unit") return TacUnitCommand(args, *tactics, message);
  return TacGetCommand(args, context, message);
}

}  // namespace torvex
