// The 2D scenario commands: a story starts, resumes and ends its 2D games,
// branches on how the last run ended, writes, reads and tests the game
// variables and copies table cells. Each command runs to its end on the
// main thread inside the scenario's command step and answers a success flag
// and a one-line message.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace torvex {

/// What the caller hands in; any callable may be empty, and a command
/// skips the step whose callable is missing.
struct Game2DCommandContext {
  /// Sets a scenario integer variable (created when absent).
  std::function<void(const std::string& name, std::int32_t value)> SetVariable;
  /// False when the scenario variable is absent.
  std::function<bool(const std::string& name, std::int32_t* value)> GetVariable;
  /// "*label" or "file *label"; false with an error text.
  std::function<bool(const std::string& target, std::string* error)> JumpTo;
  /// Runs a system-script file to its end; false when it cannot run.
  std::function<bool(const std::string& path)> RunScript;
};

/// The nine commands of the host, then the rpg, tactics and board/list
/// families' names.
bool IsGame2DCommand(const std::string& name);
/// Carries out a command; any other name answers false with
/// name + ": 知らない命令です".
bool RunGame2DCommand(const std::string& name, const std::vector<std::string>& args,
                      const Game2DCommandContext& context, std::string* message);

/// NaN and infinities 0, else truncated and kept in the int32 range.
std::int32_t ClampToInt32(double value);
/// The arguments from `first` on, joined by single blanks.
std::string JoinArguments(const std::vector<std::string>& args, std::size_t first);
/// A pattern ending in '*' matches every word beginning with the rest;
/// any other pattern must equal the word.
bool MatchEventPattern(const std::string& pattern, const std::string& word);
/// The word ("(なし)" when empty), a blank and its code in parentheses.
std::string DescribeRunResult(const std::string& word, std::int32_t code);

}  // namespace torvex
