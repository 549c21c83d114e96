// The 2D game host as the scenario engine asks about it. Not built yet: no
// 2D game runs.
#pragma once

namespace torvex {

struct Game2DHost final {
  /// True while a 2D game mode runs.
  static bool IsActive();
};

}  // namespace torvex
