// The three families of 2D scenario commands that the op dispatcher hands
// on: ten rpg_ commands, four tac_ commands and four board and list
// commands. Each answers a truth value and one line of text: false with an
// error only for missing arguments or a wrong keyword; a refused operation
// answers true and says so in its line. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/game2d/host/game2d_commands.h"

namespace torvex {

class IGame2DRpgModeHost;
class IGame2DTacticsModeHost;

/// The names of the families, in table order.
const std::vector<std::string>& RpgScenarioCommandNames();
const std::vector<std::string>& TacticsScenarioCommandNames();
const std::vector<std::string>& BoardScenarioCommandNames();

/// Exact members of a family (case matters; names of three bytes or fewer
/// and the bare prefix never are).
bool IsRpgScenarioCommand(const std::string& name);
bool IsTacticsScenarioCommand(const std::string& name);
bool IsBoardScenarioCommand(const std::string& name);

/// What the rpg_ commands reach: the RPG host, the nested-scene runner
/// (kind, text, flag, extra text) -> result word, and whether a run drives
/// frames now (no message scene is shown then).
struct RpgCommandServices {
  IGame2DRpgModeHost* host = nullptr;
  std::function<std::string(std::int32_t kind, const std::string& text, bool flag, const std::string& extra)>
      runScene;
  std::function<bool()> running;
};
/// The 2D game host's RPG host and scene runner.
RpgCommandServices EngineRpgCommandServices();

/// Family dispatchers; a name outside the family answers false with
/// name + ": 知らない命令です".
bool RunRpgScenarioCommand(const std::string& name, const std::vector<std::string>& args,
                           const Game2DCommandContext& context, std::string* message);
bool RunRpgScenarioCommand(const std::string& name, const std::vector<std::string>& args,
                           const Game2DCommandContext& context, const RpgCommandServices& services,
                           std::string* message);
bool RunTacticsScenarioCommand(const std::string& name, const std::vector<std::string>& args,
                               const Game2DCommandContext& context, std::string* message);
bool RunTacticsScenarioCommand(const std::string& name, const std::vector<std::string>& args,
                               const Game2DCommandContext& context, IGame2DTacticsModeHost* tactics,
                               IGame2DRpgModeHost* rpg, std::string* message);
bool RunBoardScenarioCommand(const std::string& name, const std::vector<std::string>& args,
                             const Game2DCommandContext& context, std::string* message);

// Helpers of the families.
/// rpg_ and tac_ targets: empty and the bare "gs:" store nothing; "gs:" +
/// name sets that game variable; any other target the scenario variable.
void StoreCommandResult(const Game2DCommandContext& context, const std::string& target, std::int32_t value);
/// Board and list targets: "gs:" + a name sets that game variable; every
/// other target, an empty one and the bare "gs:" included, the scenario
/// variable.
void StoreBoardResult(const std::string& target, std::int32_t value, const Game2DCommandContext& context);
/// A whole finite number (truncated, held to the int32 range), else the
/// scenario variable of that name, else 0 with a note appended.
std::int32_t ReadIntArgument(const std::string& text, const Game2DCommandContext& context, std::string* note);
/// Sets a scenario target to 0 ("gs:" targets keep their value), logs the
/// message and puts it into `out`; always true.
bool ReportBoardFailure(const std::string& target, const Game2DCommandContext& context, const std::string& message,
                        std::string* out);
/// Whether an argument from `first` on equals `word` (lower case) after
/// ASCII lower-casing.
bool HasCommandOption(const std::vector<std::string>& args, std::size_t first, std::string_view word);

/// The value an rpg_get or tac_get reads: a plain name through the game
/// variables' lookup (0 when unknown), else the truth value of a condition.
/// `notice` (may be empty) is logged with the text when a condition has no
/// comparison or logic operator; an unreadable condition logs
/// `error_prefix` + text + " " + the error and gives 0.
std::int32_t ReadGameValueArgument(const std::string& text, const std::string& notice,
                                   const std::string& error_prefix);

}  // namespace torvex
