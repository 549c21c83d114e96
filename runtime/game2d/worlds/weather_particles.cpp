/*
 * Reads weather settings from JSON and lets snow, rain or blossom particles fall through the view.
 * ParseWeatherSettings fills a settings struct, Apply hands it to the particle set, and Step then
 * creates, moves and removes particles. Births happen only while m_on is set, which Restart does
 * and Clear undoes. The random source comes from the caller.
 */
#include "runtime/game2d/worlds/weather_particles.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "runtime/core/json_parser.h"

namespace torvex {
namespace {

// A number is stored unchecked, and the caller tests its range; the fallback of -1 fails that
// test. An unknown word returns false and leaves the preset as it was.
bool ReadWeatherPreset(const JsonValue& value, std::int32_t* preset) {
  if (value.IsNumber()) {
    *preset = value.AsInt(-1);
    return true;
  }
  const std::string& word = value.AsString();
  if (word == "snow") *preset = kWeatherSnow;
  else if (word == "rain") *preset = kWeatherRain;
  else if (word == "sakura" || word == "blossom") *preset = kWeatherBlossom;
  else return false;
  return true;
}

// "#RRGGBB" (opaque), "#AARRGGBB" or a number.
bool ReadWeatherColour(const JsonValue& value, std::uint32_t* colour) {
  if (value.IsNumber()) {
    const std::int64_t number = value.AsInt64(-1);
    // The number is taken as the full 32-bit value with its own alpha byte. Unlike "#FF0000", the
    // number 16711680 (0x00FF0000) therefore has alpha 0.
    if (number < 0 || number > 0xFFFFFFFFLL) return false;
    *colour = static_cast<std::uint32_t>(number);
    return true;
  }
  const std::string& text = value.AsString();
  if (text.size() != 7 && text.size() != 9) return false;
  if (text[0] != '#') return false;
  std::uint32_t parsed = 0;
  const auto [end, ec] = std::from_chars(text.data() + 1, text.data() + text.size(), parsed, 16);
  // from_chars stops quietly at the first character that isn't a hex digit, so "#12G456" would
  // pass as 0x12 without the check of the end.
  if (ec != std::errc() || end != text.data() + text.size()) return false;
  *colour = text.size() == 7 ? 0xFF000000u | parsed : parsed;
  return true;
}

// The first key wins whenever it is present, even if its value is null; the second is only a
// substitute name.
const JsonValue& WeatherMemberOf(const JsonValue& root, const char* a, const char* b) {
  return root.Contains(a) ? root.Find(a) : root.Find(b);
}

float WeatherSpread(Pcg32* random, float low, float high) { return low + (high - low) * random->NextUniform(); }

}  // namespace

bool ParseWeatherSettings(const std::string& text, WeatherSettings2D* settings, std::string* error) {
  error->clear();
  JsonValue root;
  JsonParser parser{text.data(), text.size()};
  if (!parser.Parse(root) || !root.IsObject()) {
    *error = "particle.json is not a JSON object";
    return false;
  }
  // Works on a copy, so a failure further down leaves the caller's settings untouched. Most keys
  // that are absent keep the value already held, but name and texture are read afresh each time.
  WeatherSettings2D read = *settings;
  read.name = WeatherMemberOf(root, "name", "id").AsString();
  const JsonValue& preset = WeatherMemberOf(root, "preset", "type");
  if (!preset.IsNull()) {
    if (!ReadWeatherPreset(preset, &read.preset)) {
      *error = "invalid preset/type in particle.json";
      return false;
    }
    if (read.preset < kWeatherSnow || read.preset > kWeatherBlossom) {
      *error = "presetType out of range (0..2)";
      return false;
    }
  }
  read.count = std::clamp(root.Find("count").AsInt(read.count), 0, WeatherParticles2D::kMaxCount);
  const auto finite = [&root](const char* key, float fallback) {
    const double value = root.Find(key).AsNumber(fallback);
    return std::isfinite(value) ? static_cast<float>(value) : fallback;
  };
  read.wind = finite("wind", read.wind);
  read.speed = finite("speed", read.speed);
  read.size = std::max(0.0f, finite("size", read.size));
  const JsonValue& colour = WeatherMemberOf(root, "color", "colour");
  if (!colour.IsNull() && !ReadWeatherColour(colour, &read.color)) {
    *error = "invalid color in particle.json";
    return false;
  }
  read.texture = WeatherMemberOf(root, "texture", "sprite").AsString();
  read.textureId = 0;
  *settings = read;
  return true;
}

// Particles already falling keep the size and speed they were born with. A lower count removes
// none of them; births just pause until enough have left.
void WeatherParticles2D::Apply(const WeatherSettings2D& settings) { m_settings = settings; }

void WeatherParticles2D::Restart() {
  m_particles.clear();
  m_steps = 0;
  m_birthCredit = 0;
  m_on = true;
}

void WeatherParticles2D::Clear() {
  m_particles.clear();
  m_birthCredit = 0;
  m_on = false;
}

void WeatherParticles2D::Step(float dt, const WeatherView2D& view, Pcg32* random) {
  ++m_steps;
  m_lastView = view;
  const float margin = m_settings.size * 4 + 16;
  const float fall = m_settings.speed * (m_settings.preset == kWeatherRain ? 4.0f : 1.0f);
  // New particles enter across the top edge at the rate that keeps the
  // count filled while they fall through the view.
  if (m_on && m_settings.count > 0 && view.height > 0 && fall > 0) {
    const float lifetime = (view.height + 2 * margin) / fall;
    // Births build up as fractions. With count 100, size 3, height 600 and speed 100 for snow, the
    // margin is 28 and the lifetime 656 / 100 = 6.56 s, so a step of 0.016 s adds about 0.24 and,
    // from zero, the fifth step makes the first particle.
    m_birthCredit += static_cast<float>(m_settings.count) * dt / std::max(lifetime, 0.001f);
    while (m_birthCredit >= 1 && static_cast<std::int32_t>(m_particles.size()) < m_settings.count) {
      m_birthCredit -= 1;
      WeatherParticle2D p;
      p.x = WeatherSpread(random, view.x - margin, view.x + view.width + margin);
      p.y = view.y - margin * WeatherSpread(random, 0.0f, 1.0f);
      p.size = m_settings.size * WeatherSpread(random, 0.6f, 1.4f);
      // Rain takes no random number here, nor does spin outside blossom, so the preset changes the
      // sequence the later draws get.
      p.vx = m_settings.wind + (m_settings.preset == kWeatherRain ? 0 : WeatherSpread(random, -10.0f, 10.0f));
      p.vy = fall * WeatherSpread(random, 0.8f, 1.2f);
      p.spin = m_settings.preset == kWeatherBlossom ? WeatherSpread(random, -1.5f, 1.5f) : 0;
      p.alpha = WeatherSpread(random, 0.6f, 1.0f);
      m_particles.push_back(p);
    }
    // While the set is full the credit would go on growing; the cap prevents a burst once places
    // become free.
    m_birthCredit = std::min(m_birthCredit, 1.0f);
  }
  for (WeatherParticle2D& p : m_particles) {
    p.x += p.vx * dt;
    p.y += p.vy * dt;
    p.rotation += p.spin * dt;
  }
  // Nothing is removed above the view, as particles start there. The side limit is twice the
  // margin, whereas births reach out only one margin, so a particle born at the edge has room to
  // drift.
  std::erase_if(m_particles, [&view, margin](const WeatherParticle2D& p) {
    return p.y > view.y + view.height + margin || p.x < view.x - 2 * margin || p.x > view.x + view.width + 2 * margin;
  });
}

}  // namespace torvex
