// The fixed, ordered script-method lists of the eight 2D genres. The order
// is part of the interface with the genre plug-in, which reports the same
// lists.
#pragma once

#include <string>
#include <vector>

namespace torvex {

/// The genres in table order of the plug-in's root table.
enum class Genre { kIdle, kExplore, kRhythm, kDungeon, kDefense, kPuzzle, kCards, kPhysics2D };
inline constexpr int kGenreKinds = 8;

/// "Idle", "Explore", ... as the script objects are named.
const char* GenreObjectName(Genre genre);
/// The method names of the genre in their fixed order.
const std::vector<std::string>& GenreMethodNames(Genre genre);

}  // namespace torvex
