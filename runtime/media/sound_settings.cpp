#include "runtime/media/sound_settings.h"

#include <algorithm>

#include "platform/text.h"
#include "runtime/core/stand_in_log.h"

namespace torvex {

SoundSettings& GetSoundSettings() {
  static SoundSettings settings;
  return settings;
}

PlayerVolumes& GetPlayerVolumes() {
  static PlayerVolumes volumes;
  return volumes;
}

void SetMasterVolume(int volume) {
  GetPlayerVolumes().master = std::clamp(volume, 0, 100);
  ApplyBgmVolume(GetSoundSettings().bgm_fade);
  ApplySeVolume();
  ApplyVoiceVolume();
  ApplyMovieVolume();
}

void ApplyBgmTempoPitch() { LogStandInOnce("ApplyBgmTempoPitch"); }
bool ApplyPlayingVoiceVolume(int /*volume*/) {
  LogStandInOnce("ApplyPlayingVoiceVolume");
  return true;
}

namespace {

const VoiceVolumeEntry* FindVoiceEntry(const std::string& character) {
  const std::map<std::string, VoiceVolumeEntry>& voices = GetSoundSettings().voices;
  const auto it = voices.find(AsciiToLower(character));
  return it == voices.end() ? nullptr : &it->second;
}

}  // namespace

int SoundSettings::GetCharacterVoiceVolume(const std::string& character) {
  const VoiceVolumeEntry* entry = FindVoiceEntry(character);
  return entry == nullptr ? 100 : entry->volume;
}

bool SoundSettings::IsCharacterVoiceMuted(const std::string& character) {
  const VoiceVolumeEntry* entry = FindVoiceEntry(character);
  return entry != nullptr && entry->muted;
}

void ApplyBgmVolume(const BgmFadeState& /*fade*/) { LogStandInOnce("ApplyBgmVolume"); }
void ApplySeVolume() { LogStandInOnce("ApplySeVolume"); }
void ApplyVoiceVolume() { LogStandInOnce("ApplyVoiceVolume"); }
void ApplyMovieVolume() { LogStandInOnce("ApplyMovieVolume"); }

}  // namespace torvex
