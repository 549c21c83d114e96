// The tactics battle state store: its game-state names (directly and
// through a game-state store's resolver, with the store's own variables
// behind them), the once-only event list and its limit, and Reset.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/game2d/state/game_state.h"
#include "runtime/genres/tactics/game2d_tactics_host.h"
#include "runtime/genres/tactics/tactics_battle_state.h"
#include "runtime/genres/tactics/tactics_board.h"

namespace torvex {
namespace {

using tac::TacticsBattleState;
using tac::TacUnitSnapshot;

// Builds a snapshot with just the four fields the name cases read; the other fields keep the
// struct's defaults. The sides are plain numbers: in the cases below 0 counts for tac.players, 1
// for tac.enemies and 2 for neither.
TacUnitSnapshot TacStateUnit(const std::string& name, std::uint8_t side, std::uint8_t state, std::int32_t hp) {
  TacUnitSnapshot unit;
  unit.name = name;
  unit.side = side;
  unit.state = state;
  unit.hp = hp;
  return unit;
}

// The battle shared by three tests. Every unit in it settles a case, so adding, reordering or
// changing one shifts the expected values in the name table and in the host test.
TacticsBattleState TacStateBattle() {
  TacticsBattleState store;
  store.prefix = "tac";
  store.battle = "b1";
  // Turn 3 and phase 2 differ from the 1 and 0 that Reset leaves, so the Reset test can see them
  // change.
  store.turn = 3;
  store.phase = 2;
  // Of the side 1 units only Orc is on the board, so tac.enemies is 1. The two Heroes differ in
  // state and hp: a search that took the last one would give hp 0 instead of 17.
  store.units = {TacStateUnit("Hero", 0, tac::kUnitOnBoard, 17), TacStateUnit("Wolf", 1, tac::kUnitOff, 0),
                 TacStateUnit("Orc", 1, tac::kUnitOnBoard, 9),   TacStateUnit("Later", 1, tac::kUnitWaiting, 5),
                 TacStateUnit("Guard", 2, tac::kUnitOnBoard, 8), TacStateUnit("Hero", 0, tac::kUnitOff, 0)};
  return store;
}

TEST(TacticsBattleStateTest, NamesOfTheBattle) {
  const TacticsBattleState store = TacStateBattle();
  struct Case {
    std::string name;
    bool known;
    double value;
  };
  // The refused names near the end pin exact matching: letter case, a space after the dot, one
  // letter too many and an empty unit name each make a name unknown.
  for (const Case& c : std::vector<Case>{{"tac.turn", true, 3},
                                         {"tac.phase", true, 2},
                                         {"tac.enemies", true, 1},  // the down and the waiting one do not count
                                         {"tac.players", true, 1},  // allies are neither
                                         {"alive.Hero", true, 1},   // the first of two snapshots of the name
                                         {"hp.Hero", true, 17},
                                         {"down.Hero", true, 0},
                                         {"alive.Wolf", true, 0},
                                         {"down.Wolf", true, 1},
                                         {"hp.Wolf", true, 0},
                                         {"alive.Later", true, 0},  // waiting: neither alive nor down
                                         {"down.Later", true, 0},
                                         {"hp.Later", true, 5},
                                         {"alive.", false, 0},
                                         {"hp.", false, 0},
                                         {"alive.hero", false, 0},
                                         {"alive. Hero", false, 0},
                                         {"TAC.TURN", false, 0},
                                         {"tac.turns", false, 0},
                                         {"alive.Nobody", false, 0},
                                         {"score", false, 0}}) {
    // Starts at 99 because unknown names expect 0: the resolver has to write the value even when
    // it returns false.
    double value = 99;
    EXPECT_EQ(store.ResolveName(c.name, &value), c.known) << c.name;
    EXPECT_EQ(value, c.value) << c.name;
  }
}

TEST(TacticsBattleStateTest, NoNamesOutsideABattleAndResetEmptiesEverything) {
  TacticsBattleState store;
  double value = 5;
  EXPECT_FALSE(store.ResolveName("tac.turn", &value));
  EXPECT_EQ(value, 0);

  store = TacStateBattle();
  // These fields get values unlike their reset ones, so that a field Reset forgot would show up
  // below.
  store.fired = {"e1"};
  store.cursorX = 4;
  store.randomState = 11;
  store.randomStream = 13;
  store.Reset();
  EXPECT_FALSE(store.ResolveName("tac.turn", &value));
  EXPECT_FALSE(store.ResolveName("alive.Hero", &value));
  EXPECT_EQ(store.turn, 1);
  EXPECT_EQ(store.phase, 0);
  EXPECT_TRUE(store.prefix.empty());
  EXPECT_TRUE(store.units.empty());
  EXPECT_TRUE(store.fired.empty());
  EXPECT_EQ(store.cursorX, 0);
  EXPECT_EQ(store.randomState, 0u);
  EXPECT_EQ(store.randomStream, 0u);
  EXPECT_EQ(store.FindUnit("Hero"), -1);
}

TEST(TacticsBattleStateTest, FiredEventsAreOnceOnlyUpToTheLimit) {
  TacticsBattleState store;
  EXPECT_TRUE(store.MarkFired("open"));
  EXPECT_FALSE(store.MarkFired("open"));
  EXPECT_TRUE(store.HasFired("open"));
  EXPECT_FALSE(store.HasFired("Open"));
  // Counts from 1 because "open" already holds one place; e1 to e4095 then fill the list exactly.
  for (std::size_t i = 1; i < tac::kBattleMaxFiredEvents; ++i) ASSERT_TRUE(store.MarkFired("e" + std::to_string(i)));
  // A full list refuses a new name without recording it, so false from MarkFired means either
  // already fired or no room; HasFired tells the two apart.
  EXPECT_FALSE(store.MarkFired("one more"));
  EXPECT_FALSE(store.HasFired("one more"));
  EXPECT_EQ(store.fired.size(), 4096u);
}

TEST(TacticsBattleStateTest, TheModeHostsStoreAnswersTheGameStateFirst) {
  GameState variables;
  // The variable deliberately shares its name with a battle value, so 40 or 3 shows which of the
  // two answered.
  variables.SetInteger("tac.turn", 40);
  variables.SetInteger("score", 7);
  game2d::Game2DTacticsHost host;
  host.InstallResolvers(&variables);
  GameStateValue value;
  // Before any battle the tactics names are the store's own variables.
  ASSERT_TRUE(variables.Lookup("tac.turn", &value));
  EXPECT_EQ(value.ToInteger(), 40);
  EXPECT_FALSE(variables.Lookup("alive.Hero", &value));

  // The battle is assigned into the host's own store after the resolvers were installed, and they
  // see it without being installed again.
  host.BattleState() = TacStateBattle();
  ASSERT_TRUE(variables.Lookup("tac.turn", &value));
  EXPECT_EQ(value.ToInteger(), 3);
  // The battle does not know this name, so the lookup falls through to the variable.
  ASSERT_TRUE(variables.Lookup("score", &value));
  EXPECT_EQ(value.ToInteger(), 7);
  std::int32_t truth = 0;
  std::string error;
  ASSERT_TRUE(variables.Evaluate("alive.Orc == 1 && hp.Hero > 10 && down.Wolf == 1 && tac.enemies == 1", &truth,
                                 &error))
      << error;
  EXPECT_EQ(truth, 1);

  // The variable was only covered by the battle, not overwritten: 40 is back once the names are
  // gone.
  host.BattleState().Reset();
  ASSERT_TRUE(variables.Lookup("tac.turn", &value));
  EXPECT_EQ(value.ToInteger(), 40);
}

}  // namespace
}  // namespace torvex
