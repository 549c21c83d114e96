/*
 * Play and Stop edit one shared request and call onChange only when it really differs, so a
 * repeated identical call does not notify the movie layer again.
 */
#include "runtime/text/bg_movie.h"

#include <algorithm>

namespace torvex {

BgMovie& GetBgMovie() {
  static BgMovie* s_movie = new BgMovie();  // never destroyed
  return *s_movie;
}

void BgMovie::Play(const std::string& name, int layer, bool loop) {
  if (name.empty()) {
    Stop();
    return;
  }
  BgMovie& m = GetBgMovie();
  layer = std::clamp(layer, 0, 19);
  // Compared after the clamp, so asking for layer 25 again while 19 is stored counts as unchanged.
  if (m.movieName == name && m.layer == layer && m.loop == loop) return;
  m.movieName = name;
  m.layer = layer;
  m.loop = loop;
  if (m.onChange) m.onChange();
}

void BgMovie::Stop() {
  BgMovie& m = GetBgMovie();
  if (m.movieName.empty()) return;
  m.movieName.clear();
  if (m.onChange) m.onChange();
}

}  // namespace torvex
