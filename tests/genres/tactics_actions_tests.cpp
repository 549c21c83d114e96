// The rules' attacks, heals and item use on a board: fighters from units,
// area targets, write-back of hit points, downs before the unit_down
// events, party deaths, experience and level-ups on the board, states in
// the store, and the party's items.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "runtime/genres/rpg/rpg_party.h"
#include "runtime/genres/rpg/rpg_state.h"
#include "runtime/genres/tactics/tactics_combat.h"
#include "runtime/genres/tactics/tactics_rules.h"
#include "tests/genres/tac_test_load.h"
#include "tests/genres/tactics_test_boards.h"

namespace torvex::tac {
namespace {

using testing::TacLoad;

// Every hit lands for the striker's atk: hero 12, orcs and imps 6. The
// hero reaches level 2 (max HP 25) at 20 experience and 3 (30) at 35.
std::map<std::string, std::string> TacActionTables() {
  return {{"tac_formula", "id,expr\ntac_hit,1\ntac_crit,0\ntac_damage,a.atk\n"},
          {"tac_exp", "lv,normal\n1,0\n2,20\n3,35\n"},
          {"tac_class", "id,name,exp_curve,hp_base,hp_grow,mp_base,atk_base\n"
                        "war,W,normal,20,5,10,12\norc,O,normal,6,0,0,6\n"},
          {"tac_actor", "id,name,class,lv\nhero,H,war,1\n"},
          {"tac_state", "id,name,turns_min,turns_max\ndead,D,0,0\npsn,P,2,2\n"},
          {"tac_skill", "id,name,scope,kind,mp,power,range,area\n"
                        "attack,,one_enemy,physical,0,0,1,0\nblast,,all_enemies,physical,0,0,1,1\n"
                        "aura,,all_allies,heal,4,5,1-2,1\npotion,,all_allies,heal,0,5,1,3\n"},
          {"tac_item", "id,name,power\npotion,,10\n"},
          {"tac_unit", "id,name,side,actor,class,lv,attack,exp,boss\n"
                       "hero,,player,hero,,1,,0,0\nnurse,,player,,war,2,,0,0\n"
                       "orc,,enemy,,orc,1,,5,1\nimp,,enemy,,orc,1,,0,0\n"},
          {"tac_event", "id,battle,when,arg,cond,do,units,text,once\ngone,b1,unit_down,,probe,message,,,0\n"}};
}

struct TacActionFixture {
  TacLoad load;
  TacticsCombat combat{&load.rpg, &load.db};
  TacticsBoard2D board;
  TacticsBoardRef ref{&board};
  TacticsBattleState state;
  TacticsRules rules;
  rpg::RpgState party;
  TacticsCombatEvents events;
  TacFiredList fired;
  /// What the unit_down event's condition saw: (unit state, party HP, dead).
  std::vector<std::tuple<std::string, std::int32_t, std::int32_t, bool>> seen;
  std::string lastDown;

  explicit TacActionFixture(bool withRpg = true) : load(TacActionTables(), "tac", withRpg) {
    testing::TacticsStandardTables(&board);
    board.Terrains()[1].def = 3;
    board.Terrains()[1].avo = 20;
    std::string error;
    EXPECT_TRUE(board.SetMap(testing::TacticsAsciiMap({"......", "......", "..^^..", "......"}), &error));
    rules.database = &load.db;
    rules.party = &party;
    state.battle = "b1";
    rpg::RpgActorState hero;
    EXPECT_TRUE(!withRpg || rpg::InitActorState(load.rpg, "hero", &hero));
    hero.hp = 20;
    party.actors.push_back(hero);
    party.party.push_back("hero");
    party.AddItem("potion", 2);
    rules.condition = [this](const std::string&) {
      const BoardUnit& unit = board.Units()[static_cast<std::size_t>(board.FindUnit(lastDown))];
      const rpg::RpgActorState* actor = party.FindActor("hero");
      seen.emplace_back(lastDown, unit.state, actor->hp, actor->HasState("dead"));
      return true;
    };
  }
  std::int32_t Add(const std::string& type, const std::string& name, std::int32_t x, std::int32_t y,
                   std::int32_t hp = 0) {
    BoardUnit unit = rules.MakeUnit(load.db.FindUnit(type), type, name, x, y, 1, type == "hero" ? "hero" : "");
    if (hp > 0) {
      unit.hp = hp;
      unit.maxHp = std::max(unit.maxHp, hp);
    }
    const std::int32_t index = board.AddUnit(unit);
    EXPECT_GE(index, 0) << name;
    return index;
  }
  BoardUnit& Unit(const std::string& name) { return board.Units()[static_cast<std::size_t>(board.FindUnit(name))]; }
  bool Attack(const std::string& a, const std::string& t, const std::string& skill = "") {
    lastDown = t;
    return rules.Attack(combat, ref, state, board.FindUnit(a), board.FindUnit(t), skill, events, &fired);
  }
  bool Heal(const std::string& u, const std::string& t, const std::string& id, bool item = false) {
    return rules.Heal(combat, ref, state, board.FindUnit(u), board.FindUnit(t), id, item, events, &fired);
  }
  std::vector<std::string> HealedNames() const {
    std::vector<std::string> names;
    for (const TacticsCombatEvent& e : events.entries) {
      if (e.kind == kTacEventHeal) names.push_back(e.target + ":" + std::to_string(e.value));
    }
    return names;
  }
};

TEST(TacticsRulesActions, FightersFromUnitsActorsAndCells) {
  TacActionFixture f;
  f.party.actors[0].level = 2;
  const std::int32_t hero = f.Add("hero", "h", 2, 1);
  f.Add("nurse", "n", 1, 2);
  f.Add("nurse", "far", 5, 3);
  f.Add("orc", "o", 3, 2);
  TacFighter fighter;
  // As if the hero stood on the hill at 2, 2: the nurse beside it, the orc no friend.
  ASSERT_TRUE(f.rules.MakeFighter(f.combat, f.ref, hero, 2, 2, &fighter));
  EXPECT_EQ(std::make_tuple(fighter.actor, fighter.lv, fighter.hp, fighter.hp_max, fighter.mp_max,
                            fighter.terrain_def, fighter.terrain_avo, fighter.adjacent, fighter.attack),
            std::make_tuple(std::string("hero"), 2, 20, 25, 10, 3, 20, 1, std::string("attack")));
  ASSERT_GE(fighter.params.size(), 3u);
  EXPECT_EQ(fighter.params[2], 12);
  // A player unit whose type is no actor, and an enemy: class values at the unit's level.
  ASSERT_TRUE(f.rules.MakeFighter(f.combat, f.ref, f.board.FindUnit("n"), 1, 2, &fighter));
  EXPECT_EQ(std::make_tuple(fighter.actor, fighter.lv, fighter.mp_max, fighter.adjacent),
            std::make_tuple(std::string(), 2, 10, 0));
  ASSERT_TRUE(f.rules.MakeFighter(f.combat, f.ref, f.board.FindUnit("o"), 3, 2, &fighter));
  EXPECT_EQ(std::make_tuple(fighter.actor, fighter.exp, fighter.boss, fighter.terrain_def),
            std::make_tuple(std::string(), 5, true, 3));
  EXPECT_FALSE(f.rules.MakeFighter(f.combat, f.ref, 9, 0, 0, &fighter));

  // No RPG database behind the tactics one: nothing can be made or done.
  TacActionFixture bare(false);
  bare.Add("hero", "h", 1, 1);
  bare.Add("orc", "o", 2, 1);
  EXPECT_FALSE(bare.rules.MakeFighter(bare.combat, bare.ref, 0, 1, 1, &fighter));
  EXPECT_FALSE(bare.Attack("h", "o"));
  EXPECT_FALSE(bare.Heal("h", "h", "aura"));
  EXPECT_FALSE(bare.Heal("h", "o", "potion", true));
  EXPECT_TRUE(bare.events.entries.empty());
}

TEST(TacticsRulesActions, DownsLeaveTheBoardFirstAndLevelUpsRaiseMaxHp) {
  TacActionFixture f;
  f.Add("hero", "h", 1, 1);
  f.Add("orc", "o", 2, 1);
  ASSERT_TRUE(f.Attack("h", "o"));
  // 10 for the action, 5 + 20 for the defeat: level 3, max HP 30 at once.
  EXPECT_EQ(f.events.entries.back().kind, kTacEventLevelUp);
  EXPECT_EQ(std::make_tuple(f.Unit("o").state, f.Unit("o").hp), std::make_tuple(static_cast<std::int32_t>(kUnitOff), 0));
  EXPECT_EQ(std::make_tuple(f.Unit("h").maxHp, f.Unit("h").hp), std::make_tuple(30, 30));
  EXPECT_EQ(std::make_tuple(f.party.actors[0].exp, f.party.actors[0].level), std::make_tuple(35, 3));
  ASSERT_EQ(f.seen.size(), 1u);
  EXPECT_EQ(std::get<1>(f.seen[0]), static_cast<std::int32_t>(kUnitOff));

  // A player unit falls: off the board, and its actor dead, before the events.
  f.Add("orc", "o2", 1, 2);
  f.Unit("h").hp = 4;
  ASSERT_TRUE(f.Attack("o2", "h"));
  ASSERT_EQ(f.seen.size(), 2u);
  EXPECT_EQ(f.seen[1], std::make_tuple(std::string("h"), static_cast<std::int32_t>(kUnitOff), 0, true));
  // Units not on the board take no part.
  EXPECT_FALSE(f.Attack("o2", "h"));
  EXPECT_FALSE(f.Attack("h", "o2"));
}

TEST(TacticsRulesActions, AreaAttacksHitFoesAroundTheTargetOnly) {
  TacActionFixture f;
  f.Add("hero", "h", 1, 1);
  f.Add("orc", "o", 2, 1, 40);
  f.Add("orc", "o5", 3, 1);
  f.Add("imp", "i0", 2, 2);
  f.Add("nurse", "n", 2, 0);
  f.Add("orc", "far", 4, 1);
  // Area 0: the target alone although foes stand next to it.
  ASSERT_TRUE(f.Attack("n", "o", "attack"));
  EXPECT_EQ(std::make_tuple(f.Unit("o").hp, f.Unit("o5").hp, f.Unit("i0").hp), std::make_tuple(28, 6, 6));
  const std::int32_t nurseHp = f.Unit("n").hp;
  f.events.entries.clear();
  // The nurse beside the target is a friend and is spared.
  ASSERT_TRUE(f.Attack("h", "o", "blast"));
  EXPECT_EQ(std::make_tuple(f.Unit("o").hp, f.Unit("o5").state, f.Unit("i0").state, f.Unit("n").hp, f.Unit("far").hp),
            std::make_tuple(16, static_cast<std::int32_t>(kUnitOff), static_cast<std::int32_t>(kUnitOff), nurseHp, 6));
  // One exp entry: 10, plus 5 + 20 and 0 + 20 for the two defeated.
  std::vector<std::int32_t> gained;
  for (const TacticsCombatEvent& e : f.events.entries) {
    if (e.kind == kTacEventExp) gained.push_back(e.value);
  }
  EXPECT_EQ(gained, std::vector<std::int32_t>{55});
  EXPECT_EQ(f.rules.AreaTargets(f.combat, f.ref, 0, 1, "blast", false), std::vector<std::int32_t>{1});
  EXPECT_TRUE(f.rules.AreaTargets(f.combat, f.ref, 0, 9, "blast", false).empty());
}

TEST(TacticsRulesActions, AreaHealsTakeTheHurtFriendsAndTheUser) {
  TacActionFixture f;
  f.Add("hero", "h", 1, 1);
  f.Add("nurse", "n", 2, 1);
  f.Add("nurse", "full", 2, 0);
  f.Add("orc", "o", 3, 1);
  f.Unit("h").hp = 10;
  f.Unit("n").hp = 10;
  f.Unit("o").hp = 1;
  ASSERT_TRUE(f.Heal("h", "n", "aura"));
  EXPECT_EQ(f.HealedNames(), (std::vector<std::string>{"n:5", "h:5"}));
  EXPECT_EQ(std::make_tuple(f.Unit("h").hp, f.Unit("h").mp, f.Unit("n").hp, f.Unit("full").hp, f.Unit("o").hp),
            std::make_tuple(15, 6, 15, f.Unit("full").maxHp, 1));
  // Nobody else hurt around the target: a plain heal of it.
  f.Unit("h").hp = f.Unit("h").maxHp;
  f.events.entries.clear();
  ASSERT_TRUE(f.Heal("h", "n", "aura"));
  EXPECT_EQ(f.HealedNames(), (std::vector<std::string>{"n:5"}));
  EXPECT_EQ(f.Unit("h").mp, 2);
  // Too little MP left: refused, nothing written.
  f.events.entries.clear();
  EXPECT_FALSE(f.Heal("h", "n", "aura"));
  EXPECT_EQ(std::make_tuple(f.Unit("h").mp, f.Unit("n").hp, f.events.size()), std::make_tuple(2, 20, std::size_t{0}));
}

TEST(TacticsRulesActions, ItemsHaveOneTargetAndLeaveThePartyOnlyWhenUsed) {
  TacActionFixture f;
  f.Add("hero", "h", 1, 1);
  f.Add("nurse", "n", 2, 1);
  f.Add("nurse", "m", 1, 2);
  f.Add("orc", "o", 4, 3);
  f.Add("orc", "o2", 4, 2);
  f.Unit("h").hp = 5;
  f.Unit("n").hp = 5;
  f.Unit("m").hp = 5;
  // A skill of the same name has area 3; the item heals the target alone.
  ASSERT_TRUE(f.Heal("h", "n", "potion", true));
  EXPECT_EQ(f.HealedNames(), (std::vector<std::string>{"n:10"}));
  EXPECT_EQ(f.party.ItemCount("potion"), 1);
  // Too far: refused, the item stays.
  EXPECT_FALSE(f.Heal("n", "o", "potion", true));
  EXPECT_EQ(f.party.ItemCount("potion"), 1);
  // On the user itself, then none left.
  ASSERT_TRUE(f.Heal("h", "h", "potion", true));
  EXPECT_EQ(std::make_tuple(f.Unit("h").hp, f.party.ItemCount("potion")), std::make_tuple(15, 0));
  EXPECT_FALSE(f.Heal("h", "m", "potion", true));
  // An enemy's item comes from nowhere.
  f.Unit("o2").hp = 1;
  ASSERT_TRUE(f.Heal("o", "o2", "potion", true));
  EXPECT_EQ(std::make_tuple(f.Unit("o2").hp, f.party.ItemCount("potion")), std::make_tuple(6, 0));
}

TEST(TacticsRulesActions, StateEntriesReachTheStore) {
  TacActionFixture f;
  f.Add("orc", "o", 2, 1);
  f.rules.SyncState(f.ref, f.state);
  struct Case {
    const char* target;
    const char* state;
    std::int32_t value;
    std::vector<std::pair<std::string, std::int32_t>> want;
  };
  using Effects = std::vector<std::pair<std::string, std::int32_t>>;
  for (const Case& c : std::vector<Case>{{"o", "psn", 3, Effects{{"psn", 3}}},
                                         {"o", "stun", -1, Effects{{"psn", 3}, {"stun", -1}}},
                                         {"o", "psn", 2, Effects{{"psn", 2}, {"stun", -1}}},
                                         // Removing what the unit does not have.
                                         {"o", "slow", 0, Effects{{"psn", 2}, {"stun", -1}}},
                                         {"nobody", "psn", 0, Effects{{"psn", 2}, {"stun", -1}}},
                                         {"o", "psn", 0, Effects{{"stun", -1}}}}) {
    const std::size_t first = f.events.size();
    f.events.Push(kTacEventState, "x", c.target, c.value, c.state);
    f.rules.ApplyOutcomes(f.combat, f.ref, f.state, f.events, first, &f.fired);
    EXPECT_EQ(f.state.units[0].states, c.want) << c.target << " " << c.state << " " << c.value;
  }
}

}  // namespace
}  // namespace torvex::tac
