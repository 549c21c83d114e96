// The Particle object through the dispatcher: slot selection by number and
// name, the emitter parameters' clamps and the answers of each method.
#include <gtest/gtest.h>

#include "api_host_test_util.h"
#include "runtime/api/host/title_screen.h"
#include "runtime/effects/particle_slots.h"

namespace torvex::testing {
namespace {

// The slots and the current slot number are global, so they are reset before and after each test.
class ParticleObjectTest : public ApiTest {
 protected:
  void SetUp() override {
    ApiTest::SetUp();
    ResetParticlesForTest();
  }
  void TearDown() override {
    ResetParticlesForTest();
    ApiTest::TearDown();
  }
  bool Particle(const char* method, std::vector<ScriptArg> args = {}) {
    return Call("Particle", method, std::move(args));
  }
};

TEST_F(ParticleObjectTest, SelectsSlotsByNumberOrName) {
  struct Case {
    const char* spec;
    bool ok;
    int selected;
  } cases[] = {{"3", true, 3}, {"8", false, 0}, {"003", false, 0}, {"Snow-1", true, 1}, {"bad name", false, 0}};
  for (const Case& c : cases) {
    // Starting from slot 5 shows that a refused selection does not keep the old slot but falls
    // back to 0. "8" is out of range, "003" is not accepted as a number, and the new name "Snow-1"
    // is given slot 1.
    SetCurrentParticleSlot(5);
    EXPECT_EQ(Particle("select", {Arg(c.spec)}), c.ok) << c.spec;
    EXPECT_EQ(m_result, std::string("[Line 1] Particle.select ") + (c.ok ? "ok" : "failed")) << c.spec;
    EXPECT_EQ(GetCurrentParticleSlot(), c.selected) << c.spec;
  }
  // Names are matched without regard to case, so "snow-1" and "SNOW-1" both mean the slot that
  // "Snow-1" was given above.
  EXPECT_TRUE(Particle("isSlotActive", {Arg("snow-1")}));
  EXPECT_EQ(m_result, "[Line 1] 0");
  // The last refused name left slot 0 selected, and snow starts in the current slot, so slot 1 is
  // chosen again first.
  SetCurrentParticleSlot(1);
  ASSERT_TRUE(Particle("snow", {Arg("20", false)}));
  EXPECT_EQ(m_result, "[Line 1] Particle.snow ok");
  EXPECT_TRUE(Particle("isSlotActive", {Arg("SNOW-1")}));
  EXPECT_EQ(m_result, "[Line 1] 1");
  EXPECT_TRUE(Particle("stopSlot", {Arg("snow-1")}));
  EXPECT_FALSE(IsParticleSlotActive(1));
}

TEST_F(ParticleObjectTest, ParametersAndAnswers) {
  ASSERT_TRUE(Particle("setColor", {Arg("300", false), Arg("-5", false), Arg("128", false), Arg("-1", false)}));
  // The reference stays on slot 0's emitter, so each later call can be checked through it.
  const ParticleEmitter& e = GetParticleSlot(0).emitter;
  // The three colours are packed into one number: 300 is cut to 255, -5 is raised to 0 and 128
  // stays, which gives 255000128.
  EXPECT_EQ(e.r * 1000000 + e.g * 1000 + e.b, 255000128);
  EXPECT_EQ(e.a, 0);
  // Sizes are at least 1, so 0 and 0 become 1 and 1, packed as 1001.
  Particle("setSize", {Arg("0", false), Arg("0", false)});
  EXPECT_EQ(e.minSize * 1000 + e.maxSize, 1001);
  // The smaller size is capped from 300 to 256, and the larger one, given as 2, is raised to match
  // it, hence 256256.
  Particle("setSize", {Arg("300", false), Arg("2", false)});
  EXPECT_EQ(e.minSize * 1000 + e.maxSize, 256256);
  Particle("setSpeed", {Arg("50", false)});
  EXPECT_EQ(e.speed, 20.0f);
  // Only the part beyond the limit is cut: -3000 becomes -2000 while 5 stays.
  Particle("setWind", {Arg("-3000", false), Arg("5", false)});
  EXPECT_EQ(e.windX, -2000.0f);
  EXPECT_EQ(e.windY, 5.0f);

  struct Case {
    const char* method;
    std::vector<ScriptArg> args;
    bool ok;
    const char* answer;
  } cases[] = {
      {"load", {}, false, "[Line 1] Particle.load requires asset path/name"},
      {"load", {Arg("nothing")}, true, "[Line 1] Particle.load failed"},
      {"play", {}, true, "[Line 1] Particle.play failed (load first)"},
      {"playAsset", {}, false, "[Line 1] Particle.playAsset requires asset path/name"},
      {"setLayer", {}, false, "[Line 1] Particle.setLayer requires layer name"},
      {"setLayer", {Arg("Chara")}, true, "[Line 1] Particle.setLayer ok: Chara"},
      {"getLayer", {}, true, "[Line 1] aboveCharacter"},
      {"getLoaded", {}, true, "[Line 1] "},
      {"isActive", {}, true, "[Line 1] 0"},
      {"fadeOut", {Arg("0", false)}, true, "[Line 1] Particle.fadeOut ok"},
  };
  // The rows run in order, as "getLayer" reads what "setLayer" stored: "Chara" comes back as
  // "aboveCharacter". A missing argument answers false, while an asset that cannot be loaded
  // answers true with "failed" in the text.
  for (const Case& c : cases) {
    EXPECT_EQ(Particle(c.method, c.args), c.ok) << c.method;
    EXPECT_EQ(m_result, c.answer) << c.method;
  }
  EXPECT_FALSE(Particle("explode"));
  EXPECT_NE(m_result.find("Unknown Particle method: explode"), std::string::npos) << m_result;
}

// A title shown over the running scene holds the playing slots: they stay
// still, Particle.stop leaves them, and hiding the title lets them go on.
class ParticleUnderTitleTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    EnsureTestPump();
    ResetParticlesForTest();
    WritePng("bg.png", 8, 8);
    GetHostScreen().surroundings.hasMainWindow = [] { return true; };
    ASSERT_TRUE(Call("Title", "setBackground", {Arg("bg")}));
  }
  // The title is cleared before the slots are reset, so no title is left holding them for the next
  // test.
  void TearDown() override {
    ClearTitle();
    GetHostScreen().surroundings.hasMainWindow = nullptr;
    ResetParticlesForTest();
    HostTest::TearDown();
  }
};

TEST_F(ParticleUnderTitleTest, CoveringTitleHoldsTheSlotsUntilItIsHidden) {
  ASSERT_TRUE(Call("Particle", "snow", {Arg("10", false)}));
  ASSERT_TRUE(Call("Title", "show"));
  EXPECT_FALSE(GetParticleSlot(0).held) << "a title that does not cover the scene holds nothing";
  // The covering flag is set while the title is hidden, and the hold is then checked after the
  // next show.
  ASSERT_TRUE(Call("Title", "hide"));
  ASSERT_TRUE(Call("Title", "setCoversScene", {Arg("1", false)}));
  ASSERT_TRUE(Call("Title", "show"));
  ASSERT_TRUE(GetParticleSlot(0).held);
  // The height is read before the tick, and exact equality is right below because a held particle
  // is not moved at all.
  const float y = GetParticleSlot(0).emitter.particles[0].y;
  TickParticles(100);
  // The call itself succeeds, yet the slot stays active because it is held.
  ASSERT_TRUE(Call("Particle", "stop"));
  EXPECT_TRUE(IsParticleSlotActive(0));
  EXPECT_EQ(GetParticleSlot(0).emitter.particles[0].y, y);
  ASSERT_TRUE(Call("Title", "hide"));
  EXPECT_FALSE(GetParticleSlot(0).held);
  // The same tick of 100 that changed nothing under the title now moves the particle, so the
  // stillness above came from the hold.
  TickParticles(100);
  EXPECT_NE(GetParticleSlot(0).emitter.particles[0].y, y);
}

}  // namespace
}  // namespace torvex::testing
