// The Movie object: the window movie of the movie glue (play, pause, stop,
// volume, seek, rate, looping, cancel mode, preload) and its rectangle on the
// design surface. Playback belongs to runtime/media/movie; these rows only
// convert arguments and report.
#include <string>

#include "runtime/api/dispatch/api_objects.h"
#include "runtime/media/movie/movie_playback.h"

namespace torvex {
namespace {

bool MovieOkFailed(ApiCall& c, const char* method, bool ok) {
  const std::string text = std::string("Movie.") + method + (ok ? " ok" : " failed");
  return ok ? c.Ok(text) : c.Fail(text);
}

bool MoviePlay(ApiCall& c) {
  if (c.Count() < 1) return c.Fail("Movie.play requires at least 1 argument");
  return MovieOkFailed(c, "play", Movie::Play(c.Text(0), c.Int(1, 0), c.Int(2, 0), c.Int(3, -1), c.Bool(4, false)));
}

bool MoviePause(ApiCall& c) { return MovieOkFailed(c, "pause", PauseMovie()); }
bool MovieResume(ApiCall& c) { return MovieOkFailed(c, "resume", ResumeMovie()); }
bool MovieStop(ApiCall& c) { return MovieOkFailed(c, "stop", StopMovie()); }

bool MovieSetVolume(ApiCall& c) {
  if (c.Count() != 1) return c.Fail("Movie.setVolume requires 1 argument");
  int volume = 100;
  return c.ReadFiniteInt(0, 100, &volume) && MovieOkFailed(c, "setVolume", SetMovieVolume(volume));
}

bool MovieSeek(ApiCall& c) {
  if (c.Count() != 1) return c.Fail("Movie.seek requires 1 argument");
  return MovieOkFailed(c, "seek", SeekMovie(c.Int(0, 0)));
}

bool MovieSetRate(ApiCall& c) {
  if (c.Count() != 1) return c.Fail("Movie.setRate requires 1 argument");
  double rate = 1.0;
  if (!c.ReadFinite(0, 1.0, &rate)) return false;
  return MovieOkFailed(c, "setRate", SetMovieRate(rate));
}

bool MovieSetup(ApiCall& c) {
  if (c.Count() != 1) return c.Fail("Movie.setup requires 1 argument");
  EnsureMovieBinding();
  return c.Ok("Movie.setup ok");
}

// Both spellings answer under the lower-case name.
bool MovieSetCancelMode(ApiCall& c) {
  if (c.Count() != 1) return c.Fail("Movie.setCancelMode requires 1 argument");
  SetMovieCancelMode(c.Int(0, 0));
  return c.Ok("Movie.setCancelMode ok");
}

bool MovieSetLooping(ApiCall& c) {
  if (c.Count() != 1) return c.Fail("Movie.setLooping requires 1 argument");
  SetMovieLoop(c.Bool(0, true));
  return c.Ok("Movie.setLooping ok");
}

bool MovieIsPlaying(ApiCall& c) {
  return c.Ok(std::string("Movie.isPlaying -> ") + TrueFalse(PollQuenmoviePlaying()));
}

// A movie that cannot be prepared is no script error: the play later
// reports it.
bool MoviePreload(ApiCall& c) {
  if (c.Count() < 1) return c.Fail("Movie.preload requires (path)");
  return c.Ok(Movie::Preload(c.Text(0)) >= 1 ? "Movie.preload ok" : "Movie.preload skipped");
}

bool MovieSetViewport(ApiCall& c) {
  if (c.Count() < 4) return c.Fail("Movie.setViewport requires (x, y, w, h)");
  SetMovieViewport(c.Int(0, 0), c.Int(1, 0), c.Int(2, 0), c.Int(3, 0));
  return c.Ok("Movie.setViewport ok");
}

// Blocks while the rectangle moves; frames keep coming meanwhile.
bool MovieAnimateViewport(ApiCall& c) {
  if (c.Count() < 5) return c.Fail("Movie.animateViewport requires (x, y, w, h, durationMs)");
  AnimateMovieViewport(c.Int(0, 0), c.Int(1, 0), c.Int(2, 0), c.Int(3, 0), c.Int(4, 0));
  return c.Ok("Movie.animateViewport ok");
}

// Off leaves the rectangle as it is.
bool MovieSetFullscreen(ApiCall& c) {
  if (c.Int(0, 1) != 0) SetMovieViewport(0, 0, 0, 0);
  return c.Ok("Movie.setFullscreen ok");
}

constexpr ApiMethod kMovieMethods[] = {
    {"play", &MoviePlay},
    {"pause", &MoviePause},
    {"stop", &MovieStop},
    {"setVolume", &MovieSetVolume},
    {"seek", &MovieSeek},
    {"setRate", &MovieSetRate},
    {"setup", &MovieSetup},
    {"setCancelMode", &MovieSetCancelMode},
    {"SetCancelMode", &MovieSetCancelMode},
    {"resume", &MovieResume},
    {"setLooping", &MovieSetLooping},
    {"isPlaying", &MovieIsPlaying},
    {"preload", &MoviePreload},
    {"setViewport", &MovieSetViewport},
    {"animateViewport", &MovieAnimateViewport},
    {"setFullscreen", &MovieSetFullscreen},
};

}  // namespace

bool MovieApiObject(ApiCall& c) { return RunMethodTable(kMovieMethods, c); }

}  // namespace torvex
