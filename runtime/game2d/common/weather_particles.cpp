/*
 * Reads weather settings from JSON and keeps a field of drifting particles filled around the view.
 * ParseWeatherParticleSettings merges the author's values with one of three preset rows, and
 * Configure stores the result. Start, Stop and Clear only change the state; Update does the
 * spawning, moving, wrapping and removing. A particle is one index across nine parallel arrays, so
 * these must keep equal lengths.
 */
#include "runtime/game2d/common/weather_particles.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/text.h"
#include "runtime/core/json_parser.h"

namespace torvex {
namespace {

constexpr float kWeatherTwoPi = 6.28318530717958647692f;
// The caller names the file: the messages say only what is wrong in it.
constexpr char kWeatherNotObject[] = "not a JSON object";

// A JSON string, trimmed of spaces, tabs, CR and LF.
bool WeatherString(const JsonValue& value, std::string& out) {
  if (!value.IsString()) return false;
  out = Trim(value.AsString());
  return true;
}

// A finite JSON number equal to its floor and within the int32 range.
bool WeatherInteger(const JsonValue& value, std::int32_t& out) {
  if (!value.IsNumber()) return false;
  const double n = value.number;
  if (!std::isfinite(n) || n != std::floor(n) || n < std::numeric_limits<std::int32_t>::min() ||
      n > std::numeric_limits<std::int32_t>::max()) {
    return false;
  }
  out = static_cast<std::int32_t>(n);
  return true;
}

// An array of exactly `count` elements, each passing `read`.
template <typename T, typename Read>
bool WeatherArray(const JsonValue& value, std::size_t count, T* out, Read read) {
  // A failure may come after earlier elements were written: [5, "x"] leaves 5 in out[0], so
  // callers must reset or ignore the buffer.
  if (!value.IsArray() || value.Count() != count) return false;
  for (std::size_t i = 0; i < count; ++i) {
    if (!read(value.At(i), out[i])) return false;
  }
  return true;
}

bool WeatherNumber(const JsonValue& value, double& out) {
  if (!value.IsNumber()) return false;
  out = value.number;
  return true;
}

float WeatherWind(double value) {
  if (!std::isfinite(value)) return 0;
  return static_cast<float>(std::clamp(value, -2000.0, 2000.0));
}

// The member under `first`, else under `second`, read by `read`.
template <typename T, typename Read>
bool WeatherMember(const JsonValue& root, const char* first, const char* second, T& out, Read read) {
  return read(root.Find(first), out) || (second != nullptr && read(root.Find(second), out));
}

struct WeatherPresetRow {
  float fallMin, fallMax, driftX, driftJitter, lifeMin, lifeMax, alphaMin, flutter, spin;
  std::uint32_t colour;
};

constexpr std::uint32_t WeatherRgba(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
  return r | (g << 8) | (b << 16) | (a << 24);
}

// Indexed by preset, so the rows keep the order snow, rain, sakura; the columns follow
// WeatherPresetRow.
constexpr WeatherPresetRow kWeatherPresets[3] = {
    {30, 80, 0, 20, 5, 12, 0.4f, 0, 0, WeatherRgba(255, 255, 255, 200)},
    {300, 600, 0, 5, 1, 3, 0.65f, 0, 0, WeatherRgba(200, 220, 255, 215)},
    {20, 60, 30, 50, 6, 15, 0.4f, 50, 2, WeatherRgba(255, 180, 200, 200)},
};

bool ReadWeatherPreset(const JsonValue& root, std::int32_t& preset, std::string& error) {
  std::string word;
  // A string here wins over presetType, and an unknown word fails the parse rather than falling
  // through to it.
  if (WeatherMember(root, "preset", "type", word, WeatherString)) {
    word = AsciiToLower(word);
    if (word == "snow" || word == "0") {
      preset = kWeatherSnow;
    } else if (word == "rain" || word == "1") {
      preset = kWeatherRain;
    } else if (word == "sakura" || word == "2") {
      preset = kWeatherSakura;
    } else {
      error = "invalid preset/type";
      return false;
    }
    return true;
  }
  std::int32_t number = 0;
  if (WeatherMember(root, "presetType", "preset_type", number, WeatherInteger)) {
    if (number < 0 || number > 2) {
      error = "presetType out of range (0..2)";
      return false;
    }
    preset = number;
    return true;
  }
  preset = kWeatherSnow;
  return true;
}

void ReadWeatherSize(const JsonValue& root, WeatherParticleSettings& s) {
  std::int32_t pair[2] = {2, 6};
  if (!WeatherArray(root.Find("size"), 2, pair, WeatherInteger)) {
    pair[0] = pair[1] = 0;
    if (!WeatherInteger(root.Find("minSize"), pair[0])) pair[0] = 2;
    if (!WeatherInteger(root.Find("maxSize"), pair[1])) pair[1] = 6;
  }
  const std::int32_t low = std::clamp(pair[0], 1, 256);
  s.sizeMin = static_cast<float>(low);
  // A maximum under the minimum is raised to it: 10 and 4 give 10 and 10.
  s.sizeMax = static_cast<float>(std::clamp(pair[1], low, 256));
}

float WeatherSpan(float low, float high, float u) { return low + u * (std::max(low, high) - low); }

// Writes all nine arrays at i, so a fresh slot and a reused one are treated alike. The random
// draws come in a fixed order, with one more when spin is above 0; reordering them changes what a
// given seed produces.
void SpawnWeatherParticle(WeatherParticles2D& w, std::size_t i, const WeatherView2D& view, bool scatter,
                          Pcg32& random) {
  const WeatherParticleSettings& s = w.settings;
  const float margin = s.sizeMax + 50;
  const float u1 = random.NextUniform();
  w.x[i] = view.left - margin + u1 * (view.width + 2 * margin);
  const float u2 = random.NextUniform();
  w.size[i] = WeatherSpan(s.sizeMin, s.sizeMax, random.NextUniform());
  w.alpha[i] = s.alphaMin + random.NextUniform() * (1 - s.alphaMin);
  // Drift plus wind, give or take the jitter: sakura without wind gets from 30 - 50 = -20 up to 30
  // + 50 = 80.
  w.vx[i] = s.driftX + s.windX - s.driftJitter + random.NextUniform() * 2 * s.driftJitter;
  const float vy = WeatherSpan(s.fallSpeedMin, s.fallSpeedMax, random.NextUniform()) + s.windY;
  w.vy[i] = vy;
  const float lo = s.lifeMin > 0 ? s.lifeMin : s.life;
  const float hi = std::max(s.lifeMax, lo);
  const float life = lo + random.NextUniform() * (hi - lo);
  if (s.spin > 0) {
    w.spinRate[i] = random.NextUniform() * 2 * s.spin - s.spin;
    w.rotation[i] = u2 * kWeatherTwoPi;
  } else {
    w.spinRate[i] = w.rotation[i] = 0;
  }
  // Scattered particles start anywhere in the view; others start outside the edge they enter by,
  // the lower one when wind drives them upwards. With height 720 and sizeMax 6 a falling one
  // starts 6 to 222 above the top.
  if (scatter) {
    w.y[i] = view.top + u2 * view.height;
  } else if (vy < 0) {
    w.y[i] = view.top + view.height + 0.15f * view.height * u2 + s.sizeMax;
  } else {
    w.y[i] = view.top - 0.3f * view.height * u2 - s.sizeMax;
  }
  const float speed = std::fabs(vy);
  // Stretches the life of slow particles so that they can cross the view: at speed 30 and height
  // 720 it is at least 1.4 * 720 / 30 = 33.6 s. Up to speed 1 the drawn life stands, as the
  // quotient would grow without bound near 0.
  w.lifeLeft[i] = speed > 1 ? std::max(life, 1.4f * view.height / speed) : life;
}

template <typename F>
void ForEachWeatherArray(WeatherParticles2D& w, F f) {
  // The one list of the particle arrays: an array left out here would get out of step with the
  // rest.
  for (std::vector<float>* a : {&w.x, &w.y, &w.vx, &w.vy, &w.size, &w.alpha, &w.rotation, &w.spinRate, &w.lifeLeft}) {
    f(*a);
  }
}

// Moves the last particle into slot i, so the order is not kept and the caller must look at i
// again.
void RemoveWeatherParticle(WeatherParticles2D& w, std::size_t i) {
  ForEachWeatherArray(w, [i](std::vector<float>& a) {
    a[i] = a.back();
    a.pop_back();
  });
}

float WeatherAt(const std::vector<float>& values, std::int32_t i) {
  return i >= 0 && static_cast<std::size_t>(i) < values.size() ? values[static_cast<std::size_t>(i)] : 0.0f;
}

}  // namespace

bool ParseWeatherParticleSettings(const std::string& jsonText, WeatherParticleSettings& out, std::string& error) {
  JsonValue root;
  JsonParser parser{jsonText.data(), jsonText.size()};
  if (!parser.Parse(root)) {
    error = kWeatherNotObject;
    if (!parser.error.empty()) error += " (" + parser.error + ")";
    return false;
  }
  if (!root.IsObject()) {
    error = kWeatherNotObject;
    return false;
  }
  // Filled locally and moved to out at the end, so a failed parse leaves out as it was.
  WeatherParticleSettings s;
  if (!WeatherMember(root, "id", "name", s.name, WeatherString)) s.name.clear();
  if (!ReadWeatherPreset(root, s.preset, error)) return false;

  if (!WeatherMember(root, "count", "maxParticles", s.count, WeatherInteger)) s.count = 100;
  s.count = std::clamp(s.count, 1, kWeatherMaxCount);

  double wind[2] = {0, 0};
  if (!WeatherArray(root.Find("wind"), 2, wind, WeatherNumber)) {
    wind[0] = wind[1] = 0;
    WeatherNumber(root.Find("windX"), wind[0]);
    WeatherNumber(root.Find("windY"), wind[1]);
  }
  s.windX = WeatherWind(wind[0]);
  s.windY = WeatherWind(wind[1]);

  double speed = 1;
  // Only an unusable value falls back to 1; a speed of 0 is clamped to 0.01. It scales the fall
  // speeds, not wind or drift.
  if (!WeatherNumber(root.Find("speed"), speed) || !std::isfinite(speed)) speed = 1;
  s.speed = static_cast<float>(std::clamp(speed, 0.01, 20.0));

  ReadWeatherSize(root, s);

  std::int32_t rgba[4] = {0, 0, 0, 0};
  const auto four = [](const JsonValue& v, std::int32_t (&c)[4]) { return WeatherArray(v, 4, c, WeatherInteger); };
  if (four(root.Find("color"), rgba) || four(root.Find("rgba"), rgba)) {
    s.colour = 0;
    // Red goes into the lowest byte, as in WeatherRgba: [300, 0, 0, 128] is clamped and packed to
    // 0x800000FF.
    for (int i = 0; i < 4; ++i) s.colour |= static_cast<std::uint32_t>(std::clamp(rgba[i], 0, 255)) << (8 * i);
    s.colourGiven = true;
  }
  if (!WeatherMember(root, "texture", "sprite", s.texture, WeatherString)) s.texture.clear();

  const WeatherPresetRow& row = kWeatherPresets[s.preset];
  s.fallSpeedMin = row.fallMin * s.speed;
  s.fallSpeedMax = row.fallMax * s.speed;
  if (s.preset == kWeatherRain) {
    s.sizeMin = 2;
    s.sizeMax = 4;
  }
  s.driftX = row.driftX;
  s.driftJitter = row.driftJitter;
  s.lifeMin = row.lifeMin;
  s.lifeMax = row.lifeMax;
  s.life = row.lifeMax;
  s.alphaMin = row.alphaMin;
  s.flutter = row.flutter;
  s.spin = row.spin;
  // Decided by a flag and not by a zero test, because [0, 0, 0, 0] is a colour that can be given.
  if (!s.colourGiven) s.colour = row.colour;
  s.spriteFrame = 0;
  out = std::move(s);
  error.clear();
  return true;
}

WeatherPoint2D WeatherParticles2D::Position(std::int32_t i) const { return {WeatherAt(x, i), WeatherAt(y, i)}; }
float WeatherParticles2D::Size(std::int32_t i) const { return WeatherAt(size, i); }
float WeatherParticles2D::Alpha(std::int32_t i) const { return WeatherAt(alpha, i); }
float WeatherParticles2D::Rotation(std::int32_t i) const { return WeatherAt(rotation, i); }

// Unlike the parser this lets count be 0. Living particles keep their fall speeds and sizes until
// they respawn; the new count takes effect in the next active Update.
void Configure(WeatherParticles2D& weather, const WeatherParticleSettings& settings) {
  weather.settings = settings;
  weather.settings.count = std::clamp(settings.count, 0, kWeatherMaxCount);
}

void Start(WeatherParticles2D& weather) {
  weather.active = true;
  // An empty field is to be scattered over the view at once; with particles still alive this asks
  // for no scatter.
  if (weather.x.empty()) weather.scatterPending = true;
}

// The living particles go on in Update and are removed as they leave or expire.
void Stop(WeatherParticles2D& weather) { weather.active = false; }

void Clear(WeatherParticles2D& weather) {
  ForEachWeatherArray(weather, [](std::vector<float>& a) { a.clear(); });
}

void Update(WeatherParticles2D& weather, float dt, const WeatherView2D& view, Pcg32& random) {
  // A view without area, NaN included, changes nothing, and a pending scatter keeps waiting.
  if (!(view.width > 0) || !(view.height > 0)) return;
  WeatherParticles2D& w = weather;
  const WeatherParticleSettings& s = w.settings;
  const float margin = s.sizeMax + 50;
  if (w.active) {
    const bool scatter = w.scatterPending;
    w.scatterPending = false;
    const auto target = static_cast<std::size_t>(std::max(s.count, 0));
    while (w.x.size() < target) {
      ForEachWeatherArray(w, [](std::vector<float>& a) { a.push_back(0); });
      SpawnWeatherParticle(w, w.x.size() - 1, view, scatter, random);
    }
    while (w.x.size() > target) ForEachWeatherArray(w, [](std::vector<float>& a) { a.pop_back(); });
  }
  const float t = std::max(dt, 0.0f);
  const float span = view.width + 2 * margin;
  const float left_edge = view.left - margin;
  // No step in the header: a removal puts another particle at i, and that one has yet to be moved.
  for (std::size_t i = 0; i < w.x.size();) {
    if (s.flutter > 0) {
      w.vx[i] += (random.NextUniform() * 2 * s.flutter - s.flutter) * t;
      w.vx[i] = std::clamp(w.vx[i], -80.0f, 80.0f);
    }
    w.x[i] += t * w.vx[i];
    w.y[i] += t * w.vy[i];
    w.rotation[i] += t * w.spinRate[i];
    w.lifeLeft[i] -= t;
    // Wrapping by span keeps the overshoot: 3 past the left edge becomes 3 inside the right one.
    if (w.x[i] < left_edge) {
      w.x[i] += span;
    } else if (w.x[i] > left_edge + span) {
      w.x[i] -= span;
    }
    // out means it left by the edge it was heading for; far means it lies more than a view height
    // short of the view, as after the view jumps. Far ones are scattered over the view at once,
    // the others enter by the edge again.
    bool out = false, far = false;
    if (w.vy[i] >= 0) {
      out = w.y[i] > view.top + view.height + margin;
      far = w.y[i] < view.top - view.height - margin;
    } else {
      out = w.y[i] < view.top - margin;
      far = w.y[i] > view.top + 2 * view.height + margin;
    }
    if (out || far || w.lifeLeft[i] <= 0) {
      if (w.active) {
        SpawnWeatherParticle(w, i, view, far, random);
        ++i;
      } else {
        RemoveWeatherParticle(w, i);
      }
    } else {
      ++i;
    }
  }
}

}  // namespace torvex
