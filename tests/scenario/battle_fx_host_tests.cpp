// The scenario engine as the battle-effect host, and its name readers.
#include <gtest/gtest.h>

#include <memory>

#include "platform/clock.h"
#include "runtime/effects/battle/battle_fx_commands.h"
#include "runtime/effects/battle/battle_fx_presets.h"
#include "runtime/effects/battle/hit_stop.h"
#include "runtime/effects/common/whole_screen_effects.h"
#include "runtime/scenario/battle_fx_host.h"
#include "runtime/scenario/novel_text.h"
#include "runtime/scenario/scenario_commands.h"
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
  EXPECT_EQ(engine->variables.at("b"), 2);  // the rest still ran
  error.clear();
  EXPECT_TRUE(host.RunEffectScript("setvar c 3\n", error)) << error;
  EXPECT_EQ(engine->variables.count("c"), 0u);  // not a shape effect: skipped

  ASSERT_EQ(GetBattleFxHost(), &CurrentScenarioBattleFxHost::Instance());
  EXPECT_TRUE(GetBattleFxHost()->RunScript("setvar d 4\n", error));
  EXPECT_EQ(engine->variables.at("d"), 4);
  // The gone engine takes its registration along; the current-scenario
  // host itself answers that there is none.
  engine.reset();
  EXPECT_EQ(GetBattleFxHost(), nullptr);
  error.clear();
  battle::BattleFxHost& current = CurrentScenarioBattleFxHost::Instance();
  EXPECT_FALSE(current.RunScript("setvar d 5\n", error));
  EXPECT_EQ(error, "no scenario");
  EXPECT_FALSE(current.RunEffectScript("fx_circle\n", error));
  EXPECT_EQ(error, "no scenario");
}

// The six commands reach the battle effects with the engine as their host:
// delegated preset lines run as this engine's commands, and the answers
// come back as the commands' results.
TEST(BattleFxHost, CommandsRunThroughTheEngine) {
  const ManualClock clock;
  battle::BattleFxPresetTable::Get().ClearForTesting();
  battle::ReadBattleFxBlocks(battle::BattleFxPresetTable::Get(),
                             "[battlefx name=mark]\nsetvar hit {x}\nbattle_fx mark\n[end_battlefx]\n");
  ScenarioScriptEngine engine;
  const struct {
    const char* line;
    bool ok;
    const char* result;
  } cases[] = {
      {"battle_fx Mark 7", true, "[Line 1] battle_fx ok: mark (2 lines, slowest 0 ms: ) "},
      {"hitstop 0", true, "[Line 1] hitstop 0"},
      {"fx_number d1 100 200", false, "[Line 1] fx_number requires id x y text"},
      {"battle_fx_stop", true, "[Line 1] battle_fx_stop ok"},
      {"BATTLE_FX_PRELOAD all", true,
       "[Line 1] battle_fx_preload ok: 1 presets, 0 lines, 0 ms, new shapes 0, cache 0 items 0 KB"},
  };
  for (const auto& c : cases) {
    const std::vector<SimpleScript::Call> calls = ParseScenarioText(c.line);
    ASSERT_EQ(calls.size(), 1u) << c.line;
    std::string result;
    EXPECT_EQ(engine.HandleCommand(calls[0], result), c.ok) << c.line;
    EXPECT_EQ(result, c.result) << c.line;
  }
  EXPECT_EQ(engine.variables.at("hit"), 7);
  // The engine's family table holds exactly the names of the family.
  ASSERT_EQ(BattleFxCommands().size(), 6u);
  for (const ScenarioCommandEntry& entry : BattleFxCommands()) {
    EXPECT_TRUE(battle::IsBattleFxCommand(entry.name)) << entry.name;
    EXPECT_EQ(FindCommandHandler(entry.name), entry.handler) << entry.name;
  }
  battle::BattleFxPresetTable::Get().ClearForTesting();
  battle::ResetHitStopForTesting();
}

TEST(BattleFxHost, Names) {
  EXPECT_EQ(ParseShakeAxis("X"), 1);
  EXPECT_EQ(ParseShakeAxis("diagonal"), -1);
  EXPECT_EQ(ParseDecayCurve(""), 0);
  EXPECT_EQ(ParseDecayCurve("Sharp"), 2);
  EXPECT_EQ(ParseEasingName(""), -1);
  EXPECT_EQ(ParseEasingName("ease"), 3);
}

}  // namespace
}  // namespace torvex
