// The BGM, sound-effect and voice channels as the scenario commands drive
// them: the keep-same-track rules, the scenario's looping effects, the voice
// queries, several voices at once, the voice characters and lip sync, and
// the background movie's request.
#pragma once

#include <string>
#include <vector>

#include "runtime/media/movie/movie_playback.h"  // the movie calls
#include "runtime/media/sound/sound_channels.h"
#include "runtime/media/sound_settings.h"

namespace torvex {

/// The scenario's BGM level 0..100, faded over `ms` (0: at once).
void SetBgmVolume(int volume, int ms);
/// Whether a `bgm` naming the playing track leaves it playing.
bool GetBgmKeepSame();
void SetBgmKeepSame(bool on);
/// Both non-empty and equal after: cut at "|", "\" to "/", extension
/// dropped, ASCII lower case.
bool SameAudioName(const std::string& a, const std::string& b);
/// Keep modes of `bgm` and `seloop`: 0 follows the default, 1 keeps, any
/// other value never keeps. True when the mode keeps and the playing track
/// is the requested one.
bool ShouldKeepSameBgm(bool keep_default, int mode, const std::string& playing, const std::string& requested);
/// Loop points for the next BGM only: samples, "12.5s", "1:02.250" or
/// "full"; false (nothing set) when either cannot be read.
bool SetPendingBgmLoop(const std::string& start, const std::string& end);
/// Set when a script faded the BGM to 0 and left it playing silent.
bool IsBgmFadeHeld();
void SetBgmFadeHeld(bool on);

bool PlaySeWithPan(const std::string& file, int pan);

/// The looping effects started by the scenario: at most 64 names, the
/// oldest dropped first.
struct SeLoopRegistry final {
  bool keepSameDefault = false;
  std::vector<std::string> names;
  /// Adds `name` unless empty or present.
  void Remember(const std::string& name);
  /// True when the mode (or, for mode 0, the default) keeps and `name` is
  /// one of the playing loops.
  bool ShouldKeepSame(int mode, const std::string& name) const;
};
SeLoopRegistry& GetSeLoopRegistry();

/// Plays up to four voices together, each at its volume 0..100 (missing
/// entries 100); names that are not Opus or Vorbis files are skipped, and
/// when none is left the first name plays as the single voice.
bool PlayVoiceSync(const std::vector<std::string>& files, const std::vector<int>& volumes);
bool PauseVoice();
bool ResumeVoice();
/// Library voices only: the engine's voice answers false and 0.
bool IsVoicePlaying();
int GetVoicePositionMs();
int GetVoiceTotalMs();
/// -1 unless an Opus or Vorbis voice is active or when the family has no
/// level export; 0 after the voice ended; else 0..1.
float GetVoiceLevel();
/// The scenario's voice level 0..100.
void SetVoiceVolume(int volume);
/// The volume of the next voice only.
void SetNextVoiceVolume(int volume);

/// VoiceCharacter: per character id (exact text) a volume (100) and a mute
/// flag. VoiceCharacter.setVolume stores the volume (SetVoiceCharacterVolume).
namespace VoiceCharacter {
int GetVolume(const std::string& id);
bool IsMuted(const std::string& id);
void SetMuted(const std::string& id, bool muted);
}  // namespace VoiceCharacter
/// Muted by VoiceCharacter (exact id) or by the scenario (any case).
bool IsVoiceCharacterMuted(const std::string& name);
/// VoiceCharacter volume x the scenario's character volume, rounded.
int VoiceCharacterVolumePercent(const std::string& name);

/// The scenario's per-character settings (lower-case id): muted flag and
/// volume 0..100; SoundSettings reads them.
void SetCharaVoiceMuted(const std::string& id, bool muted);
void SetCharaVoiceVolume(const std::string& id, int volume);

/// The background movie layer: the movie that plays behind the scene on one
/// background layer. The record holds the request; the player lives in the
/// background movie host.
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

bool GetLipSyncAutoEnabled();
void SetLipSyncAutoEnabled(bool on);
/// The lip-sync table: character id (exact text) to on; absent reads off.
void StartLipSync(const std::string& chara);
void StopLipSync(const std::string& chara);
bool IsLipSyncActive(const std::string& chara);
void ClearLipSyncActive();

/// 0..100.
void SetDuckingLevel(int level);
/// Negative values count as 0.
void SetDuckingFades(int down_ms, int up_ms);


}  // namespace torvex
