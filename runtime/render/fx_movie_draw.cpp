#include "runtime/render/fx_movie_draw.h"

#include <algorithm>

namespace torvex {

std::array<FxMovieDraw, kFxMovieDrawCount>& GetFxMovieDrawCache() {
  static std::array<FxMovieDraw, kFxMovieDrawCount> cache{};
  return cache;
}

FxMovieRect PlaceFxMovieFrame(const FxMovieDraw& d) {
  const float fw = static_cast<float>(std::max(d.width, 1)), fh = static_cast<float>(std::max(d.height, 1));
  if (d.w > 0 && d.h > 0) return FxMovieRect{d.x, d.y, d.w, d.h};
  if (d.w > 0) return FxMovieRect{d.x, d.y, d.w, d.w * fh / fw};
  if (d.h > 0) return FxMovieRect{d.x, d.y, d.h * fw / fh, d.h};
  const float scale = std::min(720.0f / fh, 1280.0f / fw);
  const float w = fw * scale, h = fh * scale;
  return FxMovieRect{(1280.0f - w) / 2.0f + d.x, (720.0f - h) / 2.0f + d.y, w, h};
}

}  // namespace torvex
