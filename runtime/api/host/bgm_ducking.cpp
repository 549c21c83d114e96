#include "runtime/api/host/bgm_ducking.h"

#include <algorithm>
#include <cmath>

#include "platform/clock.h"
#include "runtime/media/audio_channels.h"
#include "runtime/media/sound_settings.h"

namespace torvex {

float ValueFadeAt(const ValueFade& fade, std::uint64_t now_ms) {
  if (fade.durationMs == 0 || now_ms >= fade.startMs + fade.durationMs) return fade.to;
  if (now_ms <= fade.startMs) return fade.from;
  const float p = static_cast<float>(now_ms - fade.startMs) / static_cast<float>(fade.durationMs);
  return fade.from + (fade.to - fade.from) * p;
}

void StartValueFade(ValueFade* fade, float target, std::uint64_t now_ms, int ms) {
  fade->from = ValueFadeAt(*fade, now_ms);
  fade->to = std::clamp(target, 0.0f, 1.0f);
  fade->startMs = now_ms;
  fade->durationMs = ms < 1 ? 0u : static_cast<std::uint32_t>(ms);
  if (fade->durationMs == 0) fade->from = fade->to;
}

BgmDucking& GetBgmDucking() {
  static BgmDucking ducking;
  return ducking;
}

void StepBgmDucking(BgmDucking* d, bool voice_playing, int level_percent, std::uint64_t now_ms,
                    const std::function<void(float level)>& apply) {
  const float target =
      d->enabled && voice_playing ? static_cast<float>(std::clamp(level_percent, 0, 100)) / 100.0f : 1.0f;
  if (target != d->target) {
    d->target = target;
    StartValueFade(&d->fade, target, now_ms, voice_playing ? d->duckInMs : d->releaseMs);
  }
  const float level = ValueFadeAt(d->fade, now_ms);
  if (std::fabs(level - d->applied) > 0.002f) {
    d->applied = level;
    if (apply) apply(level);
  }
}

void TickBgmDucking() {
  StepBgmDucking(&GetBgmDucking(), IsVoicePlaying(), GetPlayerVolumes().ducking, NowMs(),
                 [](float) { ApplyBgmVolume(GetSoundSettings().bgm_fade); });
}

}  // namespace torvex
