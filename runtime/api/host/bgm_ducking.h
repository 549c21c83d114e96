// The BGM ducking of the frame tick: while a voice plays the BGM level fades
// down to the ducking level, and back up to 1 when the voice ends. Main
// thread only.
#pragma once

#include <cstdint>
#include <functional>

namespace torvex {

/// A linear fade of a value between two levels over a time span.
struct ValueFade {
  float from = 1.0f;
  float to = 1.0f;
  std::uint64_t startMs = 0;
  std::uint32_t durationMs = 0;
};

/// The fade's value at `now_ms`: `to` without a duration or once it is over,
/// `from` up to its start, else the linear blend.
float ValueFadeAt(const ValueFade& fade, std::uint64_t now_ms);
/// Starts a fade from the current value to `target` (clamped to 0..1);
/// below 1 ms it jumps.
void StartValueFade(ValueFade* fade, float target, std::uint64_t now_ms, int ms);

struct BgmDucking {
  bool enabled = false;
  int duckInMs = 300;   ///< fade down when a voice starts
  int releaseMs = 300;  ///< fade back up when it ends
  ValueFade fade;
  float target = 1.0f;
  float applied = 1.0f;  ///< the last level handed to the BGM
};
BgmDucking& GetBgmDucking();

/// One step: `level_percent` is the ducking level, `apply` receives the new
/// BGM factor when it moved by more than 0.002.
void StepBgmDucking(BgmDucking* ducking, bool voice_playing, int level_percent, std::uint64_t now_ms,
                    const std::function<void(float level)>& apply);
/// The frame tick's step over the process-wide record, the voice backend and
/// the player's ducking level.
void TickBgmDucking();

}  // namespace torvex
