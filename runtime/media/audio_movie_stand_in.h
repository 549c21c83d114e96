// The movie operations that the script API calls, until the movie glue is
// built: no movie plays, so starting one fails. The sound channels are in
// runtime/media/sound/sound_channels.h.
#pragma once

#include <string>

#include "runtime/media/sound/sound_channels.h"
#include "runtime/media/sound_settings.h"

namespace torvex {

namespace Movie {
/// Starts a movie at (x, y); false when it does not start.
bool Play(const std::string& path, int x, int y, int mode, bool async);
}  // namespace Movie
bool PauseMovie();
bool StopMovie();
bool SetMovieVolume(int volume);
bool SeekMovie(int ms);
bool SetMovieRate(double rate);
/// True while a movie plays.
bool PollQuenmoviePlaying();
/// Makes the movie binding ready (loads the movie library once).
void EnsureMovieBinding();
/// Stores the movie viewport (client pixels) and applies it.
void SetMovieViewport(int x, int y, int width, int height);
struct MovieViewport {
  int x = 0, y = 0, width = 0, height = 0;
};
MovieViewport GetMovieViewport();
/// Fits the movie viewport to the main window's client area.
void UpdateMovieViewportToClient();
/// Deletes the temporary files that movies were unpacked to.
void CleanupMovieTempFiles();
}  // namespace torvex
