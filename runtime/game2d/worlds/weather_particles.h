// Falling weather over a 2D world (snow, rain, blossom): its settings read
// from a JSON object and the particles, which live in world pixels around
// the part of the world the camera shows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/core/pcg32.h"

namespace torvex {

/// 0 snow, 1 rain, 2 blossom.
inline constexpr std::int32_t kWeatherSnow = 0, kWeatherRain = 1, kWeatherBlossom = 2;

struct WeatherSettings2D {
  std::string name;
  std::int32_t preset = kWeatherSnow;
  std::int32_t count = 120;   ///< particles alive at most
  float wind = 0;             ///< pixels a second across
  float speed = 60;           ///< pixels a second down
  float size = 4;             ///< pixels
  std::uint32_t color = 0xFFFFFFFFu;  ///< alpha in the high byte
  std::string texture;        ///< a sprite reference; empty: the disc
  std::int32_t textureId = 0;  ///< the sprite it resolved to, 0 none
};

struct WeatherParticle2D {
  float x = 0, y = 0, size = 0, rotation = 0, alpha = 1;  ///< rotation in radians
  float vx = 0, vy = 0, spin = 0;
};

struct WeatherView2D {
  float x = 0, y = 0, width = 0, height = 0;
};

/// Reads a settings text: a JSON object with name (or id), preset (or
/// type: "snow", "rain", "sakura"/"blossom" or 0..2), count, wind, speed,
/// size, color ("#RRGGBB", "#AARRGGBB" or a number) and texture (or
/// sprite). `settings` changes only on success.
bool ParseWeatherSettings(const std::string& text, WeatherSettings2D* settings, std::string* error);

class WeatherParticles2D final {
 public:
  static constexpr std::int32_t kMaxCount = 2000;

  void Apply(const WeatherSettings2D& settings);
  /// Drops the particles; the weather is on again with the settings.
  void Restart();
  /// Off, without particles.
  void Clear();
  /// Births up to the count and moves every particle; the ones that left
  /// the view (with a margin) are dropped.
  void Step(float dt, const WeatherView2D& view, Pcg32* random);

  bool On() const { return m_on; }
  const WeatherSettings2D& Settings() const { return m_settings; }
  const std::vector<WeatherParticle2D>& Particles() const { return m_particles; }
  /// The view rectangle of the last step.
  const WeatherView2D& LastView() const { return m_lastView; }
  /// Steps since the last Restart.
  std::int32_t StepCount() const { return m_steps; }

 private:
  WeatherSettings2D m_settings;
  bool m_on = false;
  std::vector<WeatherParticle2D> m_particles;
  WeatherView2D m_lastView;
  std::int32_t m_steps = 0;
  float m_birthCredit = 0;
};

}  // namespace torvex
