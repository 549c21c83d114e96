// The rpg, tactics and board/list scenario command families. Their hosts
// are not built yet: each name is known, logged on its first use and
// answered as by an absent game.
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/stand_in_log.h"
#include "runtime/game2d/host/game2d_commands.h"

namespace torvex {
namespace {

constexpr std::string_view kRpgCommandNames[] = {"rpg_new",    "rpg_item", "rpg_gold", "rpg_party", "rpg_heal",
                                                 "rpg_battle", "rpg_shop", "rpg_menu", "rpg_goto",  "rpg_get"};
constexpr std::string_view kTacticsCommandNames[] = {"tac_new", "tac_select", "tac_unit", "tac_get"};
constexpr std::string_view kBoardListCommandNames[] = {"g2d_grid_get", "g2d_grid_set", "g2d_list_get",
                                                       "g2d_list_size"};

// N is deduced from the array, so a name added to a list needs no size changed elsewhere. Names
// are compared whole and with their case: "rpg_get" is found, "rpg_g" and "RPG_GET" are not.
template <std::size_t N>
bool InFamily(const std::string_view (&names)[N], const std::string& name) {
  for (std::string_view known : names) {
    if (known == name) return true;
  }
  return false;
}

// Answers false whatever the command, and writes through message without a test, so callers must
// pass a real string. The log's key is the family and not the command: rpg_new and rpg_gold share
// "RunRpgCommand", while the message still names the command that was used.
bool AbsentFamilyAnswer(std::string_view family, const std::string& name, std::string* message) {
  LogStandInOnce(family);
  *message = name + ": 2D ゲームの仕組みがまだありません";
  return false;
}

}  // namespace

// Each family has a pair of functions: this test, and a runner that does not check the name again.
// A name handed to the wrong runner is therefore answered under that runner's family.
bool IsRpgCommand(const std::string& name) { return InFamily(kRpgCommandNames, name); }
bool RunRpgCommand(const std::string& name, const std::vector<std::string>& /*args*/,
                   const Game2DCommandContext& /*context*/, std::string* message) {
  return AbsentFamilyAnswer("RunRpgCommand", name, message);
}

bool IsTacticsCommand(const std::string& name) { return InFamily(kTacticsCommandNames, name); }
bool RunTacticsCommand(const std::string& name, const std::vector<std::string>& /*args*/,
                       const Game2DCommandContext& /*context*/, std::string* message) {
  return AbsentFamilyAnswer("RunTacticsCommand", name, message);
}

bool IsBoardListCommand(const std::string& name) { return InFamily(kBoardListCommandNames, name); }
bool RunBoardListCommand(const std::string& name, const std::vector<std::string>& /*args*/,
                         const Game2DCommandContext& /*context*/, std::string* message) {
  return AbsentFamilyAnswer("RunBoardListCommand", name, message);
}

}  // namespace torvex
