// The frame shared by the scenario command families: the context a handler
// gets, the result-line helpers, and each family's name -> handler table.
// A family lives in its own commands_<family>.cpp; the dispatcher lists the
// families once, in chain order (scenario_dispatch.cpp).
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "runtime/scenario/scenario_engine.h"

namespace torvex {

/// "[Line <line>] <text>".
std::string FormatCommandResult(std::size_t line, std::string_view text);
/// Any byte of 0x80 or above.
bool ContainsNonAscii(std::string_view text);
/// The filter chain of every displayed message text: game-state tags,
/// player names, rating alternatives, tips, reading aids.
std::string ApplyTextFilters(std::string_view text);
/// Exactly "default" in any letter case.
bool IsDefaultWord(std::string_view text);
/// Without leading and trailing spaces and tabs.
std::string TrimSpacesTabs(std::string_view text);

struct CommandContext {
  ScenarioScriptEngine& engine;
  const SimpleScript::Call& call;
  std::string name;  ///< the command name, lower-cased
  std::string& result;

  /// Stores the prefixed result text and answers `ok`.
  bool Reply(bool ok, std::string_view text) {
    result = FormatCommandResult(call.line, text);
    return ok;
  }
  std::size_t ArgCount() const { return call.args.size(); }
  /// The argument's text; empty when absent.
  const std::string& Arg(std::size_t i) const;
};

using ScenarioCommandHandler = bool (*)(CommandContext& ctx);

struct ScenarioCommandEntry {
  std::string_view name;  ///< lower case
  ScenarioCommandHandler handler;
};

// The families, each defined in its own file.
std::span<const ScenarioCommandEntry> FlowCommands();      // commands_flow.cpp
std::span<const ScenarioCommandEntry> VariableCommands();  // commands_vars.cpp
std::span<const ScenarioCommandEntry> MessageCommands();   // commands_message.cpp
std::span<const ScenarioCommandEntry> ChoiceCommands();    // commands_choice.cpp
std::span<const ScenarioCommandEntry> HandoverCommands();  // commands_handover.cpp
std::span<const ScenarioCommandEntry> PendingCommands();   // commands_pending.cpp

/// The `*name` label line (commands_flow.cpp).
bool LabelLineCommand(CommandContext& ctx);
/// An object-qualified call of the scenario (`Movie.play`, `Sound.stop`);
/// false when the object and method are not scenario calls.
bool FindObjectCommand(const SimpleScript::Call& call, ScenarioCommandHandler* handler);
/// A line of story text that the parser split at its spaces (commands_message.cpp).
bool ShowTextLine(CommandContext& ctx);

}  // namespace torvex
