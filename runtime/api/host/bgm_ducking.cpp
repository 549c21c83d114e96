/*
 * Turns the state of the library voice into a target gain for the BGM, fades toward it, and has
 * the volume applied when the result has moved far enough.
 */
#include "runtime/api/host/bgm_ducking.h"

#include <algorithm>
#include <cmath>

#include "platform/clock.h"
#include "runtime/media/audio_channels.h"
#include "runtime/media/sound/audio_player_api.h"
#include "runtime/media/sound_settings.h"

namespace torvex {

void StepBgmDucking(BgmVolumeState* s, bool voice_playing, int level_percent, std::uint64_t now_ms,
                    const std::function<void(float gain)>& apply) {
  const float target =
      s->duckingEnabled && voice_playing ? static_cast<float>(std::clamp(level_percent, 0, 100)) / 100.0f : 1.0f;
  // Starting the fade only on a changed target keeps it from restarting at every tick. A level of
  // 30 gives 0.3 while a voice plays, then 1.0.
  if (target != s->duckingTarget) {
    s->duckingTarget = target;
    VolumeFade::StartTo(&s->ducking, target, now_ms, target < 1.0f ? s->duckingFadeInMs : s->duckingFadeOutMs);
  }
  const float gain = BgmVolumeState::EffectiveVolume(*s, now_ms);
  if (std::fabs(gain - s->lastApplied) > 0.002f && apply) apply(gain);
}

void TickBgmDucking() {
  // Only a library voice ducks the BGM; the engine's voice does not.
  StepBgmDucking(&GetBgmVolumeState(), IsVoicePlaying(), GetPlayerVolumes().ducking, NowMs(),
                 [](float) { ApplyBgmVolume(); });
}

}  // namespace torvex
