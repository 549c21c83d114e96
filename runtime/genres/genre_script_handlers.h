// The RPG and tactics modes as the Game2D script methods reach them: their
// begin, and their versions of the Game2D methods several modes share.
// A shared method they serve that is not built answers 0 (setSavePolicy 1)
// and logs once; the Tactics object reaches the tactics host.
#pragma once

#include <string>
#include <vector>

#include "runtime/game2d/game2d_script_binding.h"

namespace torvex {

namespace RpgScriptHandlers {

/// Begins the RPG mode at argument 0 x 1 (1280 x 720) and rate argument 2
/// (60); out 1, or 0 with a log line when the host refused.
bool Begin(const std::string& fullName, const std::vector<Game2DScriptBinding::Value>& args,
           Game2DScriptBinding::Value& out);
/// False and out 0 for a name the RPG mode does not serve.
bool Forward(const char* shortName, const std::string& fullName, const std::vector<Game2DScriptBinding::Value>& args,
             Game2DScriptBinding::Value& out);
/// The nine Game2D field methods of the RPG family.
void AddRows(Game2DScriptBinding::Registry& registry);

}  // namespace RpgScriptHandlers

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
