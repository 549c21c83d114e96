// The dispatcher of the 2D scenario commands and its nine commands, one
// small function each; the rpg_, tac_ and board/list families answer in
// runtime/game2d/scenario/.
#include "runtime/game2d/host/game2d_commands.h"

#include <cmath>
#include <limits>
#include <string_view>

#include "platform/text.h"
#include "runtime/game2d/game2d_log.h"
#include "runtime/game2d/host/game2d_host.h"
#include "runtime/game2d/scenario/scenario_command_tables.h"
#include "runtime/game2d/state/game_state.h"
#include "runtime/game2d/tables/data_table.h"
#include "runtime/game2d/tables/table_numbers.h"

namespace torvex {
namespace {

using CommandArgs = std::vector<std::string>;

// An argument the script left out reads as an empty string, so commands test for empty instead of
// counting arguments. The reference points into `args` or at the static empty string, so it stays
// valid as long as `args` does.
const std::string& ArgAt(const CommandArgs& args, std::size_t i) {
  static const std::string kNone;
  return i < args.size() ? args[i] : kNone;
}

// A whole delta kept in the int64 range (an infinity included).
std::int64_t SaturatedWhole(double value) {
  // The literal rounds to 2^63 as a double, the first value too large for the type, so whatever
  // passes both tests can be cast without overflow. NaN would pass them as well; AddCommand calls
  // this only when `floor(delta) == delta`, which NaN fails.
  if (value >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
  if (value <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(value);
}

bool Fail(std::string* message, std::string text) {
  *message = std::move(text);
  return false;
}

bool Done(std::string* message, std::string text) {
  *message = std::move(text);
  return true;
}

// The variable is an optional argument of the commands that use this, so an empty name means the
// story does not want the code.
void StoreOutcome(const Game2DCommandContext& context, const std::string& variable, std::int32_t code) {
  if (!variable.empty() && context.SetVariable) context.SetVariable(variable, code);
}

// g2d_run script [variable]
bool RunStageCommand(const CommandArgs& args, const Game2DCommandContext& context, std::string* message) {
  const std::string& script = ArgAt(args, 0);
  if (script.empty()) return Fail(message, "g2d_run: スクリプトの名前が要ります");
  // A bare name is looked up under system/: "stage1" becomes "system/stage1", while "extra/stage1"
  // is used as written.
  const std::string path = script.find_first_of("/\\") != std::string::npos ? script : "system/" + script;
  Game2DHost& host = Game2DHost::Instance();
  // The old result is cleared before the script runs, so the code stored below and a later
  // g2d_event_is cannot pick up the outcome of an earlier game.
  host.SetResult("");
  // A resume still waiting from a save must go before the new game starts, or the next g2d_resume
  // would rebuild the saved game.
  host.DiscardPendingResume();
  // The host keeps the name as the story wrote it, without the added system/ folder.
  host.SetStageScript(script);
  // A missing RunScript counts as a script that could not run. The outcome is still stored and the
  // message still logged, and only the return value and the wording differ.
  const bool ran = context.RunScript ? context.RunScript(path) : false;
  StoreOutcome(context, ArgAt(args, 1), host.ResultCode());
  *message = "g2d_run " + path + (ran ? " → " : " (スクリプトを実行できません) → ") +
             DescribeRunResult(host.ResultWord(), host.ResultCode());
  Game2DLog(*message);
  return ran;
}

// g2d_resume [variable] [time-out]
bool ResumeCommand(const CommandArgs& args, const Game2DCommandContext& context, std::string* message) {
  Game2DHost& host = Game2DHost::Instance();
  const std::string& variable = ArgAt(args, 0);
  // A game saved during a conversation is built again first.
  if (host.HasPendingResume()) host.RebuildFromSave(context.RunScript);
  // This is tested after the rebuild, so a rebuild that leaves no active game ends here too.
  if (!host.IsActive()) {
    // The word is set even though nothing ran, so that a following g2d_event_is sees "cancel" and
    // not the word of an earlier run. The variable gets a plain 0.
    host.SetResult("cancel");
    StoreOutcome(context, variable, 0);
    return Fail(message, "g2d_resume: 遊んでいるゲームがありません（g2d_run の後・g2d_end の前で使う）");
  }
  double timeout = 0;
  // A missing or unreadable time-out becomes 0, whatever the parser left in `timeout`.
  if (!ParseStrtodNumber(ArgAt(args, 1), &timeout)) timeout = 0;
  host.Run(ClampToInt32(timeout));
  StoreOutcome(context, variable, host.ResultCode());
  // Once a game was there to run, the command succeeds however the run ended; the story learns the
  // ending from the variable or the result word.
  return Done(message, "g2d_resume → " + DescribeRunResult(host.ResultWord(), host.ResultCode()));
}

bool EndCommand(const CommandArgs& /*args*/, const Game2DCommandContext& /*context*/, std::string* message) {
  Game2DHost::Instance().End();
  return Done(message, "g2d_end");
}

// A jump of a branching command; false with the jump's error behind `name`.
bool JumpOrFail(const Game2DCommandContext& context, const std::string& target, const std::string& name,
                std::string* error) {
  std::string jump_error;
  // A missing JumpTo counts as a failed jump, so the branching command answers false.
  if (context.JumpTo && context.JumpTo(target, &jump_error)) return true;
  *error = name + ": " + jump_error;
  return false;
}

// g2d_event_is pattern target
bool EventIsCommand(const CommandArgs& args, const Game2DCommandContext& context, std::string* message) {
  const std::string& pattern = ArgAt(args, 0);
  // A target in another file arrives as two arguments, so the rest is joined again: "ch2" and
  // "*win" become "ch2 *win".
  const std::string target = JoinArguments(args, 1);
  if (pattern.empty() || target.empty()) return Fail(message, "g2d_event_is: \"出来事\" *ラベル の形で書きます");
  const std::string& word = Game2DHost::Instance().ResultWord();
  // A pattern that does not match is a normal outcome: the command succeeds without jumping. Only
  // a malformed call or a failed jump answers false.
  if (!MatchEventPattern(pattern, word)) {
    return Done(message, "g2d_event_is " + pattern + ": いまは " + (word.empty() ? "(なし)" : word) + "（飛ばない）");
  }
  if (!JumpOrFail(context, target, "g2d_event_is", message)) return false;
  return Done(message, "g2d_event_is " + pattern + " → " + target);
}

// gs_set name [value]
bool SetCommand(const CommandArgs& args, const Game2DCommandContext& /*context*/, std::string* message) {
  const std::string& name = ArgAt(args, 0);
  if (name.empty()) return Fail(message, "gs_set: 名前が要ります");
  const std::string& value = ArgAt(args, 1);
  GameState& state = GameState::Instance();
  double number = 0;
  // The text decides the stored kind: "12" becomes an integer, "1.5" a floating number and "abc" a
  // string. A missing value stores the empty string.
  if (value.empty() || !ParseStrtodNumber(value, &number)) {
    state.SetString(name, value);
  } else if (std::floor(number) == number && std::fabs(number) < 9e15) {
    // Below 9e15 a double holds each whole number exactly, so the cast loses nothing. Larger
    // values such as "1e16", and infinities, stay floating.
    state.SetInteger(name, static_cast<std::int64_t>(number));
  } else {
    state.SetNumber(name, number);
  }
  return Done(message, "gs_set " + name + " = " + value);
}

// gs_add name [delta]
bool AddCommand(const CommandArgs& args, const Game2DCommandContext& /*context*/, std::string* message) {
  const std::string& name = ArgAt(args, 0);
  if (name.empty()) return Fail(message, "gs_add: 名前が要ります");
  double delta = 1;
  // Unreadable text stops the command before the state is touched; with no delta at all, 1 is
  // added.
  if (args.size() > 1 && !ParseStrtodNumber(args[1], &delta)) return Fail(message, "gs_add: 数ではありません: " + args[1]);
  GameState& state = GameState::Instance();
  GameStateValue current;
  const bool present = state.Get(name, &current);
  std::string shown;
  // A variable that is already floating stays floating even for a whole delta: 1.5 plus 1 is
  // stored as the number 2.5.
  if (present && current.kind == kGameStateNumber) {
    state.SetNumber(name, current.number + delta);
    shown = FormatFixed(current.number + delta, 6);
  } else if (std::floor(delta) == delta) {
    // A whole delta on any other variable, absent ones included, goes through AddInteger, which
    // keeps the sum out of floating point here.
    shown = std::to_string(state.AddInteger(name, SaturatedWhole(delta)));
  } else {
    // A fractional delta turns the variable into a floating number: an integer 3 plus 0.5 becomes
    // 3.5. An absent variable counts as 0.
    const double sum = (present ? current.ToNumber() : 0) + delta;
    state.SetNumber(name, sum);
    shown = FormatFixed(sum, 6);
  }
  return Done(message, "gs_add " + name + " → " + shown);
}

// gs_get name variable: the stored variables only, never the resolver.
bool GetCommand(const CommandArgs& args, const Game2DCommandContext& context, std::string* message) {
  const std::string& name = ArgAt(args, 0);
  const std::string& variable = ArgAt(args, 1);
  if (name.empty() || variable.empty()) return Fail(message, "gs_get: 名前と変数が要ります");
  std::int32_t value = 0;
  GameStateValue stored;
  // An absent name is no error: the scenario variable receives 0 and the command succeeds.
  if (GameState::Instance().Get(name, &stored)) {
    double number = 0;
    if (stored.kind == kGameStateNumber) {
      value = ClampToInt32(stored.number);
    } else if (stored.kind == kGameStateString) {
      // Stored text is read as a number where possible, so "12" gives 12 and "abc" gives 0.
      value = ParseStrtodNumber(stored.text, &number) ? ClampToInt32(number) : 0;
    } else {
      // Rounding of large integers in the double does no harm, since they lie far outside int32
      // and are clamped anyway: 5000000000 gives 2147483647.
      value = ClampToInt32(static_cast<double>(stored.integer));
    }
  }
  if (context.SetVariable) context.SetVariable(variable, value);
  return Done(message, "gs_get " + name + " → " + variable + " = " + std::to_string(value));
}

// gs_if expression target
bool IfCommand(const CommandArgs& args, const Game2DCommandContext& context, std::string* message) {
  const std::string& expression = ArgAt(args, 0);
  const std::string target = JoinArguments(args, 1);
  if (expression.empty() || target.empty()) return Fail(message, "gs_if: \"式\" *ラベル の形で書きます");
  std::int32_t truth = 0;
  std::string error;
  // An expression that cannot be evaluated fails the command, unlike one that is false, which
  // succeeds without a jump.
  if (!GameState::Instance().Evaluate(expression, &truth, &error)) {
    return Fail(message, "gs_if: 式を読めません: " + expression + " " + error);
  }
  if (truth == 0) return Done(message, "gs_if " + expression + ": 偽（飛ばない）");
  if (!JumpOrFail(context, target, "gs_if", message)) return false;
  return Done(message, "gs_if " + expression + ": 真 → " + target);
}

// A row or column argument: an index when it reads as a number, else the
// key or name `find` looks up.
template <typename Find>
int TablePlace(const std::string& text, Find find) {
  // Numeric text is taken as an index before any lookup, so a row whose key is "100" cannot be
  // reached by that key here: "100" means index 100.
  double number = 0;
  return ParseStrtodNumber(text, &number) ? ClampToInt32(number) : find(text);
}

// table_get table row column destination ("gs:name" for a game variable)
bool TableGetCommand(const CommandArgs& args, const Game2DCommandContext& context, std::string* message) {
  if (args.size() < 4) return Fail(message, "table_get: 表 行 列 変数 の形で書きます");
  const std::string& name = args[0];
  std::string error;
  const DataTable* table = Game2DHost::Instance().Tables().Load(name, &error);
  if (table == nullptr) return Fail(message, "table_get: 表を読めません: " + name + " " + error);
  const int row = TablePlace(args[1], [table](const std::string& key) { return table->RowIndex(key); });
  const int column = TablePlace(args[2], [table](const std::string& key) { return table->ColumnIndex(key); });
  const std::string& destination = args[3];
  // At least one character must follow the prefix; "gs:" alone is treated as a scenario variable
  // of that name.
  const bool to_game = destination.size() >= 4 && destination.starts_with("gs:");
  const std::string where = "table_get " + name + " " + args[1] + " " + args[2];
  // Indexes given as numbers are unchecked until here, so "-1" or a row past the end is refused
  // before any cell is read.
  if (row < 0 || row >= table->RowCount() || column < 0 || column >= table->ColumnCount()) {
    // A scenario variable is reset to 0 so it does not keep an older cell's value; a game variable
    // is left as it was.
    if (!to_game && context.SetVariable) context.SetVariable(destination, 0);
    return Fail(message, "table_get: セルがありません: " + name + " " + args[1] + " " + args[2]);
  }
  if (to_game) {
    const std::string variable = destination.substr(3);
    GameState& state = GameState::Instance();
    std::string shown;
    // The column's declared kind picks the kind of the game variable. Booleans become the integers
    // 1 and 0, and any kind not listed is stored as text.
    switch (table->Column(column)->kind) {
      case DataTableColumnKind::Integer: {
        const std::int32_t value = table->GetInt(row, column, 0);
        state.SetInteger(variable, value);
        shown = std::to_string(value);
        break;
      }
      case DataTableColumnKind::Number: {
        const double value = table->GetNumber(row, column, 0);
        state.SetNumber(variable, value);
        shown = FormatNumber(value);
        break;
      }
      case DataTableColumnKind::Bool: {
        const bool value = table->GetBool(row, column, false);
        state.SetInteger(variable, value ? 1 : 0);
        shown = value ? "1" : "0";
        break;
      }
      default: {
        const std::string value = table->GetText(row, column);
        state.SetString(variable, value);
        shown = "\"" + value + "\"";
        break;
      }
    }
    return Done(message, where + " → GameState " + variable + " = " + shown);
  }
  // Scenario variables hold integers only, so the cell is read as one whatever the column's kind,
  // with 0 as the fallback.
  const std::int32_t value = table->GetInt(row, column, 0);
  if (context.SetVariable) context.SetVariable(destination, value);
  return Done(message, where + " → " + destination + " = " + std::to_string(value));
}

using CommandFn = bool (*)(const CommandArgs& args, const Game2DCommandContext& context, std::string* message);

struct Game2DCommandRow {
  std::string_view name;
  CommandFn fn;
};

// Both IsGame2DCommand and RunGame2DCommand walk this table, so a new row is recognised and
// runnable at once. It is searched before the families, so a name repeated there would be answered
// here.
constexpr Game2DCommandRow kGame2DCommandRows[] = {
    {"g2d_run", &RunStageCommand}, {"g2d_resume", &ResumeCommand}, {"g2d_end", &EndCommand},
    {"g2d_event_is", &EventIsCommand}, {"gs_set", &SetCommand}, {"gs_add", &AddCommand},
    {"gs_get", &GetCommand}, {"gs_if", &IfCommand}, {"table_get", &TableGetCommand},
};

}  // namespace

std::int32_t ClampToInt32(double value) {
  // Infinities give 0 here, unlike SaturatedWhole, which takes them to the limits.
  if (!std::isfinite(value)) return 0;
  // Clamping comes before the cast because converting a double outside the int32 range is
  // undefined.
  if (value >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  if (value <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(value);
}

// When `first` is past the end the result is empty, which the branching commands take as a missing
// target.
std::string JoinArguments(const std::vector<std::string>& args, std::size_t first) {
  std::string joined;
  for (std::size_t i = first; i < args.size(); ++i) {
    if (i > first) joined += ' ';
    joined += args[i];
  }
  return joined;
}

bool MatchEventPattern(const std::string& pattern, const std::string& word) {
  // "clear*" matches "clear" and "clear:2", and "*" alone matches even an empty word. A star
  // anywhere else is an ordinary character.
  if (!pattern.empty() && pattern.back() == '*') {
    return std::string_view(word).starts_with(std::string_view(pattern).substr(0, pattern.size() - 1));
  }
  return pattern == word;
}

std::string DescribeRunResult(const std::string& word, std::int32_t code) {
  return (word.empty() ? std::string("(なし)") : word) + " (" + std::to_string(code) + ")";
}

bool IsGame2DCommand(const std::string& name) {
  for (const Game2DCommandRow& row : kGame2DCommandRows) {
    if (row.name == name) return true;
  }
  return IsRpgScenarioCommand(name) || IsTacticsScenarioCommand(name) || IsBoardScenarioCommand(name);
}

bool RunGame2DCommand(const std::string& name, const std::vector<std::string>& args,
                      const Game2DCommandContext& context, std::string* message) {
  // The order of the lookups matches IsGame2DCommand, so each name it accepts finds a handler
  // here.
  for (const Game2DCommandRow& row : kGame2DCommandRows) {
    if (row.name == name) return row.fn(args, context, message);
  }
  if (IsRpgScenarioCommand(name)) return RunRpgScenarioCommand(name, args, context, message);
  if (IsTacticsScenarioCommand(name)) return RunTacticsScenarioCommand(name, args, context, message);
  if (IsBoardScenarioCommand(name)) return RunBoardScenarioCommand(name, args, context, message);
  return Fail(message, name + ": 知らない命令です");
}

}  // namespace torvex
