// A tactics host for the 2D host's tests: its lifecycle does nothing and it
// has no board; tests override what they record.
#pragma once

#include <cstdint>

#include "runtime/game2d/host/game2d_host.h"

namespace torvex::testing {

class QuietTacticsHost : public IGame2DTacticsModeHost {
 public:
  void Reset() override {}
  void Begin(std::int32_t, std::int32_t) override {}
  void ReleaseDrawing() override {}
  void SetServices(IGame2DRpgServices*) override {}
  TacticsDebugBoard DescribeBoard() const override { return {}; }
};

}  // namespace torvex::testing
