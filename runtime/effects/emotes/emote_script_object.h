// The Emote script object: show, clear and define emotes from system
// scripts. Most methods build argument texts and run the emote scenario
// commands, so a script and a scenario get the same behaviour and messages.
// Object and method names match exactly. Main thread only.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/bind/builtin_value.h"

namespace torvex::emote {

/// The items of the arguments from `first` up to the 24th, each argument's
/// text split at blanks (quotes group), in order.
std::vector<std::string> FlattenScriptArgs(const BuiltinArgs& args, std::size_t first);
/// False when the object is not "Emote" or the method is unknown; the
/// result starts as the number 1.
bool EmoteScriptObject(std::string_view object, std::string_view method, const BuiltinArgs& args,
                       BuiltinValue* result);

}  // namespace torvex::emote
