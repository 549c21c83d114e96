// The sound levels: the settings that a save carries (the scenario's levels
// and the per-character voice entries), the player's volumes, the BGM track
// and ducking fades, and the pushes of each channel's gain to whichever
// backend plays it. The library players take gains 0..1 that include the
// master volume; the runtime's engine takes percentages and applies its own
// master volume. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace torvex {

/// A linear fade of a level 0..1 over a time span (ms of the monotonic clock).
struct VolumeFade {
  float from = 1.0f;
  float to = 1.0f;
  std::uint64_t startMs = 0;
  std::uint32_t durationMs = 0;

  /// `to` without a duration or once it is over, `from` up to its start,
  /// else the linear blend.
  static float ValueAt(const VolumeFade& fade, std::uint64_t now_ms);
  /// From the value now to `target` (clamped to 0..1); below 1 ms it jumps.
  static void StartTo(VolumeFade* fade, float target, std::uint64_t now_ms, int ms);
};

struct VoiceVolumeEntry {
  int volume = 100;  ///< 0..100
  bool muted = false;
};

struct BgmFadeState {
  double level = 1.0;
  double target = 1.0;
  std::uint64_t start_tick = 0;
  std::uint32_t length_ms = 0;
  double pending_target = 0.0;
  std::uint32_t pending_length_ms = 0;
};

struct SoundSettings {
  int bgm_volume = 100;  ///< each volume 0..100
  BgmFadeState bgm_fade;
  int se_volume = 100;
  int voice_volume = 100;
  int movie_volume = 100;
  std::map<std::string, VoiceVolumeEntry> voices;  ///< lower-cased character id
  double bgm_tempo = 1.0;  ///< 0.25..4
  int bgm_pitch = 0;       ///< semitones -24..24
  // The BGM silence latch (runtime/script/bgm_latch.h); SetBgmVolume clears all three.
  bool bgm_silenced_by_script = false;  ///< the script's last latched fade went to 0
  bool bgm_restore_pending = false;     ///< volume put back to 100 after a silent stop
  std::uint64_t bgm_restore_tick = 0;   ///< tick of the next start after that; 0 = none yet

  /// The stored volume 0..100 of the character (any case), 100 when none.
  static int GetCharacterVoiceVolume(const std::string& character);
  /// The stored mute flag of the character (any case), false when none.
  static bool IsCharacterVoiceMuted(const std::string& character);
};

/// The process-wide record.
SoundSettings& GetSoundSettings();
/// The scenario's BGM level 0..1 at `now_ms`.
float BgmLevelAt(const BgmFadeState& fade, std::uint64_t now_ms);

/// The BGM's own fades: the track fade (fade-ins, fade-outs) and the
/// ducking fade while a library voice plays.
struct BgmVolumeState {
  VolumeFade track;
  VolumeFade ducking;
  float duckingTarget = 1.0f;
  bool duckingEnabled = false;  ///< the level is the player's `ducking`
  int duckingFadeInMs = 150;
  int duckingFadeOutMs = 300;
  float lastApplied = -1.0f;

  /// Track x ducking x scenario level x BGM setting x master factor.
  static float EffectiveVolume(const BgmVolumeState& state, std::uint64_t now_ms);
  /// The same without the master factor, in percent (the engine's share).
  static int VolumePercent(const BgmVolumeState& state, std::uint64_t now_ms);
  /// A new track: the track fade at 0 (script start) or full, at once.
  static void StartTrack(BgmVolumeState* state, bool script_start);
};
BgmVolumeState& GetBgmVolumeState();

/// The player's volumes (the Sound settings of the menus), each 0..100.
struct PlayerVolumes {
  int master = 100;
  int bgm = 100;
  int se = 100;
  int sys_se = 80;
  int sys_voice = 80;
  int voice = 100;
  int movie = 100;
  int ducking = 50;  ///< BGM level in percent while a library voice plays
  bool movie_volume_set = false;  ///< no movie gain is sent before the first movie volume call
  /// VoiceCharacter.setVolume, keyed by the name as the script wrote it.
  std::map<std::string, int> voice_characters;
  std::map<std::string, bool> voice_character_muted;  ///< VoiceCharacter.setMuted, same keys
  int next_voice_volume = 100;  ///< one-shot share of the next voice, 0..100
};
PlayerVolumes& GetPlayerVolumes();
/// (a x b + 50) / 100 of two levels each clamped to 0..100.
int VolumeProduct(int a, int b);
/// Stores the master volume (clamped to 0..100) and updates every player;
/// the engine always hears it again. True.
bool SetMasterVolume(int volume);
/// Sends the BGM tempo and pitch to the BGM backend.
void ApplyBgmTempoPitch();

/// Sends the effective BGM level to the active BGM backend.
void ApplyBgmVolume();
void ApplySeVolume();
void ApplyVoiceVolume();
void ApplyMovieVolume();
/// The effective SE gain 0..1 (SE setting x SE level x master factor).
float EffectiveSeGain();
/// The SE percent the engine takes (without the master volume).
int SePercent();
/// The voice gain 0..1 of a library voice (with the character scale).
float GetVoiceVolumeFactor();
/// The voice percent the engine takes (without the character scale).
int VoicePercent();
/// The movie gain: master x (movie setting x movie level) / 100.
int MovieGain();

/// The BGM track fade toward volume / 100 over `ms`, then pushed.
void SetBgmVolumeFade(int volume, int ms);
/// The track silent at once, then up to full over `ms` (at once for 0).
void StartBgmFadeIn(int ms);
/// -100 or less: -1, 100 or more: 1, else pan / 100.
float PanToUnit(int pan);
void SetBgmPan(int pan);
void SetSePan(int pan);
/// Stores the pan of later voices and re-pans the voice now playing.
void SetVoicePan(int pan);
/// Ducking switches of the scripts and the scenario.
void SetDuckingEnabled(bool on);
void SetDuckingFade(int fade_in_ms, int fade_out_ms);
/// The scenario's levels back to their start values, then every gain pushed.
void ResetSoundSettingsAndApply();
/// The scenario's SE level 0..100 (starts at 100); setting it pushes the gain.
int GetSeVolume();
void SetSeVolume(int volume);

}  // namespace torvex
