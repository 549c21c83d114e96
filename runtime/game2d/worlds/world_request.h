// One request that a world or an event action hands to the 2D game host,
// which carries it out with the engine's services (sound, effect sprites,
// shake, game-state values, spawn schedules).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace torvex {

enum WorldRequestKind2D : std::int32_t {
  kWorldRequestSound = 0,
  kWorldRequestEffect = 1,
  kWorldRequestShake = 2,
  kWorldRequestSetState = 3,
  kWorldRequestSchedule = 4,
  kWorldRequestAddState = 5,
};

struct WorldRequest2D {
  std::int32_t type = kWorldRequestSound;  ///< a WorldRequestKind2D; other values are ignored
  std::string name;   ///< sound, animation, state variable or schedule table
  float x = 0, y = 0;  ///< world position (sounds and effect sprites)
  float value = 0;     ///< shake length in ms, or the state value
  float value2 = 0;    ///< shake strength
};

/// The volume factor of a sound at (x, y) heard from the listener: 1 up to
/// `near`, 0 from `far` on, linear between; 1 when far <= near or the
/// distance is not finite.
float DistanceFade(float near, float far, float x, float y, float listener_x, float listener_y);

}  // namespace torvex
