// Held directions that repeat, for menus and board cursors: a press acts at
// once, a direction still held acts again after the first delay and then at
// every interval, the surplus of a long frame carried over. Bits 0..3 are
// up, down, left and right.
#pragma once

#include <array>
#include <cstdint>

namespace torvex {

class DirectionRepeat {
 public:
  /// Seconds from a direction's press to its first repeat, then between repeats.
  static constexpr float kFirstDelay = 0.35f, kInterval = 0.08f;

  /// The direction bits that act this frame; a direction not held starts
  /// its delay again on its next press.
  std::uint32_t Update(std::uint32_t held, std::uint32_t pressed, float dt) {
    // A repeat due on this very frame must not slip to the next one by the
    // rounding of the sum of frame times.
    constexpr float kSlack = 1e-5f;
    std::uint32_t acts = 0;
    for (std::size_t d = 0; d < m_timers.size(); ++d) {
      const std::uint32_t bit = 1u << d;
      float& timer = m_timers[d];
      if ((held & bit) == 0) {
        timer = 0.0f;
      } else if ((pressed & bit) != 0) {
        acts |= bit;
        timer = kFirstDelay;
      } else if ((timer -= dt) <= kSlack) {
        acts |= bit;
        timer += kInterval;
      }
    }
    return acts;
  }
  void Reset() { m_timers = {}; }

 private:
  std::array<float, 4> m_timers{};
};

}  // namespace torvex
