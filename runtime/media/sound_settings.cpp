#include "runtime/media/sound_settings.h"

#include "runtime/core/stand_in_log.h"

namespace torvex {

SoundSettings& GetSoundSettings() {
  static SoundSettings settings;
  return settings;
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
