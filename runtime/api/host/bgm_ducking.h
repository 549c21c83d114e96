// The BGM ducking of the frame tick: while a library voice plays the BGM
// fades down to the ducking level, and back up to full when the voice ends;
// every BGM fade reaches the backend through this step. Main thread only.
#pragma once

#include <cstdint>
#include <functional>

namespace torvex {

struct BgmVolumeState;

/// One step: `level_percent` is the ducking level; the ducking fade starts
/// toward its new target when that changes, and `apply` is called when the
/// effective BGM gain moved by more than 0.002 from the last applied one.
void StepBgmDucking(BgmVolumeState* state, bool voice_playing, int level_percent, std::uint64_t now_ms,
                    const std::function<void(float gain)>& apply);
/// The frame tick's step over the process-wide state, the library voice and
/// the player's ducking level.
void TickBgmDucking();

}  // namespace torvex
