// A free game's touchable box of one colour, anchored at its middle and
// drawn twice as large, with taps on anything ending the run: what the
// tests of the free mode's outlines, pointer and taps look at.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "runtime/game2d/free_object_store.h"
#include "runtime/game2d/host/game2d_host.h"

namespace torvex::testing {

// The box `name` of side `side` (drawn 2 x side) centred on (x, y) in the
// host's free game, colour 0x2040A0; "tap" and "tap:*" return.
inline void AddDoubledBox(Game2DHost& host, const std::string& name, float x, float y, float side) {
  Game2DObjectStore& store = host.Objects();
  std::string error;
  ASSERT_TRUE(store.AddRect(name, x, y, side, side, 0x2040A0, 1, 0, &error)) << error;
  // pivotx, pivoty, scale and hit.
  for (const auto& [code, value] : {std::pair{18, 0.5f}, {19, 0.5f}, {2, 2.0f}, {15, 1.0f}}) {
    ASSERT_TRUE(store.SetValue(name, code, value));
  }
  host.RegisterEventActions("tap:*", "return");
  host.RegisterEventActions("tap", "return");
}

}  // namespace torvex::testing
