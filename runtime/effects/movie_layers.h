// The four movie layers of the screen effects (in front, behind the
// characters, on the background, inside a mask) and the remembered plain
// movie. Movies do not play yet: starting logs its first call and fails.
#pragma once

#include <string>

namespace torvex {

/// Kind 0 the plain movie ("front"), 1 "behind", 2 "bg", 3 "mask:1".."mask:8".
struct MovieTarget {
  bool valid = false;
  int kind = 0;
  int mask = 0;
};
/// Lower-cases the word; anything else is not valid.
MovieTarget ParseMovieTarget(const std::string& word);

namespace MovieLayers {
/// Volume clamped to 0..100.
bool Play(int kind, int mask, const std::string& file, bool loop, int volume, double x, double y, double w,
          double h);
void Stop(int kind, int mask);
void StopAll();
void RememberPlainMovie(const std::string& name, bool loop);
void ForgetPlainMovie();
std::string PlainMovieName();
}  // namespace MovieLayers

}  // namespace torvex
