// Weather particles: the settings file with its presets, aliases and
// limits, and the running effect's fill, drain, draws and view rules.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "runtime/game2d/common/weather_particles.h"

namespace torvex {
namespace {

// Parses JSON that must be accepted. The error starts as "stale" to show that a successful parse
// empties it, not merely leaves it alone.
WeatherParticleSettings WeatherTestRead(const std::string& json) {
  WeatherParticleSettings s;
  std::string error = "stale";
  EXPECT_TRUE(ParseWeatherParticleSettings(json, s, error)) << json << ": " << error;
  EXPECT_EQ(error, "") << json;
  return s;
}

// Each row is parsed into fresh settings, so whatever a check does not find in its JSON comes from
// the defaults or the preset.
TEST(WeatherSettingsTest, KeysAliasesPresetsAndLimits) {
  using Check = std::function<void(const WeatherParticleSettings&)>;
  struct Case {
    const char* json;
    Check check;
  };
  const Case cases[] = {
      {R"({"preset": " RAIN "})",
       [](const WeatherParticleSettings& s) {
         EXPECT_EQ(s.preset, kWeatherRain);
         EXPECT_EQ(s.fallSpeedMin, 300.0f);
         EXPECT_EQ(s.fallSpeedMax, 600.0f);
         // Red sits in the lowest byte and alpha in the highest: C8 is 200, DC 220, FF 255 and D7
         // 215.
         EXPECT_EQ(s.colour, 0xD7FFDCC8u);  // 200, 220, 255, 215
         EXPECT_FALSE(s.colourGiven);
       }},
      {R"({"preset": 1})", [](const WeatherParticleSettings& s) { EXPECT_EQ(s.preset, kWeatherSnow); }},
      {R"({"presetType": 1.5})", [](const WeatherParticleSettings& s) { EXPECT_EQ(s.preset, kWeatherSnow); }},
      {R"({"type": "2", "preset_type": 0})",
       [](const WeatherParticleSettings& s) {
         // "type" wins over "preset_type" here, and a digit in a string is taken as the preset's
         // number.
         EXPECT_EQ(s.preset, kWeatherSakura);
         EXPECT_EQ(s.flutter, 50.0f);
         EXPECT_EQ(s.spin, 2.0f);
         EXPECT_EQ(s.driftX, 30.0f);
         EXPECT_EQ(s.life, 15.0f);
       }},
      {R"({"count": 0})", [](const WeatherParticleSettings& s) { EXPECT_EQ(s.count, 1); }},
      {R"({"count": 9999})", [](const WeatherParticleSettings& s) { EXPECT_EQ(s.count, 500); }},
      {R"({"count": 10.5, "maxParticles": 40})", [](const WeatherParticleSettings& s) { EXPECT_EQ(s.count, 40); }},
      {R"({"wind": [10, "x"], "windX": 5})",
       [](const WeatherParticleSettings& s) {
         // One bad element drops the whole wind pair, so its 10 is not used and windX supplies the
         // 5. With a good pair, as in the next row, windX is ignored.
         EXPECT_EQ(s.windX, 5.0f);
         EXPECT_EQ(s.windY, 0.0f);
       }},
      {R"({"wind": [10, 20], "windX": 5})",
       [](const WeatherParticleSettings& s) {
         EXPECT_EQ(s.windX, 10.0f);
         EXPECT_EQ(s.windY, 20.0f);
       }},
      {R"({"windX": -5000, "windY": "3"})",
       [](const WeatherParticleSettings& s) {
         EXPECT_EQ(s.windX, -2000.0f);
         EXPECT_EQ(s.windY, 0.0f) << "a string is no number";
       }},
      {R"({"size": [300, 2]})",
       [](const WeatherParticleSettings& s) {
         // The minimum is limited first, 300 to 256, and a maximum below it is raised to match: 2
         // becomes 256.
         EXPECT_EQ(s.sizeMin, 256.0f);
         EXPECT_EQ(s.sizeMax, 256.0f);
       }},
      {R"({"minSize": 0, "maxSize": 3})",
       [](const WeatherParticleSettings& s) {
         EXPECT_EQ(s.sizeMin, 1.0f);
         EXPECT_EQ(s.sizeMax, 3.0f);
       }},
      {R"({"preset": "rain", "size": [10, 20]})",
       [](const WeatherParticleSettings& s) {
         // The file's 10 and 20 do not come through with rain; the sizes end as 2 and 4.
         EXPECT_EQ(s.sizeMin, 2.0f);
         EXPECT_EQ(s.sizeMax, 4.0f);
       }},
      {R"({"speed": 0})", [](const WeatherParticleSettings& s) { EXPECT_FLOAT_EQ(s.speed, 0.01f); }},
      {R"({"speed": 100})",
       [](const WeatherParticleSettings& s) {
         // The fall speeds already include the limited factor: 600 and 1600 are 30 and 80 for each
         // unit of speed.
         EXPECT_EQ(s.speed, 20.0f);
         EXPECT_EQ(s.fallSpeedMin, 600.0f);
         EXPECT_EQ(s.fallSpeedMax, 1600.0f);
       }},
      {R"({"color": [300, -5, 128, 255]})",
       [](const WeatherParticleSettings& s) {
         // Each channel is limited to 0..255 before packing: 300 gives FF, -5 gives 00, 128 gives
         // 80.
         EXPECT_EQ(s.colour, 0xFF8000FFu);
         EXPECT_TRUE(s.colourGiven);
       }},
      {R"({"color": [1, 2, 3], "preset": "sakura"})",
       [](const WeatherParticleSettings& s) {
         EXPECT_EQ(s.colour, 0xC8C8B4FFu) << "three elements are ignored";
         EXPECT_FALSE(s.colourGiven);
       }},
      {R"({"color": "red", "rgba": [1, 2, 3, 4]})",
       [](const WeatherParticleSettings& s) { EXPECT_EQ(s.colour, 0x04030201u); }},
      {R"({"id": " 粉雪 ", "name": "x", "sprite": "fx:flake"})",
       [](const WeatherParticleSettings& s) {
         // "id" wins over "name" and loses its outer spaces. The numbers below are what a file
         // gets that names no preset.
         EXPECT_EQ(s.name, "粉雪");
         EXPECT_EQ(s.texture, "fx:flake");
         EXPECT_EQ(s.count, 100);
         EXPECT_EQ(s.sizeMin, 2.0f);
         EXPECT_EQ(s.sizeMax, 6.0f);
         EXPECT_EQ(s.life, 12.0f);
         EXPECT_EQ(s.lifeMin, 5.0f);
       }},
  };
  for (const Case& c : cases) {
    // The checks do not print the JSON themselves; the trace adds it to their failures.
    SCOPED_TRACE(c.json);
    c.check(WeatherTestRead(c.json));
  }
}

TEST(WeatherSettingsTest, BadFilesGiveOneOfThreeMessages) {
  // The brackets balance, so the text is well formed and only its depth can make the parser refuse
  // it.
  const std::string deep = std::string(200, '[') + std::string(200, ']');
  struct Case {
    std::string json;
    std::string error;  // a prefix when it ends in "("
  };
  // A bad number and a bad name give different messages. An empty "preset" is an error in itself:
  // the valid "type" beside it is not tried.
  const Case cases[] = {
      {"[1, 2]", "not a JSON object"},
      {"\"snow\"", "not a JSON object"},
      {"{\"presetType\": 3}", "presetType out of range (0..2)"},
      {"{\"preset_type\": -1}", "presetType out of range (0..2)"},
      {"{\"type\": \"hail\"}", "invalid preset/type"},
      {"{\"preset\": \"\", \"type\": \"rain\"}", "invalid preset/type"},
      {"{\"count\": 5,", "not a JSON object (位置 "},
      {"snow please", "not a JSON object (位置 "},
      {"{\"a\": " + deep + "}", "not a JSON object (位置 "},
  };
  for (const Case& c : cases) {
    WeatherParticleSettings s;
    std::string error;
    EXPECT_FALSE(ParseWeatherParticleSettings(c.json, s, error)) << c.json;
    // Syntax errors end with a position. Only the text before it and the closing bracket are
    // compared, so the position itself is not fixed by the test.
    if (c.error.ends_with("位置 ")) {
      EXPECT_TRUE(error.starts_with(c.error) && error.ends_with(")")) << error;
    } else {
      EXPECT_EQ(error, c.error) << c.json;
    }
  }
}

// Returns an effect that is configured and started but still has no particles; the first Update
// with a usable view creates them.
WeatherParticles2D WeatherTestStarted(const std::string& json) {
  WeatherParticles2D w;
  Configure(w, WeatherTestRead(json));
  Start(w);
  return w;
}

TEST(WeatherParticlesTest, AnEffectStartedFromNothingFillsTheViewInTheDrawOrder) {
  // The origin is not zero, so a position that forgets to add it shows up.
  const WeatherView2D view{100, 50, 640, 360};
  WeatherParticles2D w = WeatherTestStarted(R"({"preset": "sakura", "count": 1, "size": [4, 4]})");
  Pcg32 random;
  // The copy replays the numbers Update is about to draw, which lets the test compute the expected
  // place. A change in the number or order of draws breaks it.
  Pcg32 copy = random;
  // A step of 0 seconds creates the particle without moving it.
  Update(w, 0, view, random);
  ASSERT_EQ(w.Count(), 1);
  // x from the first draw, y and the angle from the second (scattered).
  const float u1 = copy.NextUniform(), u2 = copy.NextUniform();
  // The size plus 50 is added on both sides: x runs from 100 - 54 = 46 over 640 + 108 = 748
  // pixels, to 794.
  const float margin = 4 + 50;
  EXPECT_FLOAT_EQ(w.Position(0).x, 100 - margin + u1 * (640 + 2 * margin));
  EXPECT_FLOAT_EQ(w.Position(0).y, 50 + u2 * 360);
  EXPECT_FLOAT_EQ(w.Rotation(0), u2 * 6.2831853f);
  EXPECT_FALSE(w.scatterPending);

  // The same seed gives the same particles; accessors past the end give 0.
  WeatherParticles2D again = WeatherTestStarted(R"({"preset": "sakura", "count": 200})");
  // Copied after the start, so both effects and both generators begin equal and two seconds of
  // steps must keep them equal.
  WeatherParticles2D other = again;
  Pcg32 r1, r2;
  for (int i = 0; i < 120; ++i) {
    Update(again, 1.0f / 60, view, r1);
    Update(other, 1.0f / 60, view, r2);
  }
  EXPECT_EQ(again.x, other.x);
  EXPECT_EQ(again.vx, other.vx);
  EXPECT_EQ(again.Size(200), 0.0f);
  EXPECT_EQ(again.Position(-1).x, 0.0f);
  EXPECT_EQ(again.Alpha(999), 0.0f);
}

TEST(WeatherParticlesTest, AnEmptyViewChangesNothing) {
  WeatherParticles2D w = WeatherTestStarted(R"({"count": 50})");
  Pcg32 random;
  // Kept to show that an update with no width or a negative height does not advance the generator.
  const Pcg32 before = random;
  Update(w, 1.0f, WeatherView2D{0, 0, 0, 720}, random);
  Update(w, 1.0f, WeatherView2D{0, 0, 1280, -1}, random);
  EXPECT_EQ(w.Count(), 0);
  // The fill is still owed, so the first usable view gets its particles spread over it.
  EXPECT_TRUE(w.scatterPending);
  EXPECT_EQ(random.state, before.state) << "no draw";
}

TEST(WeatherParticlesTest, NewParticlesEnterFromTheEdgeAndFarOnesComeBackInsideTheView) {
  const WeatherView2D view{0, 0, 1280, 720};
  WeatherParticles2D w = WeatherTestStarted(R"({"count": 100, "size": [2, 2]})");
  Pcg32 random;
  Update(w, 0, view, random);
  // More particles asked while some exist: the new ones wait above the view.
  WeatherParticleSettings more = w.settings;
  more.count = 300;
  Configure(w, more);
  Start(w);
  // Starting again with particles present does not ask for a new scatter. That is why the 200
  // added ones enter from the edge.
  EXPECT_FALSE(w.scatterPending);
  Update(w, 0, view, random);
  ASSERT_EQ(w.Count(), 300);
  // New particles are appended, so indexes 100 to 299 are the added ones.
  for (std::int32_t i = 100; i < 300; ++i) {
    EXPECT_LE(w.Position(i).y, -2.0f) << i;
    // The waiting band is 0.3 of the view's height, 216 pixels, beyond the size of 2: y lies
    // between -218 and -2. The 0.01 allows for rounding.
    EXPECT_GE(w.Position(i).y, -0.3f * 720 - 2 - 0.01f) << i;
  }
  // The camera jumps far down: every particle is far above the new view
  // and is placed anywhere inside it.
  const WeatherView2D below{0, 5000, 1280, 720};
  // Again 0 seconds, so falling cannot explain the new places.
  Update(w, 0, below, random);
  ASSERT_EQ(w.Count(), 300);
  for (std::int32_t i = 0; i < 300; ++i) {
    EXPECT_GE(w.Position(i).y, 5000.0f) << i;
    EXPECT_LE(w.Position(i).y, 5720.0f) << i;
  }
}

TEST(WeatherParticlesTest, AfterStopTheCountOnlyFallsToZero) {
  const WeatherView2D view{0, 0, 640, 360};
  WeatherParticles2D w = WeatherTestStarted(R"({"preset": "rain", "count": 200})");
  Pcg32 random;
  Update(w, 1.0f / 60, view, random);
  ASSERT_EQ(w.Count(), 200);
  Stop(w);
  std::int32_t last = w.Count();
  // At most ten seconds of steps, so an effect that never drains fails below and does not hang the
  // test.
  for (int i = 0; i < 600 && w.Count() > 0; ++i) {
    Update(w, 1.0f / 60, view, random);
    // Particles that leave after Stop must not be replaced.
    EXPECT_LE(w.Count(), last);
    last = w.Count();
  }
  EXPECT_EQ(w.Count(), 0);
  // Fewer asked while running: the next update drops the surplus; Clear
  // empties at once and keeps the settings.
  w = WeatherTestStarted(R"({"count": 80})");
  Update(w, 0, view, random);
  WeatherParticleSettings fewer = w.settings;
  // Configure limits a negative count to 0, and 0 is allowed here, while the settings parser
  // raises a count of 0 to 1.
  fewer.count = -4;
  Configure(w, fewer);
  EXPECT_EQ(w.settings.count, 0);
  Update(w, 0, view, random);
  EXPECT_EQ(w.Count(), 0);
  // The effect was never stopped, so raising the count refills it without another Start.
  fewer.count = 30;
  Configure(w, fewer);
  Update(w, 0, view, random);
  EXPECT_EQ(w.Count(), 30);
  Clear(w);
  EXPECT_EQ(w.Count(), 0);
  // Unlike Stop, Clear leaves the effect running.
  EXPECT_TRUE(w.active);
  EXPECT_EQ(w.settings.count, 30);
}

}  // namespace
}  // namespace torvex
