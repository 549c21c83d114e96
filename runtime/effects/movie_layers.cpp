#include "runtime/effects/movie_layers.h"

#include "platform/text.h"
#include "runtime/core/stand_in_log.h"

namespace torvex {
namespace {

struct PlainMovie {
  std::string name;
  bool loop = false;
};

PlainMovie& Plain() {
  static PlainMovie movie;
  return movie;
}

}  // namespace

MovieTarget ParseMovieTarget(const std::string& word) {
  const std::string w = AsciiToLower(word);
  if (w == "front") return {true, 0, 0};
  if (w == "behind") return {true, 1, 0};
  if (w == "bg") return {true, 2, 0};
  if (w.size() == 6 && w.rfind("mask:", 0) == 0 && w[5] >= '1' && w[5] <= '8') return {true, 3, w[5] - '0'};
  return {};
}

bool MovieLayers::Play(int /*kind*/, int /*mask*/, const std::string& /*file*/, bool /*loop*/, int /*volume*/,
                       double /*x*/, double /*y*/, double /*w*/, double /*h*/) {
  LogStandInOnce("MovieLayers::Play");
  return false;
}

void MovieLayers::Stop(int /*kind*/, int /*mask*/) { LogStandInOnce("MovieLayers::Stop"); }
void MovieLayers::StopAll() { LogStandInOnce("MovieLayers::StopAll"); }
void MovieLayers::RememberPlainMovie(const std::string& name, bool loop) { Plain() = {name, loop}; }
void MovieLayers::ForgetPlainMovie() { Plain() = {}; }
std::string MovieLayers::PlainMovieName() { return Plain().name; }

}  // namespace torvex
