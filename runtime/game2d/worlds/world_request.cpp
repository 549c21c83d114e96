#include "runtime/game2d/worlds/world_request.h"

#include <algorithm>
#include <cmath>

#include "runtime/game2d/tables/table_numbers.h"

namespace torvex {
namespace {

bool ReadSoundNumber(std::string_view text, float* out) {
  double value = 0;
  if (!ParseTableNumber(text, &value) || !std::isfinite(static_cast<float>(value))) return false;
  *out = static_cast<float>(value);
  return true;
}

}  // namespace

SoundSpec2D ParseSoundSpec(std::string_view spec) {
  SoundSpec2D sound;
  const std::size_t tab = spec.find('\t');
  if (tab == std::string_view::npos) {
    sound.name = std::string(spec);
    return sound;
  }
  sound.name = std::string(spec.substr(0, tab));
  const std::string_view rest = spec.substr(tab + 1);
  const std::size_t second = rest.find('\t');
  sound.volumeGiven = ReadSoundNumber(rest.substr(0, second), &sound.volume);
  if (second != std::string_view::npos) sound.panGiven = ReadSoundNumber(rest.substr(second + 1), &sound.pan);
  return sound;
}

float DistanceFade(float near, float far, float x, float y, float listener_x, float listener_y) {
  if (!(far > near)) return 1.0f;
  const double d = std::hypot(static_cast<double>(x) - listener_x, static_cast<double>(y) - listener_y);
  if (!std::isfinite(d) || d <= near) return 1.0f;
  if (d >= far) return 0.0f;
  return std::clamp(static_cast<float>(1.0 - (d - near) / (static_cast<double>(far) - near)), 0.0f, 1.0f);
}

}  // namespace torvex
