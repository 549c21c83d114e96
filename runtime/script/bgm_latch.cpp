/*
 * Carries a script's fade to silence through stop, start and the next fade, using flags in the
 * sound settings record. A stop after silence arms the restore, a start stamps its time, and the
 * next fade uses it up.
 */
#include "runtime/script/bgm_latch.h"

#include <algorithm>
#include <cstdint>

#include "platform/clock.h"
#include "runtime/media/audio_channels.h"
#include "runtime/media/sound_settings.h"

namespace torvex {
namespace {

constexpr std::uint64_t kSnapWindowMs = 300;

constexpr BgmLatchServices kAudio{&SetBgmVolume, &GetBgmPositionMs, &StopBgm};
const BgmLatchServices* g_services = &kAudio;

}  // namespace

void SetBgmLatchServicesForTesting(const BgmLatchServices* services) {
  g_services = services != nullptr ? services : &kAudio;
}

void FadeBgmLatched(int volume, int fade_ms) {
  SoundSettings& s = GetSoundSettings();
  if (s.bgm_restore_pending) {
    s.bgm_restore_pending = false;
    // Tick 0 means no start was stamped since the stop, so the playback position decides. With a
    // start at 1000, a fade at 1300 still begins from silence, one at 1301 does not.
    const bool zero_first = s.bgm_restore_tick != 0 ? NowMs() <= s.bgm_restore_tick + kSnapWindowMs
                                                    : g_services->position_ms() <= 0;
    if (zero_first) g_services->set_volume(0, 0);
  }
  g_services->set_volume(volume, fade_ms);
  s.bgm_silenced_by_script = std::clamp(volume, 0, 100) == 0;
}

void OnBgmStopped() {
  SoundSettings& s = GetSoundSettings();
  if (s.bgm_silenced_by_script && s.bgm_volume == 0) {
    s.bgm_silenced_by_script = false;
    g_services->set_volume(100, 0);
    s.bgm_restore_pending = true;
    s.bgm_restore_tick = 0;
    return;
  }
  s.bgm_silenced_by_script = false;
}

void OnBgmStarted() {
  SoundSettings& s = GetSoundSettings();
  // The floor of 1 keeps a clock reading of 0 from looking like "not started".
  if (s.bgm_restore_pending && s.bgm_restore_tick == 0) s.bgm_restore_tick = std::max<std::uint64_t>(NowMs(), 1);
}

void ResetBgmForReplay() {
  SoundSettings& s = GetSoundSettings();
  if (s.bgm_silenced_by_script && s.bgm_volume == 0) {
    g_services->stop();
    OnBgmStopped();
    return;
  }
  s.bgm_silenced_by_script = false;
}

}  // namespace torvex
