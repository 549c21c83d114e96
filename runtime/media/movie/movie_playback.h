// The window movie: one movie at a time, played by the movie library through
// MovieDllBinding, shown in the render core's overlay over the whole window
// or a rectangle of the design surface. Main thread only. The sound channels
// are in runtime/media/sound/sound_channels.h.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/media/movie/packed_movie.h"
#include "runtime/media/sound/sound_channels.h"
#include "runtime/media/sound_settings.h"

namespace torvex {

namespace Movie {
/// Plays a movie at (x, y); `reserved` reaches no behaviour. An
/// asynchronous start answers true once the start runs.
bool Play(const std::string& path, int x, int y, int reserved, bool async);
/// Duration in ms, 1 when prepared without one, 0 on failure.
std::int64_t Preload(const std::string& path);
}  // namespace Movie

/// Loads the movie library on a worker and draws frames until it is loaded,
/// so that the first movie's start does not hold the screen still while it
/// (and the decoders' libraries it brings in) loads; nothing once loaded.
void LoadMovieLibraryAhead();
/// Asks `pending` every 2 ms until it answers false or a quit is asked for,
/// drawing frames and taking window messages meanwhile; under the frame
/// clock nothing is drawn and it only asks until the answer is false.
/// The wait of a movie start that runs on a worker.
void WaitWithFramesWhile(bool (*pending)());
bool PauseMovie();
bool ResumeMovie();
/// Stops the movie, forgets its name and viewport, removes its temporary file.
bool StopMovie();
/// The player's movie volume, 0..100: the movie plays at it times the
/// scenario's movie level and the master volume (MovieGain), kept for the
/// next start when no library is bound. Until the first call no movie gain
/// is sent at all.
bool SetMovieVolume(int volume);
/// Sends MovieGain to the movie library.
bool SendMovieGain();
/// On success the position reads `ms` for up to 1500 ms while the library
/// still reports the old one.
bool SeekMovie(int ms);
bool SetMovieRate(double rate);
/// Takes effect at the next play.
void SetMovieLoop(bool loop);
/// Clamped to 0..3: bit 0 a left click stops the movie, bit 1 a right
/// click; any non-zero mode lets Escape stop it.
void SetMovieCancelMode(int mode);
int GetMovieCancelMode();
/// The copy the scenario's movie wait reads.
int GetMovieWaitCancelMode();
/// True while a movie plays; removes the temporary file when it ended.
bool PollQuenmoviePlaying();
std::uint32_t GetMovieDurationMs();
std::uint32_t GetMoviePositionMs();
/// The path the last successful play was given; empty otherwise.
const std::string& GetCurrentMovieName();
/// Configures the movie binding once.
void EnsureMovieBinding();

/// The movie viewport in design pixels; w or h not positive: whole window.
struct MovieViewport {
  int x = 0, y = 0, width = 0, height = 0;
};
void SetMovieViewport(int x, int y, int width, int height);
MovieViewport GetMovieViewport();
/// Places the overlay for the viewport (and notices a movie that ended).
void ApplyMovieOverlayRect();
/// Fits the library's output to the main window's client area.
void UpdateMovieViewportToClient();
/// Moves the viewport to the target over up to 10 s (ease-out), pumping
/// frames meanwhile.
void AnimateMovieViewport(int x, int y, int width, int height, int duration_ms);

enum class MovieInput : std::uint8_t { kLeftButtonDown, kRightButtonDown, kKeyDown };
/// True when the input stopped the movie (and is consumed).
bool HandleMovieCancelInput(MovieInput input, int key);
/// How many movies a click or a key of HandleMovieCancelInput stopped so
/// far: a wait that sees it move knows the player skipped the movie.
std::uint32_t GetMovieCancelInputCount();
/// True when the player skipped the last synchronous start while it still
/// waited for the library (that movie was stopped or never started).
bool WasMovieStartSkipped();

/// Once per process at exit: stops the movie, shuts the binding down and
/// removes the temporary files.
void ShutdownMovie();

/// Replaces the clock and the step of the viewport animation (tests).
void SetMovieAnimationStepForTest(void (*step)());

}  // namespace torvex
