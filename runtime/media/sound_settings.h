// The sound settings that a save carries (volumes and the per-character
// voice entries) and the pushes of the volumes to the audio backends. The
// audio backends are not built yet: the pushes log their first call.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace torvex {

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

/// The player's volumes (the Sound settings of the menus), each 0..100.
struct PlayerVolumes {
  int master = 100;
  int bgm = 100;
  int se = 100;
  int sys_se = 100;
  int sys_voice = 100;
  int voice = 100;
  int movie = 100;
  int ducking = 30;  ///< BGM level while a voice plays
  /// VoiceCharacter.setVolume, keyed by the name as the script wrote it.
  std::map<std::string, int> voice_characters;
};
PlayerVolumes& GetPlayerVolumes();
/// Stores the master volume (clamped to 0..100) and updates every player.
void SetMasterVolume(int volume);
/// Sends the BGM tempo and pitch to the BGM backend.
void ApplyBgmTempoPitch();
/// Sends the volume to the voice now playing; false when no audio engine
/// can take it.
bool ApplyPlayingVoiceVolume(int volume);

/// Sends the effective BGM level to the active BGM backend.
void ApplyBgmVolume(const BgmFadeState& fade);
void ApplySeVolume();
void ApplyVoiceVolume();
void ApplyMovieVolume();

}  // namespace torvex
