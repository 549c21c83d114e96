// The BattleFx script object: presets played and preloaded through the
// host the running scenario registered, the single effects (shake,
// shatter, damage number, hit-stop) and the player's flash and shake
// strengths. Names match exactly. Main thread only.
#pragma once

#include <string_view>

#include "runtime/bind/builtin_value.h"

namespace torvex::battle {

/// False when the object is not "BattleFx" or the method is unknown; the
/// result starts as the number 1.
bool BattleFxScriptCall(std::string_view object, std::string_view method, const BuiltinArgs& args,
                        BuiltinValue* result);

}  // namespace torvex::battle
