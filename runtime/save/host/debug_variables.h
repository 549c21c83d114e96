// The variable bridge of the debug-tools library: the library lists, shows
// and edits the scenario variables, the system-script variables and the
// persistent flags, and sets or adds to 2D game-state values, through these
// plain callbacks. Main thread only (the library calls from its windows).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "runtime/plugins/debug_tools_bridge.h"

namespace torvex {

/// The record exchanged with the library (its layout is fixed).
using DebugVariable = DebugToolsVariable;

/// Fills at most `capacity` entries; the count (0 for a null array or a
/// capacity below 1).
std::int32_t ListDebugVariables(DebugVariable* out, std::int32_t capacity);
/// Writes one variable or flag back; nothing for a null record or name.
void SetDebugVariable(const DebugVariable* variable);
/// "gs_set" name value with a value text, else "gs_add" name amount.
void RunGameStateDebugCommand(const char* name, const char* value, std::int32_t amount);

/// The callbacks as the library calls them: the set callbacks carry one
/// more argument that is not used, the game-state amount is 64-bit (kept to
/// 32 bits), and the set-by-name callback routes a name to a scenario
/// variable of that name, else to a script variable or flag. The game-state
/// list holds the 2D game variables in name order (kind 0 integer, 1 number,
/// 2 text, with the value as text).
void SetDebugVariableFromTools(const DebugVariable* variable, void* unused);
void SetGameStateFromTools(const char* key, const char* value, std::int64_t amount, void* unused);
void SetDebugValueByName(const char* name, std::int32_t value);
std::int32_t ListGameStateForTools(DebugToolsGameStateItem* items, std::int32_t capacity);
/// All of them, for SetDebugToolsCallbacks.
DebugToolsCallbacks MakeDebugToolsCallbacks();

/// Where the game-state commands go; null: the 2D command dispatcher.
using GameStateCommandRunner = std::function<void(const std::string& command, const std::vector<std::string>& args)>;
void SetGameStateCommandRunner(GameStateCommandRunner runner);

}  // namespace torvex
