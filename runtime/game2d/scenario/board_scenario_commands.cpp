// The board and list scenario commands: a story reads and writes the named
// integer boards and text lists that the 2D modes and the Grid and List
// objects share. Coordinates, indexes and values are numbers or scenario
// variables; a missing variable reads as 0 and its note ends the line.
#include <cmath>
#include <string>
#include <vector>

#include "runtime/game2d/board_store.h"
#include "runtime/game2d/scenario/scenario_command_tables.h"
#include "runtime/game2d/state/game_state.h"
#include "runtime/game2d/tables/table_numbers.h"

namespace torvex {
using game2d::Game2DBoard;
using game2d::Game2DBoardStore;
using game2d::Game2DList;
namespace {

using BoardCommandArgs = std::vector<std::string>;

// The result is false in every case, so a command can set its message and fail in a single return
// statement.
bool BoardCommandFail(std::string* message, std::string text) {
  *message = std::move(text);
  return false;
}

std::string BoardCellText(std::int32_t x, std::int32_t y) { return std::to_string(x) + "," + std::to_string(y); }

// g2d_grid_get board x y target
bool GridGetCommand(const BoardCommandArgs& args, const Game2DCommandContext& context, std::string* message) {
  if (args.size() < 4) return BoardCommandFail(message, "g2d_grid_get: 盤 x y 変数 の形で書きます");
  const std::string& name = args[0];
  const std::string& target = args[3];
  // One note is handed to both reads, and it is appended to the failure messages below as well as
  // to the success line, so a problem with a coordinate shows up whichever way the command ends.
  std::string note;
  const std::int32_t x = ReadIntArgument(args[1], context, &note);
  const std::int32_t y = ReadIntArgument(args[2], context, &note);
  const Game2DBoard* board = Game2DBoardStore::Instance().FindBoard(name);
  if (board == nullptr) return ReportBoardFailure(target, context, "g2d_grid_get: 盤がありません: " + name + note, message);
  // Tested before the read, so a cell off the board is reported as a failure instead of going into
  // the target as if it were a board value.
  if (!board->Inside(x, y)) {
    return ReportBoardFailure(target, context, "g2d_grid_get: 盤の外です: " + name + " " + BoardCellText(x, y) + note,
                              message);
  }
  const std::int32_t cell = board->Get(x, y, 0);
  StoreBoardResult(target, cell, context);
  *message = "g2d_grid_get " + name + " " + std::to_string(x) + " " + std::to_string(y) + " → " + target + " = " +
             std::to_string(cell) + note;
  return true;
}

// g2d_grid_set board x y value
bool GridSetCommand(const BoardCommandArgs& args, const Game2DCommandContext& context, std::string* message) {
  if (args.size() < 4) return BoardCommandFail(message, "g2d_grid_set: 盤 x y 値 の形で書きます");
  const std::string& name = args[0];
  std::string note;
  const std::int32_t x = ReadIntArgument(args[1], context, &note);
  const std::int32_t y = ReadIntArgument(args[2], context, &note);
  // The value is read before the board is looked up, so its note is already there if the lookup
  // fails.
  const std::int32_t value = ReadIntArgument(args[3], context, &note);
  Game2DBoard* board = Game2DBoardStore::Instance().FindBoard(name);
  if (board == nullptr) {
    // The empty target stands for "no result variable": this command writes to the board and has
    // nothing to hand back to the story.
    return ReportBoardFailure({}, context, "g2d_grid_set: 盤がありません（何もしません）: " + name + note, message);
  }
  // There is no separate bounds test as in g2d_grid_get; a false answer from Set is what marks the
  // cell as outside.
  if (!board->Set(x, y, value)) {
    return ReportBoardFailure(
        {}, context, "g2d_grid_set: 盤の外です（何もしません）: " + name + " " + BoardCellText(x, y) + note, message);
  }
  *message = "g2d_grid_set " + name + " " + std::to_string(x) + " " + std::to_string(y) + " = " +
             std::to_string(value) + note;
  return true;
}

// g2d_list_get list index target
bool ListGetCommand(const BoardCommandArgs& args, const Game2DCommandContext& context, std::string* message) {
  if (args.size() < 3) return BoardCommandFail(message, "g2d_list_get: 並び 位置 変数 の形で書きます");
  const std::string& name = args[0];
  const std::string& target = args[2];
  std::string note;
  const std::int32_t index = ReadIntArgument(args[1], context, &note);
  const Game2DList* list = Game2DBoardStore::Instance().FindList(name);
  if (list == nullptr) return ReportBoardFailure(target, context, "g2d_list_get: 並びがありません: " + name + note, message);
  // Signed and 64 bits wide because the next test negates it; negating the unsigned size would
  // give a huge number and break the lower bound.
  const auto count = static_cast<std::int64_t>(list->elements.size());
  // Negative indexes are accepted down to minus the count: with 3 elements -3 to 2 pass, while 3
  // and -4 are refused. An empty list refuses every index, 0 included.
  if (index >= count || index < -count) {
    return ReportBoardFailure(target, context,
                              "g2d_list_get: 並びの外です: " + name + " " + std::to_string(index) + note, message);
  }
  const std::string element = list->At(index);
  double number = 0;
  // An element counts as a number only when it is not empty, parses and is finite; infinity and
  // NaN are kept away from the integer conversions below and are treated as text.
  const bool numeric = !element.empty() && ParseStrtodNumber(element, &number) && std::isfinite(number);
  const std::string where = "g2d_list_get " + name + " " + std::to_string(index);
  const std::string quoted = "\"" + element + "\"";
  // A bare "gs:" has no variable name after the prefix, so it falls through to the scenario
  // variables; "gs:gold" writes the GameState variable "gold".
  if (target.size() > 3 && target.starts_with("gs:")) {
    const std::string variable = target.substr(3);
    GameState& state = GameState::Instance();
    if (!numeric) {
      state.SetString(variable, element);
    } else if (std::floor(number) == number && std::fabs(number) < 9e15) {
      state.SetInteger(variable, static_cast<std::int64_t>(number));
    } else {
      state.SetNumber(variable, number);
    }
    *message = where + " → GameState " + variable + " = " + quoted + note;
    return true;
  }
  // A scenario variable takes an integer here, so text such as "sword" is stored as 0; the message
  // quotes the element so that the log still shows what was in the list.
  const std::int32_t value = numeric ? ClampToInt32(number) : 0;
  // The context may come without a setter; the command then stores nothing and still succeeds.
  if (context.SetVariable) context.SetVariable(target, value);
  *message = where + " → " + target + " = " + std::to_string(value) + " (" + quoted + ")" + note;
  return true;
}

// g2d_list_size list target
bool ListSizeCommand(const BoardCommandArgs& args, const Game2DCommandContext& context, std::string* message) {
  if (args.size() < 2) return BoardCommandFail(message, "g2d_list_size: 並び 変数 の形で書きます");
  const std::string& name = args[0];
  const std::string& target = args[1];
  const Game2DList* list = Game2DBoardStore::Instance().FindList(name);
  // A missing list is a failure, whereas a list that exists but is empty succeeds with 0. No note
  // is added because this command reads no numeric argument.
  if (list == nullptr) return ReportBoardFailure(target, context, "g2d_list_size: 並びがありません: " + name, message);
  const auto count = static_cast<std::int32_t>(list->elements.size());
  StoreBoardResult(target, count, context);
  *message = "g2d_list_size " + name + " → " + target + " = " + std::to_string(count);
  return true;
}

}  // namespace

// `args` holds what follows the command word, so args[0] is already the board or list name.
bool RunBoardScenarioCommand(const std::string& name, const std::vector<std::string>& args,
                             const Game2DCommandContext& context, std::string* message) {
  if (name == "g2d_grid_get") return GridGetCommand(args, context, message);
  if (name == "g2d_grid_set") return GridSetCommand(args, context, message);
  if (name == "g2d_list_get") return ListGetCommand(args, context, message);
  if (name == "g2d_list_size") return ListSizeCommand(args, context, message);
  return BoardCommandFail(message, name + ": 知らない命令です");
}

}  // namespace torvex
