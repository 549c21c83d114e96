#include "runtime/media/audio_movie_stand_in.h"

#include <algorithm>

#include "runtime/core/diag_log.h"

namespace torvex {
namespace {

int g_se_volume = 100;

bool NotPlayed(const char* what, const std::string& file) {
  DiagLog::Write(std::string("[Audio] ") + what + ": 音声・動画の再生はまだ組み込まれていません: " + file);
  return false;
}

}  // namespace

bool Movie::Play(const std::string& path, int, int, int, bool) { return NotPlayed("Movie", path); }
bool PauseMovie() { return false; }
bool StopMovie() { return true; }
bool SetMovieVolume(int) { return false; }
bool SeekMovie(int) { return false; }
bool SetMovieRate(double) { return false; }
bool PollQuenmoviePlaying() { return false; }

bool Sound::BGM::Play(const std::string& file) { return NotPlayed("BGM", file); }
bool Sound::Voice::Play(const std::string& file) { return NotPlayed("Voice", file); }
void SetBgmLoop(bool) {}
void MarkScriptBgmStart() {}
void StartBgmFadeIn(int) {}
void SetBgmVolumeFade(int, int) {}
void StopBgm() {}
bool PlaySe(const std::string& file) { return NotPlayed("SE", file); }
bool PlaySeLoop(const std::string& file) { return NotPlayed("SE", file); }
void StopAllSe() {}
int GetSeVolume() { return g_se_volume; }
void SetSeVolume(int volume) { g_se_volume = std::clamp(volume, 0, 100); }
void ResetSoundSettings() { g_se_volume = 100; }

}  // namespace torvex
