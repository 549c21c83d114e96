// Weather over a 2D game (snow, rain, cherry petals): the settings an author
// writes in a small JSON file, and the running effect whose particles fall
// or drift through the part of the world the camera shows. The host owns
// the generator, the file lookup and the drawing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/core/pcg32.h"

namespace torvex {

inline constexpr std::int32_t kWeatherSnow = 0, kWeatherRain = 1, kWeatherSakura = 2;
inline constexpr std::int32_t kWeatherMaxCount = 500;

struct WeatherParticleSettings {
  std::string name;
  std::int32_t count = 100;  ///< 1..500 from the file, 0..500 after Configure
  float windX = 0;           ///< pixels per second across, -2000..2000
  float fallSpeedMin = 0, fallSpeedMax = 0;  ///< pixels per second, positive falls
  float sizeMin = 2, sizeMax = 6;            ///< pixels
  float life = 0;            ///< seconds; the lower bound when lifeMin is not positive
  std::uint32_t colour = 0;  ///< red in bits 0..7, green 8..15, blue 16..23, alpha 24..31
  std::string texture;       ///< empty: plain squares
  std::int32_t spriteFrame = 0;  ///< resolved from texture by the host, 0 none
  std::int32_t preset = kWeatherSnow;
  float windY = 0;           ///< pixels per second down, -2000..2000
  float speed = 1;           ///< the preset's speed factor, 0.01..20
  float driftX = 0;          ///< base horizontal speed
  float driftJitter = 0;     ///< the horizontal speed varies this much either side
  float lifeMin = 0, lifeMax = 0;  ///< seconds
  float alphaMin = 1;        ///< opacity drawn from alphaMin..1
  float flutter = 0;         ///< random change of the horizontal speed per second
  float spin = 0;            ///< largest rotation speed, radians per second
  bool colourGiven = false;
};

/// The part of the world the camera shows, in world pixels.
struct WeatherView2D {
  float left = 0, top = 0, width = 0, height = 0;
};

struct WeatherPoint2D {
  float x = 0, y = 0;
};

/// The running effect. The particles live in parallel arrays; removing one
/// moves the last into its place, so their order is not stable.
struct WeatherParticles2D {
  WeatherParticleSettings settings;
  bool active = false;          ///< new particles replace those that leave
  bool scatterPending = false;  ///< the next fill places particles anywhere in the view
  std::vector<float> x, y, vx, vy, size, alpha, rotation, spinRate, lifeLeft;

  std::int32_t Count() const { return static_cast<std::int32_t>(x.size()); }
  /// (0, 0) for an index outside 0..Count()-1; the other accessors 0.
  WeatherPoint2D Position(std::int32_t i) const;
  float Size(std::int32_t i) const;
  float Alpha(std::int32_t i) const;
  float Rotation(std::int32_t i) const;
};

/// Reads a weather settings file. On failure `out` is undefined and `error`
/// holds the message, which does not name the file ("not a JSON object",
/// "invalid preset/type", "presetType out of range (0..2)"); on success
/// `error` is emptied.
bool ParseWeatherParticleSettings(const std::string& jsonText, WeatherParticleSettings& out, std::string& error);

/// Copies the settings, the count limited to 0..500.
void Configure(WeatherParticles2D& weather, const WeatherParticleSettings& settings);
/// An effect that starts from nothing fills the whole view at its first update.
void Start(WeatherParticles2D& weather);
/// The particles leave the view one by one and are not replaced.
void Stop(WeatherParticles2D& weather);
/// Removes every particle; settings and flags stay.
void Clear(WeatherParticles2D& weather);
/// Advances by `dt` seconds over `view`, drawing from `random`.
void Update(WeatherParticles2D& weather, float dt, const WeatherView2D& view, Pcg32& random);

}  // namespace torvex
