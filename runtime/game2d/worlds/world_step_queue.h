// The count of fixed steps the platform mode's world has taken since the
// 2D host last cleared it.
#pragma once

#include <cstdint>

namespace torvex {

struct WorldStepQueue2D {
  std::int32_t steps = 0;  ///< fixed steps taken since the last Clear

  void Clear() { *this = WorldStepQueue2D{}; }
  /// One fixed step.
  void Step() { ++steps; }
};

}  // namespace torvex
