// The small operations that several scenario commands share: the one-shot
// particle spawn point, the model libraries' draw stages and the keep-same
// decisions of `bgm` and `seloop`.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "runtime/effects/particle_slots.h"
#include "runtime/effects/screen_effects.h"
#include "runtime/media/audio_channels.h"

namespace torvex {
namespace {

// The point is kept between calls, so the order matters: a good point is stored before the bad
// ones arrive, and the flag is cleared before the last call to show that a refusal cannot turn it
// on.
TEST(CommandHelpersTest, SpawnPointIsClampedAndIgnoresNonFiniteCoordinates) {
  SetParticleSpawnPoint(10000.0f, -9000.0f);
  EXPECT_TRUE(GetParticleSpawnPoint().set);
  EXPECT_FLOAT_EQ(GetParticleSpawnPoint().x, 4096.0f);
  EXPECT_FLOAT_EQ(GetParticleSpawnPoint().y, -4096.0f);

  SetParticleSpawnPoint(12.5f, 30.0f);
  for (const float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity()}) {
    // Each bad value is tried on both axes beside a good 1.0. The pair is refused whole: storing
    // the good half would turn 30 or 12.5 into 1.
    SetParticleSpawnPoint(bad, 1.0f);
    SetParticleSpawnPoint(1.0f, bad);
    EXPECT_TRUE(GetParticleSpawnPoint().set);
    EXPECT_FLOAT_EQ(GetParticleSpawnPoint().x, 12.5f);
    EXPECT_FLOAT_EQ(GetParticleSpawnPoint().y, 30.0f);
  }
  ClearParticleSpawnPoint();
  EXPECT_FALSE(GetParticleSpawnPoint().set);
  SetParticleSpawnPoint(std::nanf(""), 0.0f);
  EXPECT_FALSE(GetParticleSpawnPoint().set) << "a refused point does not set the flag either";
}

TEST(CommandHelpersTest, DrawStagesKeepOneTwoOrZeroPerLibrary) {
  const struct {
    bool motion;
    int given, stored;
  } cases[] = {{false, 1, 1}, {false, 2, 2}, {false, 3, 0}, {false, -1, 0}, {true, 2, 2}, {true, 7, 0}, {true, 1, 1}};
  // The rows run in order on kept state, so 3 right after 2 shows that a stage out of range resets
  // to 0 instead of leaving the 2 in place.
  for (const auto& c : cases) {
    SetModelDrawStage(c.motion, c.given);
    EXPECT_EQ(GetModelDrawStage(c.motion), c.stored) << c.motion << " " << c.given;
  }
  // The last `false` row stored 0 and the last `true` row stored 1; one shared value would answer
  // 1 here.
  EXPECT_EQ(GetModelDrawStage(false), 0) << "the motion library's stage is its own";
  SetModelDrawStage(true, 0);
}

TEST(CommandHelpersTest, SameAudioNameAndTheKeepSameDecisions) {
  const struct {
    const char* a;
    const char* b;
    bool same;
  } names[] = {
      {"bgm\\Theme.ogg", "bgm/theme.OGG", true},
      {"theme|loop", "theme", true},
      {"theme", "theme2", false},
      {"", "", false},
      {"", "theme", false},
      {"bgm.v2/theme", "bgm.v2/theme.ogg", true},  // a dot in a folder is no extension
      {"a.ogg", "a.wav", true},
  };
  // Slash direction, letter case, the extension and a `|` suffix do not count. An empty name
  // matches nothing, not even another empty one.
  for (const auto& n : names) EXPECT_EQ(SameAudioName(n.a, n.b), n.same) << n.a << " / " << n.b;

  const struct {
    bool keep_default;
    int mode;
    const char* playing;
    bool keeps;
  } bgm[] = {
      {false, 0, "theme.ogg", false}, {true, 0, "theme.ogg", true},  {false, 1, "theme.ogg", true},
      {true, 2, "theme.ogg", false},  {true, -1, "theme.ogg", false}, {true, 1, "", false},
      {true, 1, "other.ogg", false},
  };
  // Mode 0 follows the default and 1 keeps even with it off; 2 and -1 do not keep even with it on.
  // The playing name must match as well.
  for (const auto& c : bgm) {
    EXPECT_EQ(ShouldKeepSameBgm(c.keep_default, c.mode, c.playing, "Theme"), c.keeps)
        << c.keep_default << " " << c.mode << " " << c.playing;
  }

  SeLoopRegistry registry;
  registry.Remember("se/Rain.ogg");
  EXPECT_FALSE(registry.ShouldKeepSame(0, "se/rain")) << "the default is off";
  EXPECT_TRUE(registry.ShouldKeepSame(1, "se\\RAIN.wav"));
  EXPECT_FALSE(registry.ShouldKeepSame(1, "se/wind"));
  // Mode 0 reads this field, so the call refused above now keeps; 2 and 3 do not fall back to it.
  registry.keepSameDefault = true;
  EXPECT_TRUE(registry.ShouldKeepSame(0, "se/rain"));
  EXPECT_FALSE(registry.ShouldKeepSame(2, "se/rain"));
  EXPECT_FALSE(registry.ShouldKeepSame(3, "se/rain"));
  EXPECT_FALSE(registry.ShouldKeepSame(1, ""));
}

}  // namespace
}  // namespace torvex
