/*
 * Creates, moves and retires the particles of one emitter. ApplyParticleSettings has to come
 * before StartParticleEmitter, which reads the stored settings while it spawns the particles and
 * spreads them out. StepParticleEmitter then runs once per frame: it advances the fade, moves the
 * particles and either respawns the finished ones or, for a burst, removes them. Its result is
 * false once a fade or a burst has ended, and by then StopEmitter has reset the emitter. Random
 * values come from one state in the emitter, so adding or reordering a draw changes everything
 * after it.
 */
#include "runtime/effects/particles/particle_emitter.h"

#include <algorithm>
#include <cmath>

#include "runtime/effects/battle/hit_stop.h"

namespace torvex {
namespace {

constexpr float kEmitterPi = 3.14159265358979f;
constexpr float kDegToRad = kEmitterPi / 180.0f;

// A weather effect: no area, origin or attract point.
bool IsWeather(const ParticleSettings& s) { return !s.hasArea && !s.hasOrigin && !s.hasAttract; }

void DefaultColour(ParticleEmitter& e, int preset) {
  if (e.colorOverride) return;
  e.a = preset == 1 ? 215 : 200;
  if (preset == 1) {
    e.r = 200, e.g = 220, e.b = 255;
  } else if (preset == 2) {
    e.r = 255, e.g = 180, e.b = 200;
  } else {
    e.r = e.g = e.b = 255;
  }
}

}  // namespace

float ParticleEmitter::Rand() {
  std::uint32_t x = random;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  random = x;
  // 24 bits fit a float exactly, so the result is at least 0 and always below 1.
  return static_cast<float>(x & 0xFFFFFFu) / 16777216.0f;
}

void SpawnParticleBase(ParticleEmitter& e, ParticleState& p) {
  const ParticleSettings& s = e.settings;
  const float u = e.Rand();
  if (s.hasArea) {
    p.x = s.areaX + s.areaW * u;
    p.y = s.areaY + s.areaH * e.Rand();
  } else {
    p.x = u * 1280.0f;
    p.y = e.Rand() * 216.0f - 216.0f;
  }
  p.alpha = e.Rand() * 0.6f + 0.4f;
  p.size = static_cast<float>(e.minSize) + static_cast<float>(e.maxSize - e.minSize) * e.Rand();
  switch (e.preset) {
    case 0:
      p.vx = e.Rand() * 40.0f - 20.0f + e.windX;
      p.vy = (e.Rand() * 50.0f + 30.0f) * e.speed;
      p.lifeTotal = e.Rand() * 7000.0f + 5000.0f;
      p.rotation = p.spin = 0;
      break;
    case 1:
      p.vx = e.Rand() * 10.0f - 5.0f + e.windX;
      p.vy = (e.Rand() * 300.0f + 300.0f) * e.speed;
      // Rain replaces the size and alpha drawn above, so minSize and maxSize have no effect on it.
      p.size = e.Rand() * 2.0f + 2.0f;
      p.alpha = e.Rand() * 0.35f + 0.65f;
      p.lifeTotal = e.Rand() * 2000.0f + 1000.0f;
      p.rotation = p.spin = 0;
      break;
    case 2:
      p.vx = e.Rand() * 40.0f + 10.0f + e.windX;
      p.vy = (e.Rand() * 40.0f + 20.0f) * e.speed;
      p.lifeTotal = e.Rand() * 9000.0f + 6000.0f;
      p.rotation = e.Rand() * 6.28f;
      p.spin = e.Rand() * 4.0f - 2.0f;
      p.vx += e.Rand() * 60.0f - 30.0f;
      break;
    default:
      p.vx = e.windX;
      p.vy = 50.0f * e.speed;
      p.lifeTotal = 8000.0f;
      p.rotation = p.spin = 0;
      break;
  }
  p.vy += e.windY;
  // Rising particles come in from below, so they start up to 108 pixels under the bottom edge.
  if (!s.hasArea && p.vy < 0) p.y = e.Rand() * 108.0f + 720.0f;
  if (s.hasRotation) p.rotation = (s.rotationMin + (s.rotationMax - s.rotationMin) * e.Rand()) * kDegToRad;
  if (s.hasSpin) p.spin = (s.spinMin + (s.spinMax - s.spinMin) * e.Rand()) * kDegToRad;
  if (s.hasLife) {
    p.lifeTotal = s.lifeMin + (s.lifeMax - s.lifeMin) * e.Rand();
    p.lifeLeft = p.lifeTotal;
  } else {
    const float speed = std::fabs(p.vy);
    // Slow particles live longer: at 40 pixels per second the total is at least 25,200 ms.
    if (speed > 1.0f) p.lifeTotal = std::max(p.lifeTotal, 1008.0f / speed * 1000.0f);
    p.lifeLeft = (e.Rand() * 0.25f + 0.75f) * p.lifeTotal;
  }
}

void SpawnParticle(ParticleEmitter& e, ParticleState& p) {
  SpawnParticleBase(e, p);
  const ParticleSettings& s = e.settings;
  // For the place of birth an origin wins over an area, and an area over the attract point.
  if (s.hasOrigin || (s.hasAttract && !s.hasArea)) {
    const float cx = s.hasOrigin ? s.originX : s.attractX;
    const float cy = s.hasOrigin ? s.originY : s.attractY;
    const float angle = e.Rand() * 2.0f * kEmitterPi;
    float r = 0;
    if (s.radiusMax > 0) {
      // Drawing the squared radius evenly fills the ring evenly by area: for 0 to 100, a draw of
      // 0.25 gives radius 50.
      const float lo = s.radiusMin * s.radiusMin, hi = s.radiusMax * s.radiusMax;
      r = std::sqrt(lo + (hi - lo) * e.Rand());
    }
    p.x = cx + std::cos(angle) * r;
    p.y = cy + std::sin(angle) * r;
  }
  if (s.hasRadial) {
    const float dir = (s.angleMin + (s.angleMax - s.angleMin) * e.Rand()) * kDegToRad;
    const float mag = (s.radialMin + (s.radialMax - s.radialMin) * e.Rand()) * e.speed;
    p.vx = std::cos(dir) * mag + e.windX;
    p.vy = std::sin(dir) * mag + e.windY;
  }
  // Comes last because it needs the final position and life, and it replaces any velocity set
  // before. Without gravity and drag the particle arrives as its life ends: 300 pixels with 1500
  // ms left gives 200 per second.
  if (s.hasAttract) {
    const float t = p.lifeLeft <= 1.0f ? 1.0f : p.lifeLeft / 1000.0f;
    p.vx = (s.attractX - p.x) / t;
    p.vy = (s.attractY - p.y) / t;
  }
}

void PrewarmParticle(ParticleEmitter& e, ParticleState& p) {
  // Moves the particle to a random moment of its remaining life in one step, so a new effect looks
  // as if it had been running. Drag is left out, and at least 1 ms of life remains.
  float ms = e.Rand() * std::max(p.lifeLeft, 0.0f);
  if (ms > 10000.0f) ms = e.Rand() * 10000.0f;
  const float h = ms / 1000.0f;
  const float gx = e.settings.gravityX, gy = e.settings.gravityY;
  p.x += p.vx * h + gx * h * h / 2.0f;
  p.y += p.vy * h + gy * h * h / 2.0f;
  p.vx += gx * h;
  p.vy += gy * h;
  p.rotation += p.spin * h;
  p.lifeLeft = std::max(p.lifeLeft - ms, 1.0f);
}

void ApplyParticleSettings(ParticleEmitter& e, const ParticleSettings& settings) {
  e.windX = settings.windX;
  e.windY = settings.windY;
  e.speed = settings.speed;
  e.minSize = settings.minSize;
  e.maxSize = settings.maxSize;
  e.colorOverride = settings.hasColor;
  if (settings.hasColor) {
    e.r = std::clamp(settings.r, 0, 255);
    e.g = std::clamp(settings.g, 0, 255);
    e.b = std::clamp(settings.b, 0, 255);
    e.a = std::clamp(settings.a, 0, 255);
  }
  e.settings = settings;
}

void StartParticleEmitter(ParticleEmitter& e, int preset, int count, std::uint32_t seed) {
  e.running = true;
  e.preset = preset;
  DefaultColour(e, preset);
  // The generator would stay at 0 for ever from a state of 0; the set bit rules that out.
  e.random = seed | 1u;
  if (count < 1) count = 50;
  count = std::min(count, kMaxParticles);
  e.particles.assign(static_cast<std::size_t>(count), ParticleState{});
  const bool weather = IsWeather(e.settings);
  for (ParticleState& p : e.particles) {
    SpawnParticle(e, p);
    if (e.settings.burst) continue;
    if (weather) {
      // Falling weather starts up to 720 pixels above the screen and arrives bit by bit, while
      // rising weather starts spread over the screen.
      p.y = p.vy < 0 ? e.Rand() * 720.0f : -(e.Rand() * 720.0f);
    } else {
      PrewarmParticle(e, p);
    }
  }
  e.fading = false;
  e.fadeFactor = 1.0f;
  e.fadeElapsed = 0;
}

void StopEmitter(ParticleEmitter& e) {
  e.running = false;
  e.particles.clear();
  e.colorOverride = false;
  e.windX = e.windY = 0;
  e.fading = false;
  e.speed = 1.0f;
  e.minSize = 2;
  e.maxSize = 6;
  e.fadeFactor = 1.0f;
  // The settings go too, so the next start uses the defaults unless ApplyParticleSettings is
  // called again.
  e.settings = ParticleSettings{};
}

void BeginEmitterFade(ParticleEmitter& e, float ms) {
  if (!e.running) return;
  if (ms <= 0) {
    StopEmitter(e);
    return;
  }
  // A further request during a fade is ignored, so the first length stands.
  if (e.fading) return;
  e.fading = true;
  e.fadeLength = ms;
  e.fadeElapsed = 0;
}

bool StepParticleEmitter(ParticleEmitter& e, float frame_ms) {
  if (!e.running || e.particles.empty()) return e.running;
  // A hit stop holds the picture still, the particles and their fade too.
  if (battle::IsHitStopFrozen()) return e.running;
  if (frame_ms <= 0) frame_ms = 16.0f;
  if (e.fading) {
    // The fade counts the whole frame time although motion below is cut to 100 ms; a frame over
    // 1,000,000 ms counts as 16.
    e.fadeElapsed += (frame_ms > 1000000.0f) ? 16.0f : frame_ms;
    if (e.fadeLength <= 0 || e.fadeElapsed >= e.fadeLength) {
      StopEmitter(e);
      return false;
    }
    e.fadeFactor = std::max(0.0f, 1.0f - e.fadeElapsed / e.fadeLength);
  }
  const ParticleSettings& s = e.settings;
  const bool weather = IsWeather(s);
  if (frame_ms > 400.0f && !s.burst) {
    // After a long stall the particles are spread again, as if it had run.
    for (ParticleState& p : e.particles) {
      if (!weather) {
        SpawnParticle(e, p);
        PrewarmParticle(e, p);
      } else {
        const float left = p.lifeLeft > 0 ? p.lifeLeft : 1000.0f;
        p.y = e.Rand() * 720.0f;
        p.x = e.Rand() * 1280.0f;
        // Picks a life between what was left and 8000 ms, so the particles do not all end
        // together.
        p.lifeLeft = left + e.Rand() * (8000.0f - left);
      }
    }
  }
  // A frame of 300 ms moves the particles by only 100 ms, which limits the jump.
  const float dt = std::min(frame_ms, 100.0f);
  const float sec = dt / 1000.0f;
  // The exponential makes the slowdown independent of the frame rate: drag 1 over 0.1 s keeps
  // about 0.905 of the velocity.
  const float drag = s.drag > 0 ? std::exp(-s.drag * sec) : 1.0f;
  const bool sway = e.preset == 2 && !s.hasRadial && !s.hasAttract;
  const float x_lo = weather ? -50.0f : -200.0f, x_hi = weather ? 1330.0f : 1480.0f;
  const float y_lo = weather ? -20.0f : -200.0f, y_hi = weather ? 740.0f : 920.0f;
  for (std::size_t i = 0; i < e.particles.size();) {
    ParticleState& p = e.particles[i];
    if (sway) p.vx = std::clamp(p.vx + (e.Rand() * 100.0f - 50.0f) * sec, -80.0f, 80.0f);
    p.vx += s.gravityX * sec;
    p.vy += s.gravityY * sec;
    p.vx *= drag;
    p.vy *= drag;
    p.lifeLeft -= dt;
    p.rotation += p.spin * sec;
    p.x += p.vx * sec;
    p.y += p.vy * sec;
    // Weather particles start beyond the edge they come in from (above the
    // top when falling, below the bottom when rising) and live long enough
    // to cross the screen, so only the edge they head for ends them;
    // otherwise they would be respawned before they ever came into view.
    const bool out_y = weather ? (p.vy < 0 ? p.y < y_lo : p.y > y_hi) : (p.y < y_lo || p.y > y_hi);
    const bool out = p.x < x_lo || p.x > x_hi || out_y;
    if (p.lifeLeft <= 0 || out) {
      if (s.burst) {
        // The last particle fills the gap and i stays put, so the moved one is still stepped in
        // this frame. The order of the particles is not kept.
        p = e.particles.back();
        e.particles.pop_back();
        continue;
      }
      // Respawning in place keeps the count constant; the new particle first moves in the next
      // step.
      SpawnParticle(e, p);
    }
    ++i;
  }
  if (s.burst && e.particles.empty()) {
    StopEmitter(e);
    return false;
  }
  return true;
}

}  // namespace torvex
