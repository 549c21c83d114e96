/*
 * Answers the movie calls while no movie can play: starting one logs the path and fails, the other
 * controls do nothing, and only the viewport is really stored and read back.
 */
#include "runtime/media/audio_movie_stand_in.h"

#include "runtime/core/diag_log.h"
#include "runtime/core/stand_in_log.h"

namespace torvex {
namespace {

MovieViewport g_movie_viewport;

bool NotPlayed(const char* what, const std::string& file) {
  DiagLog::Write(std::string("[Audio] ") + what + ": 音声・動画の再生はまだ組み込まれていません: " + file);
  return false;
}

}  // namespace

bool Movie::Play(const std::string& path, int, int, int, bool) { return NotPlayed("Movie", path); }
bool PauseMovie() { return false; }
// True, unlike its neighbours: with no movie running, the stopped state already holds.
bool StopMovie() { return true; }
bool SetMovieVolume(int) { return false; }
bool SeekMovie(int) { return false; }
bool SetMovieRate(double) { return false; }
bool PollQuenmoviePlaying() { return false; }
void EnsureMovieBinding() { LogStandInOnce("EnsureMovieBinding"); }
// Kept exactly as given, without clamping; all zeros before the first call.
void SetMovieViewport(int x, int y, int width, int height) { g_movie_viewport = {x, y, width, height}; }
MovieViewport GetMovieViewport() { return g_movie_viewport; }
void UpdateMovieViewportToClient() { LogStandInOnce("UpdateMovieViewportToClient"); }
void CleanupMovieTempFiles() {}
}  // namespace torvex
