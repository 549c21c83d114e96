// The BGM, sound-effect and voice channels as the scenario commands drive
// them. The audio engine is not built yet: playback logs its first call and
// nothing plays (starting fails, nothing is playing); names, flags and the
// per-character voice settings are kept so they read back.
#pragma once

#include <string>
#include <vector>

#include "runtime/media/audio_movie_stand_in.h"  // PauseBgm and the other playback calls

namespace torvex {

void ResumeBgm();
/// -100 (left) .. 100 (right).
void SetBgmPan(int pan);
/// BGM volume 0..100, faded over `ms` (0: at once).
void SetBgmVolume(int volume, int ms);
/// Play position of the BGM in ms; 0 or less when nothing plays.
int GetBgmPositionMs();
/// The name of the BGM now playing; empty when stopped.
std::string GetCurrentBgmName();
/// Whether a `bgm` naming the playing track leaves it playing.
bool GetBgmKeepSame();
void SetBgmKeepSame(bool on);
/// Both non-empty and equal after: cut at "|", "\" to "/", extension
/// dropped, ASCII lower case.
bool SameTrackName(const std::string& a, const std::string& b);
/// Loop points for the next BGM only: samples, "12.5s", "1:02.250" or
/// "full"; false (nothing set) when either cannot be read.
bool SetPendingBgmLoop(const std::string& start, const std::string& end);
/// Set when a script faded the BGM to 0 and left it playing silent.
bool IsBgmFadeHeld();
void SetBgmFadeHeld(bool on);

void StopSeSlot(int slot);
bool PlaySeWithPan(const std::string& file, int pan);
/// Pan of the effects that follow.
void SetSePan(int pan);

/// The looping effects started by the scenario: at most 64 names, the
/// oldest dropped first.
struct SeLoopRegistry final {
  bool keepSameDefault = false;
  std::vector<std::string> names;
  /// Adds `name` unless empty or present.
  void Remember(const std::string& name);
  bool HoldsSameTrack(const std::string& name) const;
};
SeLoopRegistry& GetSeLoopRegistry();

/// Plays the files together, each at its volume 0..100.
bool PlayVoices(const std::vector<std::string>& files, const std::vector<int>& volumes);
bool PauseVoice();
bool ResumeVoice();
bool IsVoicePlaying();
int GetVoiceTotalMs();
void SetVoicePan(int pan);
void SetVoiceVolume(int volume);
/// The volume of the next voice only.
void SetNextVoiceVolume(int volume);

/// Per character (lower-case id): muted flag and volume 0..100.
bool IsCharaVoiceMuted(const std::string& id);
int GetCharaVoiceVolume(const std::string& id);
void SetCharaVoiceMuted(const std::string& id, bool muted);
void SetCharaVoiceVolume(const std::string& id, int volume);

/// Cancel mode of the plain movie: 0 the player cannot skip, else Escape skips.
void SetMovieCancelMode(int mode);
void SetMovieLoop(bool loop);
bool ResumeMovie();
/// Waits until the plain movie ends, is skipped or a quit is asked for.
void WaitForMovieEnd(const std::string& name);

/// The background movie layer: the movie that plays behind the scene on one
/// background layer. Movies do not play yet: the layer keeps its record.
struct BgMovieLayerState {
  bool playing = false;
  std::string file;
  int layer = 0;
  bool loop = false;
};
namespace BgMovieLayer {
/// Stops any movie and starts `file`; the start count grows by one.
void Start(const std::string& file, int layer, bool loop);
void Stop();
const BgMovieLayerState& State();
/// Movies started since the process began (tests).
int StartCount();
}  // namespace BgMovieLayer

/// The voice the next backlog entry takes over.
void RememberLastVoice(const std::string& file, const std::string& chara);
struct LastVoice {
  std::string file;
  std::string chara;
};
LastVoice TakeLastVoice();

bool GetLipSyncAutoEnabled();
void SetLipSyncAutoEnabled(bool on);
/// The lip-sync table: character id (exact text) to on; absent reads off.
void StartLipSync(const std::string& chara);
void StopLipSync(const std::string& chara);
bool IsLipSyncActive(const std::string& chara);
void ClearLipSyncActive();

void SetDuckingEnabled(bool on);
/// 0..100.
void SetDuckingLevel(int level);
/// Negative values count as 0.
void SetDuckingFades(int down_ms, int up_ms);

}  // namespace torvex
