// What a world of the shoot-'em-up or platform mode hands back to the 2D
// host after its fixed steps: the requests it queued (sounds, effects,
// shakes, state changes) and its events, each with whether it returns to
// the script. The host drains both after a batch of steps; events behind a
// returning one wait for later frames. It also keeps what the last step
// was given.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "runtime/game2d/game2d_input_frame.h"
#include "runtime/game2d/worlds/world_request.h"

namespace torvex {

struct WorldEvent2D {
  std::string word;
  bool returns = false;
  float x = 0, y = 0;
};

struct WorldStepQueue2D {
  std::deque<WorldRequest2D> requests;
  std::deque<WorldEvent2D> events;
  std::int32_t steps = 0;  ///< fixed steps taken since the last Clear
  Game2DInputFrame lastFrame;
  float lastDt = 0;

  void Clear() { *this = WorldStepQueue2D{}; }
  /// One fixed step with its input.
  void Step(const Game2DInputFrame& frame, float dt) {
    ++steps;
    lastFrame = frame;
    lastDt = dt;
  }
};

}  // namespace torvex
