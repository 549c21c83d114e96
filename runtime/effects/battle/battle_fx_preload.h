// Preloading battle effect presets: the sounds they play are loaded and
// the shapes of their effect lines are built into the FX shape cache ahead
// of the first run, so that run does not stall a frame. Main thread only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "runtime/effects/battle_fx_host.h"

namespace torvex::battle {

/// Preloads the preset `name`, or every preset for "all", expanded with the
/// arguments. `message` receives "battle_fx_preload ok: ..." with the
/// figures, or the reason of a refusal (false): no host, inside a run, an
/// unknown name.
bool PreloadBattleFx(std::string_view name, const std::vector<std::string>& args, BattleFxHost* host,
                     std::string& message);

}  // namespace torvex::battle
