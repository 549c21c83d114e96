#include "runtime/media/audio_movie_stand_in.h"

#include <algorithm>

#include "runtime/core/diag_log.h"
#include "runtime/core/stand_in_log.h"
#include "runtime/media/sound/audio_player_api.h"

namespace torvex {
namespace {

int g_se_volume = 100;
MovieViewport g_movie_viewport;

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
void EnsureMovieBinding() { LogStandInOnce("EnsureMovieBinding"); }
void SetMovieViewport(int x, int y, int width, int height) { g_movie_viewport = {x, y, width, height}; }
MovieViewport GetMovieViewport() { return g_movie_viewport; }
void UpdateMovieViewportToClient() { LogStandInOnce("UpdateMovieViewportToClient"); }
void CleanupMovieTempFiles() {}
void ShutdownAudioEngine() {
  // The audio library's families: ready pools finalised, the library-wide
  // state released once its init ran, both records emptied.
  for (AudioPlayerApi* api : {&OpusApi(), &VorbisApi()}) {
    AudioPlayerApi::StopAllSePlayers(api);
    AudioPlayerApi::Release(api);
  }
}

bool Sound::BGM::Play(const std::string& file) { return NotPlayed("BGM", file); }
bool Sound::Voice::Play(const std::string& file) { return NotPlayed("Voice", file); }
void SetBgmLoop(bool) {}
void MarkScriptBgmStart() {}
void StartBgmFadeIn(int) {}
void SetBgmVolumeFade(int, int) {}
void StopBgm() {}
bool PauseBgm() { return false; }
bool PlaySe(const std::string& file) { return NotPlayed("SE", file); }
bool PlaySeLoop(const std::string& file) { return NotPlayed("SE", file); }
void StopAllSe() {
  for (AudioPlayerApi* api : {&OpusApi(), &VorbisApi()}) {
    AudioPlayerApi::StopAllSePlayers(api);
    if (api->sePoolReady && api->SePoolStopAll != nullptr) api->SePoolStopAll();
  }
}
bool PlaySysSe(const std::string& file) { return NotPlayed("SysSE", file); }
bool PlaySysVoice(const std::string& file) { return NotPlayed("SysVoice", file); }
int GetSeVolume() { return g_se_volume; }
void SetSeVolume(int volume) { g_se_volume = std::clamp(volume, 0, 100); }
void ResetSoundSettings() { g_se_volume = 100; }

}  // namespace torvex
