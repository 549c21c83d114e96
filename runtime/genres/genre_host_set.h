// The RPG host and the tactics host of the process, side by side: the
// tactics mode reaches the RPG database and game through this set. The 2D
// game host is given both when it is made (runtime/script/game2d_system_hooks.cpp).
#pragma once

#include "runtime/genres/rpg/game2d_rpg_host.h"
#include "runtime/genres/tactics/game2d_tactics_host.h"

namespace torvex {

struct GenreHostSet {
  GenreHostSet() { tactics.AttachGenreSet(this); }
  GenreHostSet(const GenreHostSet&) = delete;
  GenreHostSet& operator=(const GenreHostSet&) = delete;

  game2d::Game2DRpgHost rpg;
  game2d::Game2DTacticsHost tactics;
};

}  // namespace torvex
