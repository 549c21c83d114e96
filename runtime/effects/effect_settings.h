// Settings of the particle emitters and the screen filters that scripts set
// before the emitters and filters that use them run. Main thread only.
#pragma once

#include <array>
#include <cstdint>

namespace torvex {

inline constexpr int kParticleSlotCount = 8;

struct ParticleSlotSettings {
  int minSize = 2;  ///< pixels, 1..256
  int maxSize = 6;  ///< minSize..256
};

struct EffectSettings {
  std::array<ParticleSlotSettings, kParticleSlotCount> particleSlots;
  int currentParticleSlot = 0;  ///< Particle.select
  double particleSpeed = 1.0;   ///< 0.01..20
  double windX = 0.0, windY = 0.0;  ///< each -2000..2000
  double sharpness = 0.0;       ///< 0..2, the sharpening amount of the frame
};

/// The process-wide record.
EffectSettings& GetEffectSettings();
/// The settings of the current particle slot (slot 0 for an index outside 0..7).
ParticleSlotSettings& CurrentParticleSlot();

/// The player's flash strength, a percentage 0..100 (100 at start), shared by
/// the screen flashes, the battle effects and the emote blink.
std::int32_t FxFlashPercent();
/// Clamps to 0..100.
void SetFxFlashPercent(std::int32_t percent);

}  // namespace torvex
