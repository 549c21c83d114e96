// The scenario engine as the battle-effect host, and its name readers.
#include <gtest/gtest.h>

#include <memory>

#include "runtime/effects/common/whole_screen_effects.h"
#include "runtime/scenario/battle_fx_host.h"
#include "runtime/scenario/scenario_engine.h"

namespace torvex {
namespace {

TEST(BattleFxHost, RunsScriptsAndOnlyEffectsAndForgetsAGoneEngine) {
  auto engine = std::make_unique<ScenarioScriptEngine>();
  std::string errors;
  engine->Execute("setvar a 1\n", errors);
  ScenarioBattleFxHost host(engine.get());
  std::string error;
  EXPECT_FALSE(host.RunScript("jump nowhere_at_all\nsetvar b 2\n", error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(error.back(), ' ');
  EXPECT_EQ(engine->variables["b"], 2);  // the rest still ran
  error.clear();
  EXPECT_TRUE(host.RunEffectScript("setvar c 3\n", error)) << error;
  EXPECT_EQ(engine->variables.count("c"), 0u);  // not a shape effect: skipped

  ASSERT_EQ(GetBattleFxHost(), &CurrentScenarioBattleFxHost::Instance());
  EXPECT_TRUE(GetBattleFxHost()->RunScript("setvar d 4\n", error));
  EXPECT_EQ(engine->variables["d"], 4);
  engine.reset();
  error.clear();
  EXPECT_FALSE(GetBattleFxHost()->RunScript("setvar d 5\n", error));
  EXPECT_EQ(error, "no scenario");
  EXPECT_FALSE(GetBattleFxHost()->RunEffectScript("fx_circle\n", error));
  EXPECT_EQ(error, "no scenario");
}

TEST(BattleFxHost, NamesAndFlicks) {
  EXPECT_EQ(ParseShakeAxis("X"), 1);
  EXPECT_EQ(ParseShakeAxis("diagonal"), -1);
  EXPECT_EQ(ParseDecayCurve(""), 0);
  EXPECT_EQ(ParseDecayCurve("Sharp"), 2);
  EXPECT_EQ(ParseEasingName(""), -1);
  EXPECT_EQ(ParseEasingName("ease"), 3);

  FlickTracker flick{true, 100, 100};
  auto pack = [](int x, int y) { return (x & 0xFFFF) | (y << 16); };
  EXPECT_EQ(flick.Direction(pack(130, 100)), "");
  EXPECT_EQ(flick.Direction(pack(148, 100)), "right");
  EXPECT_EQ(flick.Direction(pack(150, 150)), "right");
  EXPECT_EQ(flick.Finish(pack(100, 40)), "up");
  EXPECT_FALSE(flick.active);
}

}  // namespace
}  // namespace torvex
