// The tactics mode as the Game2D script methods reach it: its begin, and its
// versions of the Game2D methods several modes share. A shared method it
// serves that is not built answers 0 (setSavePolicy 1) and logs once; the
// Tactics object reaches the tactics host. The RPG mode's functions are
// runtime/genres/rpg/rpg_script_handlers.h.
#pragma once

#include <string>
#include <vector>

#include "runtime/game2d/game2d_script_binding.h"

namespace torvex {

namespace TacticsScriptHandlers {

bool Begin(const std::string& fullName, const std::vector<Game2DScriptBinding::Value>& args,
           Game2DScriptBinding::Value& out);
/// Serves the map queries and setSavePolicy; false and out 0 otherwise.
bool Forward(const char* shortName, const std::string& fullName, const std::vector<Game2DScriptBinding::Value>& args,
             Game2DScriptBinding::Value& out);
/// The Tactics object's loadDatabase, loadBattle, setAutoBattle, turn,
/// phase (the side whose turn it is) and eval.
void AddRows(Game2DScriptBinding::Registry& registry);

}  // namespace TacticsScriptHandlers

}  // namespace torvex
