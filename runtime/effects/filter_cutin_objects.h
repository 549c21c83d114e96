// The Filter and Cutin script objects: they turn their arguments into the
// words of the filter and cut-in commands and run them through the command
// family, so scripts and scenarios share every rule; a script call never
// waits and never sees the command's message.
#pragma once

#include <string_view>
#include <string>
#include <vector>

#include "runtime/bind/builtin_value.h"

namespace torvex {

/// True exactly for "Filter" and "Cutin".
bool IsFilterOrCutinObject(std::string_view object);

/// Runs the family command and sets `*result` to 1 on success, else 0.
void RunEffectCommandForScript(BuiltinValue* result, std::string_view name, const std::vector<std::string>& words);

namespace FilterCutinObjects {
/// Answers one call; false (unhandled) for another object or method.
bool Call(std::string_view object, std::string_view method, const BuiltinArgs& args, BuiltinValue* result);
}  // namespace FilterCutinObjects

}  // namespace torvex
