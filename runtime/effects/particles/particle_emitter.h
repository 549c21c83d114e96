// One particle emitter: its particles, its parameters, the start of a run,
// the per-frame motion step and the fade-out. Spawning follows the preset
// (snow, rain, sakura) and the shape options of the definition in force.
// Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/effects/particles/particle_settings.h"

namespace torvex {

struct ParticleState {
  float x = 0, y = 0;      ///< design pixels, y downwards
  float vx = 0, vy = 0;    ///< pixels per second
  float size = 2;          ///< radius of a built-in shape, half the extent of a sprite
  float alpha = 1;         ///< own opacity factor 0..1
  float lifeLeft = 0;      ///< milliseconds
  float lifeTotal = 0;     ///< milliseconds
  float rotation = 0;      ///< radians
  float spin = 0;          ///< radians per second
};

inline constexpr int kMaxParticles = 500;

struct ParticleEmitter {
  std::vector<ParticleState> particles;
  bool running = false;
  int preset = 0;  ///< 0 snow, 1 rain, 2 sakura; others draw squares
  int r = 255, g = 255, b = 255, a = 200;
  bool colorOverride = false;
  float windX = 0, windY = 0;
  float speed = 1.0f;
  int minSize = 2, maxSize = 6;
  ParticleSettings settings;  ///< the definition in force for this run
  bool fading = false;
  float fadeLength = 0, fadeElapsed = 0, fadeFactor = 1.0f;
  std::uint32_t random = 1;  ///< xorshift32 state

  /// One uniform draw in [0, 1).
  float Rand();
};

/// The preset and area rules alone.
void SpawnParticleBase(ParticleEmitter& e, ParticleState& p);
/// A fresh start: the base rules, then ring, radial and attract.
void SpawnParticle(ParticleEmitter& e, ParticleState& p);
/// Moves a freshly spawned particle forward by a random part of its life.
void PrewarmParticle(ParticleEmitter& e, ParticleState& p);

/// Takes a definition's wind, speed, sizes and colour (when it gives one;
/// colour override follows) into the emitter and makes it the definition
/// in force.
void ApplyParticleSettings(ParticleEmitter& e, const ParticleSettings& settings);
/// Starts a run: colour by preset unless overridden, seed | 1, 1..500
/// particles (below 1: 50), spawned and spread over the screen or their lives.
void StartParticleEmitter(ParticleEmitter& e, int preset, int count, std::uint32_t seed);
/// Advances the emitter by `frame_ms`; answers whether it still runs.
bool StepParticleEmitter(ParticleEmitter& e, float frame_ms);
/// Stops at once and returns the parameters to their defaults.
void StopEmitter(ParticleEmitter& e);
/// `ms` 0 or less stops at once; else starts a fade unless one runs.
void BeginEmitterFade(ParticleEmitter& e, float ms);

}  // namespace torvex
