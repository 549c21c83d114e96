// Settings of the screen filters that scripts set before the filters that
// use them run, and the number of particle slots. Main thread only.
#pragma once

#include <cstdint>

namespace torvex {

inline constexpr int kParticleSlotCount = 8;

struct EffectSettings {
  double sharpness = 0.0;  ///< 0..2, the sharpening amount of the frame
};

/// The process-wide record.
EffectSettings& GetEffectSettings();

/// The player's flash strength (config.fxFlash), a percentage 0..100 (100 at
/// start), shared by the screen flashes, the battle effects and the emote
/// blink.
std::int32_t FxFlashPercent();
/// Clamps to 0..100.
void SetFxFlashPercent(std::int32_t percent);
/// The player's shake strength (config.fxShake), likewise.
std::int32_t FxShakePercent();
void SetFxShakePercent(std::int32_t percent);

}  // namespace torvex
