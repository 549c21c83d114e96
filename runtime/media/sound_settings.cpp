#include "runtime/media/sound_settings.h"

#include <algorithm>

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

void ApplyBgmVolume(const BgmFadeState& /*fade*/) { LogStandInOnce("ApplyBgmVolume"); }
void ApplySeVolume() { LogStandInOnce("ApplySeVolume"); }
void ApplyVoiceVolume() { LogStandInOnce("ApplyVoiceVolume"); }
void ApplyMovieVolume() { LogStandInOnce("ApplyMovieVolume"); }

std::string StripBgmLoopOption(const std::string& name) {
  if (name.size() < 6) return name;
  const std::size_t at = name.find("|loop=");
  return at == std::string::npos ? name : name.substr(0, at);
}

}  // namespace torvex
