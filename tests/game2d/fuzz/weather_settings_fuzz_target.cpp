// Fuzz entry of weather settings: the reader answers one of its three
// messages or settings within their limits, and the effect over those
// settings keeps its count and finite particles through a few updates,
// a camera jump and a stop.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "runtime/game2d/common/weather_particles.h"

namespace {

bool WeatherFuzzFinite(const torvex::WeatherParticles2D& w) {
  for (std::int32_t i = 0; i < w.Count(); ++i) {
    if (!std::isfinite(w.Position(i).x) || !std::isfinite(w.Position(i).y) || !std::isfinite(w.Size(i))) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  torvex::WeatherParticleSettings settings;
  std::string error;
  if (!torvex::ParseWeatherParticleSettings(text, settings, error)) {
    const bool known = error.rfind("not a JSON object", 0) == 0 ||
                       error == "invalid preset/type" || error == "presetType out of range (0..2)";
    if (!known) __builtin_trap();
    return 0;
  }
  if (!error.empty() || settings.count < 1 || settings.count > 500 || settings.preset < 0 || settings.preset > 2 ||
      !(settings.sizeMin >= 1) || settings.sizeMax > 256 || settings.sizeMax < settings.sizeMin ||
      !(settings.speed >= 0.01f && settings.speed <= 20) || !(std::fabs(settings.windX) <= 2000) ||
      !(std::fabs(settings.windY) <= 2000)) {
    __builtin_trap();
  }
  torvex::WeatherParticles2D weather;
  torvex::Configure(weather, settings);
  torvex::Start(weather);
  torvex::Pcg32 random;
  const torvex::WeatherView2D views[] = {{0, 0, 640, 360}, {0, 0, 640, 360}, {-9000, 40000, 320, 180}, {5, 5, 0, 0}};
  for (const torvex::WeatherView2D& view : views) {
    torvex::Update(weather, 1.0f / 60, view, random);
    if (weather.Count() != settings.count || !WeatherFuzzFinite(weather)) __builtin_trap();
  }
  torvex::Stop(weather);
  for (int i = 0; i < 4; ++i) torvex::Update(weather, 2.0f, views[0], random);
  if (weather.Count() > settings.count || !WeatherFuzzFinite(weather)) __builtin_trap();
  return 0;
}
