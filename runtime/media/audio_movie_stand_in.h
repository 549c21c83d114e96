// The audio and movie operations that the script API calls, until the audio
// engine and the movie glue are built: nothing plays, so starting a track, a
// sound effect or a movie fails; volumes are kept so they read back.
#pragma once

#include <string>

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
/// Shuts the runtime's own audio engine down.
void ShutdownAudioEngine();

namespace Sound::BGM {
/// Starts the BGM track; false when it does not start.
bool Play(const std::string& file);
}  // namespace Sound::BGM
namespace Sound::Voice {
/// Plays a voice file at the voice gain; false when it does not start.
bool Play(const std::string& file);
}  // namespace Sound::Voice
void SetBgmLoop(bool loop);
/// The next track starts silent (a fade-in follows).
void MarkScriptBgmStart();
void StartBgmFadeIn(int ms);
void SetBgmVolumeFade(int volume, int ms);
void StopBgm();
/// Pauses the BGM; false when nothing plays.
bool PauseBgm();
bool PlaySe(const std::string& file);
bool PlaySeLoop(const std::string& file);
void StopAllSe();
/// Plays a sound effect on the system sound-effect channel.
bool PlaySysSe(const std::string& file);
/// Plays a voice once on the system voice channel (the title's decide voice).
bool PlaySysVoice(const std::string& file);
/// The SE volume 0..100 (starts at 100).
int GetSeVolume();
void SetSeVolume(int volume);
/// Sound settings back to their start values (ratios full, tracks emptied).
void ResetSoundSettings();

}  // namespace torvex
