// The script objects Cards, Defense, Dungeon, Explore, Idle, Physics2D,
// Puzzle and Rhythm: every name of their fixed method lists is registered in
// the 2D script registry with one handler per object that binds the genre
// plug-in on demand and forwards the call to the genre's call entry by
// name. Without the plug-in every method answers 0 and each object says so
// once in the Game2D log. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "runtime/game2d/game2d_script_binding.h"
#include "runtime/plugins/genre_method_names.h"

namespace torvex {

/// Inserts "Object." + name for every name of each genre's list, the
/// objects in the registry's order: Puzzle, Cards, Defense, Dungeon, Rhythm,
/// Explore, Idle, Physics2D.
void AddGenreNamespaceRows(Game2DScriptBinding::Registry& registry);
/// The handler of one genre object: false when the plug-in refused the call.
bool CallGenreMethod(Genre genre, const std::string& full_name, const std::vector<Game2DScriptBinding::Value>& args,
                     Game2DScriptBinding::Value& out);

/// Tests: every object may log its missing-plug-in line again.
void ResetGenreScriptNoticesForTest();

}  // namespace torvex
