// The RPG actor rules: parameters from class growth (plain and by formula),
// equipment, bonuses, state rates and caps; experience and level-up with
// learnt skills; states with immunity and drawn turns; equipment changes
// against the inventory, including a worn piece the inventory cannot take
// back.
#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <tuple>
#include <vector>

#include "runtime/genres/rpg/rpg_actor_rules.h"
#include "runtime/genres/rpg/rpg_party.h"
#include "runtime/genres/rpg/rpg_state.h"
#include "runtime/genres/rpgdb/rpg_database.h"
#include "genre_test_util.h"

namespace torvex::rpg {
namespace {

// hp has no cap of its own (max 0: 999999), mp caps at 50. war grows hp by
// 2.5 a level from 10; giant starts beyond every cap; sage grows by a
// formula with a random part; slow's curve stops rising after level 2.
RpgDatabase ActorTestDatabase() {
  return testing::LoadRpgTables(
      "a", {{"a_param", "id,name,max\nhp,H,0\nmp,M,50\natk,A,0\n"},
            {"a_class", "id,name,exp_curve,hp_base,hp_grow,mp_base,mp_grow,atk_base,growth,skills\n"
                        "war,W,,10,2.5,4,1,101,,1:cut;3:bash;4:roar;5:cut;9:last\n"
                        "giant,G,,5000000,0,80,0,-5,,\n"
                        "sage,S,,3,2,0,0,0,\"s.power * a.lv + randi(0, 100)\",\n"
                        "slow,L,flat,10,1,0,0,0,,\n"},
            {"a_exp", "lv,normal,flat\n1,0,0\n2,10,5\n3,30,5\n4,60,5\n5,100,5\n"},
            {"a_actor", "id,name,class,lv\nhero,Hero,war,1\ntank,Tank,giant,1\nwise,Wise,sage,1\nsnail,Snail,slow,1\n"},
            {"a_state", "id,name,turns_min,turns_max,atk_rate,hp_rate\nweak,W,2,4,50,200\nsoft,S,0,0,50,\n"},
            {"a_equip", "id,name,slot,price,hp,atk,classes,resist\nmail,M,armor,0,7,,,weak\n"
                        "sword,S,weapon,0,,5,war,\nstaff,T,weapon,0,,2,sage,\n"}});
}

RpgActorState ActorAt(const RpgDatabase& db, const std::string& id, std::int32_t level) {
  RpgActorState actor;
  EXPECT_TRUE(InitActorState(db, id, &actor)) << id;
  actor.level = level;
  actor.hp = ActorMaxHp(db, actor);
  actor.mp = ActorMaxMp(db, actor);
  return actor;
}

std::vector<std::int32_t> ActorParamsOf(const RpgDatabase& db, const RpgActorState& actor, bool states) {
  std::vector<std::int32_t> values;
  ComputeActorParams(db, actor, states, &values);
  return values;
}

TEST(RpgActorRules, ParametersFromClassEquipmentBonusesAndStates) {
  const RpgDatabase db = ActorTestDatabase();
  // floor(3 x 2.5 + 10) = 17, floor(3 + 4) = 7, atk 101.
  RpgActorState hero = ActorAt(db, "hero", 4);
  EXPECT_EQ(ActorParamsOf(db, hero, true), (std::vector<std::int32_t>{17, 7, 101}));
  // Beyond the caps: 999999 for max 0, the row's max otherwise; below 0 is 0.
  EXPECT_EQ(ActorParamsOf(db, ActorAt(db, "tank", 1), true), (std::vector<std::int32_t>{999999, 50, 0}));
  hero.equips = {{"armor", "mail"}, {"weapon", "sword"}, {"head", "ghost"}};
  hero.params = {{"hp", 3}, {"hp", -1}, {"atk", 4}};
  EXPECT_EQ(ActorParamsOf(db, hero, true), (std::vector<std::int32_t>{26, 7, 110}));
  // Two halving states: 101 to 50, then 25; "dead" has no row and no rate.
  hero.equips.clear();
  hero.params.clear();
  hero.states = {{"weak", 2}, {"soft", 0}, {"dead", 0}};
  EXPECT_EQ(ActorParamsOf(db, hero, true), (std::vector<std::int32_t>{34, 7, 25}));
  EXPECT_EQ(ActorParamsOf(db, hero, false), (std::vector<std::int32_t>{17, 7, 101}));
  EXPECT_EQ(ActorMaxHp(db, hero), 17);  // maxima ignore the states
  hero.params = {{"hp", -100}};
  EXPECT_EQ(ActorMaxHp(db, hero), 1);

  // A growth formula: its random part comes from a fixed stream, so the value
  // repeats; s.power is the growth and a.lv the level.
  const RpgActorState wise = ActorAt(db, "wise", 5);
  const std::int32_t hp = ActorParamsOf(db, wise, false)[0];
  EXPECT_GE(hp, 13);
  EXPECT_LE(hp, 113);
  EXPECT_EQ(ActorParamsOf(db, wise, false)[0], hp);
  EXPECT_EQ(ComputeClassParams(db, "sage", 5)[0], hp);
  EXPECT_EQ(ComputeClassParams(db, "war", 4), (std::vector<std::int32_t>{17, 7, 101}));
}

TEST(RpgActorRules, GrowthValuesReadTheSameUnderACommaLocale) {
  // The table's 2.5 must not be read as 2 where the decimal mark is a comma.
  const char* old = std::setlocale(LC_ALL, nullptr);
  const std::string saved = old != nullptr ? old : "C";
  if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "no de_DE locale";
  const RpgDatabase db = ActorTestDatabase();
  const std::int32_t hp = ActorMaxHp(db, ActorAt(db, "hero", 4));
  const std::int32_t parsed = ParseIntPrefixOr(" 2.5", 9);
  std::setlocale(LC_ALL, saved.c_str());
  EXPECT_EQ(hp, 17);
  EXPECT_EQ(parsed, 2);
}

TEST(RpgActorRules, ExperienceAndLevelUp) {
  const RpgDatabase db = ActorTestDatabase();
  RpgActorState hero = ActorAt(db, "hero", 1);
  std::vector<std::string> learnt{"stale"};
  EXPECT_EQ(GainExp(db, &hero, 0, &learnt), 0);
  EXPECT_TRUE(learnt.empty());
  // 1 -> 3 at once: "bash" of level 3 is learnt, "cut" (known) is not again.
  hero.hp -= 2;
  EXPECT_EQ(GainExp(db, &hero, 35, &learnt), 2);
  EXPECT_EQ(std::make_tuple(hero.level, hero.exp), std::make_tuple(3, 35));
  EXPECT_EQ(learnt, (std::vector<std::string>{"bash"}));
  EXPECT_EQ(hero.hp, 15 - 2);  // raised by what the maximum gained
  // 3 -> 5 learns roar (4) and not the repeated cut (5).
  EXPECT_EQ(GainExp(db, &hero, 70, &learnt), 2);
  EXPECT_EQ(learnt, (std::vector<std::string>{"roar"}));
  EXPECT_EQ(hero.skills, (std::vector<std::string>{"cut", "bash", "roar"}));
  // The sum stops at 9999999; the table ends at level 5.
  EXPECT_EQ(GainExp(db, &hero, 2147483647, &learnt), 0);
  EXPECT_EQ(hero.exp, 9999999);
  // A dead actor climbs but keeps 0 HP.
  RpgActorState fallen = ActorAt(db, "hero", 1);
  fallen.hp = 0;
  EXPECT_EQ(GainExp(db, &fallen, 10, &learnt), 1);
  EXPECT_EQ(fallen.hp, 0);
  // A curve that stops rising gains nothing; nor does level 99.
  RpgActorState snail = ActorAt(db, "snail", 2);
  EXPECT_EQ(GainExp(db, &snail, 500, &learnt), 0);
  RpgActorState top = ActorAt(db, "hero", 99);
  EXPECT_EQ(GainExp(db, &top, 500, &learnt), 0);
  EXPECT_EQ(top.level, 99);
  RpgActorState beyond = ActorAt(db, "hero", 120);
  EXPECT_EQ(GainExp(db, &beyond, 5, &learnt), 0);
  EXPECT_EQ(beyond.level, 120);
  RpgActorState unset = ActorAt(db, "hero", 0);
  EXPECT_EQ(GainExp(db, &unset, 5, &learnt), 0);
  EXPECT_EQ(unset.level, 1);
}

TEST(RpgActorRules, StatesImmunityAndTurns) {
  const RpgDatabase db = ActorTestDatabase();
  Pcg32 stream;
  RpgActorState hero = ActorAt(db, "hero", 1);
  EXPECT_FALSE(AddActorState(db, &hero, "", &stream));
  EXPECT_FALSE(AddActorState(db, &hero, "nothing", &stream));
  bool seen[5] = {};
  for (int i = 0; i < 60; ++i) {
    ASSERT_TRUE(AddActorState(db, &hero, "weak", &stream));
    ASSERT_EQ(hero.states.size(), 1u);  // renewed, not repeated
    const std::int32_t turns = hero.states[0].turns;
    ASSERT_TRUE(turns >= 2 && turns <= 4) << turns;
    seen[turns] = true;
  }
  EXPECT_TRUE(seen[2] && seen[3] && seen[4]);
  const Pcg32 before = stream;
  ASSERT_TRUE(AddActorState(db, &hero, "soft", &stream));
  EXPECT_EQ(hero.states.back(), (RpgStateEntry{"soft", 0}));
  EXPECT_EQ(stream.state, before.state);
  // A worn piece that resists refuses without drawing.
  RpgActorState guarded = ActorAt(db, "hero", 1);
  guarded.equips = {{"armor", "mail"}};
  EXPECT_FALSE(AddActorState(db, &guarded, "weak", &stream));
  EXPECT_EQ(stream.state, before.state);
  // "dead" needs no row: HP 0 and the only state; nothing else sticks then.
  EXPECT_TRUE(AddActorState(db, &hero, "dead", &stream));
  EXPECT_EQ(hero.hp, 0);
  EXPECT_EQ(hero.states, (std::vector<RpgStateEntry>{{"dead", 0}}));
  EXPECT_TRUE(IsActorDead(hero));
  EXPECT_FALSE(AddActorState(db, &hero, "soft", &stream));
  EXPECT_EQ(RecoverActor(db, &hero), 4);
  EXPECT_EQ(std::make_tuple(hero.hp, hero.states.empty()), std::make_tuple(10, true));
  const RpgUnitStats stats = BuildUnitStats(db, hero);
  EXPECT_EQ(std::make_tuple(stats.lv, stats.hp, stats.hp_max, stats.mp_max, stats.alive, stats.guarding),
            std::make_tuple(1, 10, 10, 4, true, false));
  hero.name = "Ace";
  EXPECT_EQ(ActorDisplayName(db, hero), "Ace");
  RpgActorState stranger;
  stranger.id = "who";
  EXPECT_EQ(ActorDisplayName(db, stranger), "who");
}

TEST(RpgActorRules, ChangeEquipmentAgainstTheInventory) {
  const RpgDatabase db = ActorTestDatabase();
  RpgState state;
  RpgActorState hero = ActorAt(db, "hero", 1);
  hero.equips = {{"armor", "mail"}};
  hero.hp = ActorMaxHp(db, hero);  // 17 with the mail
  state.actors.push_back(hero);
  RpgActorState& worn = state.actors[0];
  state.AddItem("sword", 1);
  state.AddItem("staff", 1);

  struct Refusal {
    const char* slot;
    const char* equip;
  };
  for (const Refusal& r : std::vector<Refusal>{{"hand", "sword"},    // no such slot
                                               {"weapon", "ghost"},  // no row
                                               {"armor", "sword"},   // other slot
                                               {"weapon", "staff"},  // other class
                                               {"weapon", "mail"}}) {
    EXPECT_FALSE(ChangeEquipment(db, &state, "hero", r.slot, r.equip)) << r.slot << " " << r.equip;
  }
  EXPECT_FALSE(ChangeEquipment(db, &state, "nobody", "weapon", "sword"));
  EXPECT_EQ(worn.equips, (std::vector<RpgEquippedSlot>{{"armor", "mail"}}));

  // The slot word reads like a table cell.
  ASSERT_TRUE(ChangeEquipment(db, &state, "hero", " Wea pon", "sword"));
  EXPECT_EQ(worn.equips, (std::vector<RpgEquippedSlot>{{"armor", "mail"}, {"weapon", "sword"}}));
  EXPECT_EQ(state.ItemCount("sword"), 0);
  EXPECT_FALSE(ChangeEquipment(db, &state, "hero", "weapon", "sword"));  // none left
  // Taking the mail off returns it and lowers HP to the new maximum.
  ASSERT_TRUE(ChangeEquipment(db, &state, "hero", "ARMOR", ""));
  EXPECT_EQ(state.ItemCount("mail"), 1);
  EXPECT_EQ(worn.hp, 10);
  EXPECT_EQ(worn.equips, (std::vector<RpgEquippedSlot>{{"weapon", "sword"}}));

  // With 99 swords held a worn sword could not go back: refused, nothing moves.
  state.AddItem("sword", 99);
  state.AddItem("mail", -1);
  std::string error;
  EXPECT_FALSE(ChangeEquipment(db, &state, "hero", "weapon", "", &error));
  EXPECT_EQ(error, "ChangeEquipment: the inventory cannot take 'sword' back");
  EXPECT_EQ(state.ItemCount("sword"), 99);
  EXPECT_EQ(worn.equips, (std::vector<RpgEquippedSlot>{{"weapon", "sword"}}));
  // The same piece again is no loss either.
  EXPECT_TRUE(ChangeEquipment(db, &state, "hero", "weapon", "sword"));
  EXPECT_EQ(state.ItemCount("sword"), 99);
}

}  // namespace
}  // namespace torvex::rpg
