// What the compositor draws of the eight FX movie layers this frame: each
// slot's pass, blend, order, opacity, rectangle and current frame texture
// (borrowed from its movie pair; 0 while no frame came). Filled by the FX
// movie presenter on the frame tick, read by the movie-and-mask passes.
#pragma once

#include <array>
#include <cstdint>

namespace torvex {

inline constexpr int kFxMovieDrawCount = 8;

struct FxMovieDraw {
  bool shown = false;
  std::uint8_t layer = 2;  ///< the pass: 0 behind, 1 bg, 2 chara, 3 cg
  std::uint8_t blend = 0;  ///< 0 normal, 1 add, 2 screen, 3 multiply
  std::int32_t z = 0;
  std::uint32_t stackOrder = 0;
  float alpha = 1.0f;  ///< fade level x opacity
  float x = 0, y = 0, w = 0, h = 0;
  std::int32_t texture = 0;
  int width = 0, height = 0;
  bool operator==(const FxMovieDraw&) const = default;
};
std::array<FxMovieDraw, kFxMovieDrawCount>& GetFxMovieDrawCache();

struct FxMovieRect {
  float x = 0, y = 0, w = 0, h = 0;
};
/// The design rectangle of a slot's frame: its own when both sizes are
/// positive; one size given, the other follows the frame's aspect; neither,
/// the frame fitted into 1280x720, centred and moved by (x, y).
FxMovieRect PlaceFxMovieFrame(const FxMovieDraw& draw);

}  // namespace torvex
