// The Tactics script object: system scripts load the tactics database and
// a battle, read and change units, move the cursor, ask for paths, tune
// the battle screen and evaluate game expressions. Also the tactics mode's
// start from Game2D.begin and its answers to the Game2D map questions.
// Every handler answers true: a refusal puts false, 0 or the empty text
// into the result and logs one line that begins with the full method name.
// Main thread only; the once-only report set is the one lock.
#pragma once

#include <string>
#include <vector>

#include "runtime/game2d/game2d_script_binding.h"

namespace torvex::tac {

/// The 22 methods, each under "Tactics." + its name, in table order.
void RegisterTacticsMethods(Game2DScriptBinding::Registry& registry);
/// Game2D.begin with "tactics": size (1280 x 720) and rate (60) from
/// arguments 0..2; 1, or 0 with a log line when the 2D host refused.
bool StartTacticsMode(const std::string& fullName, const std::vector<Game2DScriptBinding::Value>& args,
                      Game2DScriptBinding::Value& out);
/// mapWidth, mapHeight, tileWidth, tileHeight, mapName and setSavePolicy
/// while the tactics mode runs; false with out 0 for any other name.
bool TacticsMapAnswer(const char* shortName, const std::string& fullName,
                      const std::vector<Game2DScriptBinding::Value>& args, Game2DScriptBinding::Value& out);
/// Logs fullName + ": " + message the first time the pair is seen, while
/// the process has seen at most 512 pairs.
void TacticsReportOnce(const std::string& fullName, const std::string& message);

}  // namespace torvex::tac
