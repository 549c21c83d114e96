// The free mode's HUD values; the rest of the mode's host side is members
// of its object store (free_object_store.h).
#pragma once

#include <cstdint>
#include <string>

#include "runtime/game2d/common/hud_drawing.h"

namespace torvex {

/// "score" the free mode's score, "time" and "elapsed" its whole seconds;
/// any other key the game variable's integer. No key has a maximum.
class FreeHudSource2D final : public IHudValueSource2D {
 public:
  FreeHudSource2D(std::int32_t score, double elapsed, HudStateReader2D state)
      : m_score(score), m_elapsed(elapsed), m_state(std::move(state)) {}
  std::int64_t Value(const std::string& key) override;
  bool MaxValue(const std::string& /*key*/, std::int64_t& /*max*/) override { return false; }

 private:
  std::int32_t m_score;
  double m_elapsed;
  HudStateReader2D m_state;
};

}  // namespace torvex
