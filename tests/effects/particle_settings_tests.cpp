// Particle definitions: every key's default and clamp, the preset words and
// the failures that leave the caller's settings untouched.
#include <gtest/gtest.h>

#include <string>

#include "runtime/effects/particles/particle_settings.h"

namespace torvex::testing {
namespace {

// A failed parse is reported but does not end the test: the caller still gets `s` back, so its own
// checks may fail as well. The message carries both the text and the parser's error.
ParticleSettings Parse(const std::string& text) {
  ParticleSettings s;
  std::string error;
  EXPECT_TRUE(ParseParticleSettings(text, &s, &error)) << text << ": " << error;
  return s;
}

TEST(ParticleSettings, EmptyObjectGivesTheDefaults) {
  const ParticleSettings s = Parse("{}");
  EXPECT_EQ(s.preset, 0);
  EXPECT_EQ(s.count, 100);
  EXPECT_EQ(s.minSize, 2);
  EXPECT_EQ(s.maxSize, 6);
  EXPECT_FALSE(s.hasColor);
  EXPECT_EQ(s.a, 200);
  // -1 stands for "not given", distinct from layer 0, so the layer chosen elsewhere can stay in
  // force.
  EXPECT_EQ(s.layer, -1);
  EXPECT_EQ(s.blend, -1);
  EXPECT_EQ(s.scaleCurve.count, 0);
  // A byte-order mark changes nothing.
  const ParticleSettings bom = Parse("\xEF\xBB\xBF{\"count\": 7}");
  EXPECT_EQ(bom.count, 7);
}

// Numbers lose their fraction towards zero before the range counts: 1.9 gives 1 and -0.5 gives 0.
// Words match in any letter case. An unknown word under presetType falls back to 0, while under
// preset it fails the parse.
TEST(ParticleSettings, PresetWords) {
  struct Case {
    const char* json;
    int preset;
  } cases[] = {
      {R"({"preset": 1.9})", 1},        {R"({"preset": "Sakura"})", 2}, {R"({"type": "RAIN"})", 1},
      {R"({"preset": "0"})", 0},        {R"({"presetType": 2})", 2},    {R"({"presetType": "x"})", 0},
      {R"({"preset_type": 1})", 1},     {R"({"preset": -0.5})", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(Parse(c.json).preset, c.preset) << c.json;
}

TEST(ParticleSettings, Clamps) {
  EXPECT_EQ(Parse(R"({"count": 0})").count, 1);
  EXPECT_EQ(Parse(R"({"count": 1000})").count, 500);
  EXPECT_EQ(Parse(R"({"maxParticles": "12"})").count, 12);
  // A reversed size pair is not swapped: the maximum is raised to the minimum, so [10, 4] becomes
  // 10 to 10.
  const ParticleSettings sized = Parse(R"({"size": [10, 4]})");
  EXPECT_EQ(sized.minSize, 10);
  EXPECT_EQ(sized.maxSize, 10);
  const ParticleSettings zero = Parse(R"({"size": [0, 0]})");
  EXPECT_EQ(zero.minSize, 1);
  EXPECT_EQ(zero.maxSize, 1);
  EXPECT_EQ(Parse(R"({"minSize": 3, "maxSize": 900})").maxSize, 256);
  // A single number sets both ends, and each is raised to the 50 floor.
  const ParticleSettings life = Parse(R"({"life": 10})");
  EXPECT_TRUE(life.hasLife);
  EXPECT_EQ(life.lifeMin, 50);
  EXPECT_EQ(life.lifeMax, 50);
  EXPECT_EQ(Parse(R"({"life": [2000, 1000]})").lifeMax, 2000);
  // Without a height the whole area is dropped, not completed with a default.
  EXPECT_FALSE(Parse(R"({"area": {"x": 0, "y": 0, "width": 1280}})").hasArea);
  const ParticleSettings area = Parse(R"({"area": [-9000, 5, 100, 9000]})");
  EXPECT_TRUE(area.hasArea);
  EXPECT_EQ(area.areaX, -4096);
  EXPECT_EQ(area.areaH, 4096);
  // Unlike size, reversed rotation and radius pairs are put in order: [50, 10] starts at 10.
  const ParticleSettings rot = Parse(R"({"rotation": [90, -90], "radius": [50, 10], "speed": 99, "drag": -1})");
  EXPECT_EQ(rot.rotationMin, -90);
  EXPECT_EQ(rot.rotationMax, 90);
  EXPECT_EQ(rot.radiusMin, 10);
  EXPECT_EQ(rot.speed, 20);
  EXPECT_EQ(rot.drag, 0);
  // The separate keys decide here whatever the wind array holds; a number in a string may have
  // spaces around it.
  const ParticleSettings wind = Parse(R"({"wind": [1, "x"], "windX": 5000, "windY": " -3 "})");
  EXPECT_EQ(wind.windX, 2000);
  EXPECT_EQ(wind.windY, -3);
}

TEST(ParticleSettings, ColourAndCurves) {
  const ParticleSettings c = Parse(R"({"color": [300, -5, 128.9, 40]})");
  EXPECT_TRUE(c.hasColor);
  EXPECT_EQ(c.r, 255);
  EXPECT_EQ(c.g, 0);
  EXPECT_EQ(c.b, 128);
  EXPECT_EQ(c.a, 40);
  // An invalid color keeps the default even when a valid rgba follows.
  EXPECT_FALSE(Parse(R"({"color": [1, 2, "z", 4], "rgba": [1, 2, 3, 4]})").hasColor);
  // rgba works alone, so it was the mere presence of color that shut it out above.
  EXPECT_TRUE(Parse(R"({"rgba": [1, 2, 3, 4]})").hasColor);

  // The middle key is cut from 30 to 20. Keys sit at 0, 0.5 and 1 of the life, so 0.25 is halfway
  // from 0 to 20 (10) and 0.75 halfway from 20 to 1 (10.5).
  const OverLifeCurve three = Parse(R"({"scaleOverLife": [0, 30, 1]})").scaleCurve;
  EXPECT_EQ(three.count, 3);
  EXPECT_EQ(three.keys[0], 0);
  EXPECT_EQ(three.keys[1], 20);
  EXPECT_EQ(three.keys[2], 1);
  EXPECT_FLOAT_EQ(EvalOverLifeCurve(three, 0.25f), 10.0f);
  EXPECT_FLOAT_EQ(EvalOverLifeCurve(three, 0.75f), 10.5f);
  const OverLifeCurve two = Parse(R"({"scaleOverLife": [0.5, 2]})").scaleCurve;
  EXPECT_EQ(two.count, 2);
  // With two keys the end value is also found in the third place; halfway gives 0.5 + 1.5 / 2 =
  // 1.25.
  EXPECT_EQ(two.keys[2], 2);
  EXPECT_FLOAT_EQ(EvalOverLifeCurve(two, 0.5f), 1.25f);
  // One bad element discards the whole curve, which then looks like one never given.
  EXPECT_EQ(Parse(R"({"scaleOverLife": ["a", 1]})").scaleCurve.count, 0);
  EXPECT_EQ(Parse(R"({"alphaOverLife": [2, "0.5"]})").alphaCurve.keys[0], 1);
}

TEST(ParticleSettings, LayerBlendAndEmitWords) {
  const ParticleSettings s = Parse(R"({"layer": "Chara", "blend": 2, "emit": "ONCE"})");
  EXPECT_EQ(s.layer, 3);
  EXPECT_EQ(s.blend, 2);
  EXPECT_TRUE(s.burst);
  EXPECT_EQ(Parse(R"({"blend": true})").blend, -1);  // other kinds are skipped
  // An empty word is accepted as no burst, whereas an unknown one fails the parse.
  EXPECT_FALSE(Parse(R"({"emit": ""})").burst);
  for (int i = 0; i <= 5; ++i) EXPECT_EQ(ParseLayerName(ParticleLayerName(i)), i);
  EXPECT_EQ(ParseLayerName("middle"), -1);
  EXPECT_EQ(ParseBlendName("Additive"), 1);
  EXPECT_EQ(ParseBlendName("multiply"), -1);
}

TEST(ParticleSettings, FailuresNameTheProblemAndChangeNothing) {
  struct Case {
    const char* json;
    const char* error;
  } cases[] = {
      {R"({"preset": true})", "invalid preset/type in particle.json"},
      {R"({"preset": "hail"})", "invalid preset/type in particle.json"},
      {R"({"presetType": 3})", "presetType out of range (0..2)"},
      {R"({"layer": "middle"})", "unknown layer in particle.json: middle"},
      {R"({"blend": 7})", "unknown blend in particle.json: 7"},
      {R"({"emit": "Burstly"})", "unknown emit in particle.json: Burstly"},
      {"[1, 2]", "particle json is not valid JSON: "},
      {"{\"count\": 5} x", "particle json is not valid JSON: 位置 13: 末尾に余分な文字がある"},
  };
  for (const Case& c : cases) {
    ParticleSettings s;
    // 42 differs from the default 100 and from the 5 in the last case, so neither a reset nor a
    // partly applied definition could pass unnoticed.
    s.count = 42;
    std::string error;
    EXPECT_FALSE(ParseParticleSettings(c.json, &s, &error)) << c.json;
    // The whole message must match. Positions count from 0: the object fills 0 to 11, the space is
    // 12 and the stray x is 13.
    EXPECT_EQ(error, c.error) << c.json;
    EXPECT_EQ(s.count, 42) << c.json;
  }
}

}  // namespace
}  // namespace torvex::testing
