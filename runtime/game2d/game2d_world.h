// What one step of the free world hands to the genres beside it: its pad and
// pointer snapshots, and the world events they raise, which the world then
// runs at their position.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace torvex {

/// The free world's pad: the x and y axes, then three further reals.
struct Game2DWorldPad {
  std::array<float, 5> values{};
};

/// The free world's pointer, fields in the order the world keeps them.
struct Game2DWorldPointer {
  float x = 0, y = 0;
  bool flag1 = false;
  std::int32_t value = 0;
  bool flag2 = false, flag3 = false;
};

/// An event whose actions the free world runs at (x, y); one that returns
/// ends the run with its word (the script's Game2D.pushEvent with endRun).
struct Game2DWorldEvent {
  std::string name;
  double x = 0, y = 0;
  bool returns = false;
};

}  // namespace torvex
