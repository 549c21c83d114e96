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
bool PlaySe(const std::string& file);
bool PlaySeLoop(const std::string& file);
void StopAllSe();
/// The SE volume 0..100 (starts at 100).
int GetSeVolume();
void SetSeVolume(int volume);
/// Sound settings back to their start values (ratios full, tracks emptied).
void ResetSoundSettings();

}  // namespace torvex
