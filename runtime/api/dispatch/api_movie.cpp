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
    // args: path: text, x: int = 0, y: int = 0, reserved: int = -1, async: bool = false; answer: "Movie.play ok" or
    //   "Movie.play failed"; does: plays the movie in the window (a click or Escape may stop it, as setCancelMode
    //   says); async starts it and goes on at once; .ogv is Theora, any other file what the system's FFmpeg
    //   decodes (docs/capabilities.md, "Which movies play")
    {"play", &MoviePlay},
    // args: none; answer: "Movie.pause ok" or "Movie.pause failed"; does: pauses the movie
    {"pause", &MoviePause},
    // args: none; answer: "Movie.stop ok" or "Movie.stop failed"; does: stops the movie
    {"stop", &MovieStop},
    // args: volume: int = 100; answer: "Movie.setVolume ok" or "Movie.setVolume failed"; does: the movie's volume, 0 to
    //   100
    {"setVolume", &MovieSetVolume},
    // args: ms: int; answer: "Movie.seek ok" or "Movie.seek failed"; does: jumps to the time in the movie
    {"seek", &MovieSeek},
    // args: rate: real = 1; answer: "Movie.setRate ok" or "Movie.setRate failed"; does: how fast the movie plays
    {"setRate", &MovieSetRate},
    // args: any: one value; answer: "Movie.setup ok"; does: makes the movie player ready
    {"setup", &MovieSetup},
    // args: mode: int = 0; answer: "Movie.setCancelMode ok"; does: what stops a playing movie: 1 a left click, 2 a
    //   right click, 3 either; any mode but 0 lets Escape stop it
    {"setCancelMode", &MovieSetCancelMode},
    // args: mode: int = 0; answer: "Movie.setCancelMode ok"; does: as setCancelMode
    {"SetCancelMode", &MovieSetCancelMode},
    // args: none; answer: "Movie.resume ok" or "Movie.resume failed"; does: goes on with the paused movie
    {"resume", &MovieResume},
    // args: on: bool = true; answer: "Movie.setLooping ok"; does: whether the movie starts again at its end
    {"setLooping", &MovieSetLooping},
    // args: none; answer: "Movie.isPlaying -> true" or "... -> false"; does: whether a movie is playing
    {"isPlaying", &MovieIsPlaying},
    // args: path: text; answer: "Movie.preload ok", or "Movie.preload skipped" when it cannot be prepared; does:
    //   prepares the movie so that its play starts at once
    {"preload", &MoviePreload},
    // args: x: int, y: int, w: int, h: int; answer: "Movie.setViewport ok"; does: the rectangle the movie is shown in
    //   (all 0: the whole window)
    {"setViewport", &MovieSetViewport},
    // args: x: int, y: int, w: int, h: int, durationMs: int; answer: "Movie.animateViewport ok"; does: moves the
    //   movie's rectangle there over the time (at most 10 s), and waits for it
    {"animateViewport", &MovieAnimateViewport},
    // args: on: int = 1; answer: "Movie.setFullscreen ok"; does: shows the movie over the whole window (0 leaves the
    //   rectangle as it is)
    {"setFullscreen", &MovieSetFullscreen},
};

}  // namespace

bool MovieApiObject(ApiCall& c) { return RunMethodTable(kMovieMethods, c); }

}  // namespace torvex
