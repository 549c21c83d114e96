// Settings of the screen filters that scripts set before the filters that
// use them run, and the number of particle slots. Main thread only.
#pragma once

namespace torvex {

inline constexpr int kParticleSlotCount = 8;

struct EffectSettings {
  double sharpness = 0.0;  ///< 0..2, the sharpening amount of the frame
};

/// The process-wide record.
EffectSettings& GetEffectSettings();

}  // namespace torvex
