// The worlds of the shoot-'em-up and the platform mode as the 2D game host
// drives them between games. Neither world has actors yet: each keeps the
// area or size its game opened with, the event actions scripts bound to it,
// and counts what the host did to it.
#pragma once

#include <cstdint>

#include "runtime/game2d/worlds/event_actions.h"

namespace torvex {

struct ActionWorld2D {
  float areaX = 0, areaY = 0, areaWidth = 0, areaHeight = 0;
  std::int32_t resets = 0;
  EventActionMap eventActions;

  /// Empties the world (the area is kept until set again).
  void Reset() {
    ++resets;
    eventActions.clear();
  }
  void SetArea(float x, float y, float width, float height) {
    areaX = x;
    areaY = y;
    areaWidth = width;
    areaHeight = height;
  }
};

struct PlatformModeHost {
  std::int32_t width = 0, height = 0;
  std::int32_t resets = 0, begins = 0;
  bool begun = false;
  EventActionMap eventActions;  ///< the platform world's

  void Reset() {
    ++resets;
    begun = false;
    eventActions.clear();
    width = height = 0;
  }
  /// Opens the platform world at the game's size.
  void Begin(std::int32_t game_width, std::int32_t game_height) {
    ++begins;
    begun = true;
    width = game_width;
    height = game_height;
  }
};

}  // namespace torvex
