// The BGM silence latch: a script that fades the BGM to 0 and then stops it
// gets the BGM volume back at 100, and a fade that follows the next start
// within 300 ms (or before anything played) begins from silence. The state
// lives in the sound settings record. Main thread only.
#pragma once

namespace torvex {

/// fadeBgm / bgm.fade.
void FadeBgmLatched(int volume, int fade_ms);
/// After the BGM was stopped by a script call.
void OnBgmStopped();
/// After a script call started a BGM.
void OnBgmStarted();
/// When a scene replay begins: a silenced BGM is stopped and restored.
void ResetBgmForReplay();

/// What the latch drives; tests replace it. Null restores the audio channels.
struct BgmLatchServices {
  void (*set_volume)(int volume, int fade_ms);
  int (*position_ms)();
  void (*stop)();
};
void SetBgmLatchServicesForTesting(const BgmLatchServices* services);

}  // namespace torvex
