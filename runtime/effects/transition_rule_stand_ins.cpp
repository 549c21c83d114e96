// Stand-ins of the speed-line picture and the built-in rule pictures until
// the scene-transition players draw their own: plain gradients of the right
// size and direction.
#include <algorithm>
#include <cmath>

#include "runtime/effects/definition_tokens.h"
#include "runtime/effects/transition_pictures_service.h"

namespace torvex {

// Fills a grey gradient chosen by the rule's name. On false, out keeps its former content.
bool BuildBuiltinRuleImage(const std::string& rule, std::int32_t seed, BgraPicture& out) {
  (void)seed;
  if (rule.size() < 2 || rule[0] != '@' || !IsKnownBuiltinRule(rule)) return false;
  const std::string name = rule.substr(1);
  out.width = 1280;
  out.height = 720;
  out.pixels.assign(static_cast<std::size_t>(out.width) * out.height * 4, 0);
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      const double fx = (x + 0.5) / out.width, fy = (y + 0.5) / out.height;
      // The last branch is radial: 0.5625 is 720/1280, which keeps the rings round, and 0.5737 is
      // about the distance from centre to corner, so corners come out near 1.
      double v;
      if (name.rfind("wipe_right", 0) == 0 || name.rfind("speed_right", 0) == 0) v = 1 - fx;
      else if (name.rfind("wipe_left", 0) == 0 || name.rfind("speed_left", 0) == 0) v = fx;
      else if (name == "wipe_up") v = fy;
      else if (name == "wipe_down") v = 1 - fy;
      else v = std::hypot(fx - 0.5, (fy - 0.5) * 0.5625) / 0.5737;
      // A trailing "_r" swaps dark and light after the gradient is chosen.
      if (name.size() > 2 && name.compare(name.size() - 2, 2, "_r") == 0) v = 1 - v;
      // The cast truncates: 0.5 becomes 127.
      const auto g = static_cast<std::uint8_t>(std::clamp(v, 0.0, 1.0) * 255);
      std::uint8_t* p = &out.pixels[(static_cast<std::size_t>(y) * out.width + x) * 4];
      p[0] = p[1] = p[2] = g;
      p[3] = 255;
    }
  }
  return true;
}

// Draws full-width horizontal lines, one pixel high, on a transparent picture; seed and frame
// together fix their rows.
BgraPicture GenerateSpeedFrame(std::int32_t colour, std::int32_t seed, std::int32_t frame) {
  BgraPicture out;
  out.width = 1280;
  out.height = 720;
  out.pixels.assign(static_cast<std::size_t>(out.width) * out.height * 4, 0);
  // Unsigned products wrap, so negative arguments are fine.
  std::uint32_t k = static_cast<std::uint32_t>(seed) * 2654435761u + static_cast<std::uint32_t>(frame) * 40503u + 1u;
  for (int line = 0; line < 60; ++line) {
    k ^= k << 13;
    k ^= k >> 17;
    k ^= k << 5;
    // Rows can repeat; a repeated row is written with the same bytes, so its alpha stays 200 and
    // fewer than 60 lines show.
    const int y = static_cast<int>(k % 720u);
    for (int x = 0; x < out.width; ++x) {
      std::uint8_t* p = &out.pixels[(static_cast<std::size_t>(y) * out.width + x) * 4];
      p[0] = colour & 0xFF;
      p[1] = (colour >> 8) & 0xFF;
      p[2] = (colour >> 16) & 0xFF;
      p[3] = 200;
    }
  }
  return out;
}

}  // namespace torvex
