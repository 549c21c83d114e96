// The named values that gauges and the debug overlay read: "g2d:" keys for
// what the host and its worlds know, any other name a game variable.
#pragma once

#include <cstdint>
#include <string>

namespace torvex {

class GameState;

/// What the host knows at the moment of a read; the host fills it from its
/// worlds and clocks. Numbers of a world count only while a game of that
/// world's mode is begun.
struct Game2DUiFacts {
  bool begun = false;
  std::int32_t mode = 0;  ///< 0 shmup, 1 platform, 2 rpg, 3 tactics, 4 free
  double shmupScore = 0, shmupLives = 0, shmupBombs = 0, shmupGraze = 0, shmupElapsed = 0;
  double platformScore = 0, platformLives = 0, platformHp = 0, platformMaxHp = 0, platformElapsed = 0;
  double freeScore = 0, freeElapsed = 0;
  double timeScale = 1, sprites = 0, pointerHeld = 0, pointerX = 0, pointerY = 0;
  double bgmPosition = -1;
};

/// The value of `key`: a name beginning with "g2d:" (exactly so) is looked
/// up, after the prefix, without regard to ASCII case among the host's
/// keys; any other name is a game variable of `variables` (its map only),
/// read as a number (an unreadable text gives 0). False with 0 for an empty
/// key, an unknown key, an absent variable, a key the mode has no value for
/// and a value that is not finite.
bool ReadGame2DUiValue(const std::string& key, const GameState& variables, const Game2DUiFacts& facts,
                       float* value);

}  // namespace torvex
