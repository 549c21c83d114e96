// The RPG battle core: setup from a troop and the party, damage with its
// minimum, element rates and states, the actions, the enemies' choice, the
// turn flow with order, escape and the end-of-turn pass, and the write-back
// with the rewards; a whole seeded battle replays equal logs.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/genres/rpg/rpg_battle_core.h"
#include "runtime/genres/rpg/rpg_party.h"
#include "runtime/genres/rpg/rpg_state.h"
#include "runtime/genres/rpgdb/rpg_database.h"
#include "genre_test_util.h"

namespace torvex::rpg {
namespace {

// 1e8 to the 40th: past the largest double.
const std::string kBattleOverflow = [] {
  // The string holds 40 factors, one here and 39 from the loop, about 1e320 against a double's
  // limit near 1.8e308. With 38 factors (1e304) the value would stay finite and the nan and inf
  // skills would test something else.
  std::string text = "99999999";
  for (int i = 1; i < 40; ++i) text += " * 99999999";
  return text;
}();

// The row order of b_param fixes the indices the tests write to directly: params[2] is atk,
// params[3] def and params[6] agi. A row put in between would shift them without any compile
// error. The tests also do sums with the values here, such as the slime's 30 HP and defence of 4
// or the war class's attack of 20, so a changed cell means new expected numbers.
std::map<std::string, std::string> BattleTables() {
  return {
      {"b_param", "id,name,max\nhp,HP,0\nmp,MP,0\natk,ATK,0\ndef,DEF,0\nmat,MAT,0\nmdf,MDF,0\nagi,AGI,0\nluk,LUK,0\n"},
      {"b_exp", "lv,normal\n1,0\n2,10\n3,30\n"},
      {"b_class", "id,name,hp_base,mp_base,atk_base,def_base,mat_base,mdf_base,agi_base,luk_base,skills\n"
                  "war,W,100,20,20,5,10,5,10,0,2:heal\n"},
      {"b_actor", "id,name,class,lv\nhero,Hero,war,1\nmage,Mage,war,1\nmonk,Monk,war,1\n"},
      {"b_equip", "id,name,slot,price,element,resist\nflame,Flame,weapon,0,fire,\nward,Ward,armor,0,,dead\n"},
      // Hits always land and are never critical, so damage tests see one number.
      {"b_formula", "id,expr\nhit,1\ncrit,0\ninf," + kBattleOverflow + "\n"},
      {"b_state", "id,name,restrict,turns_min,turns_max,wake_on_damage,slip,atk_rate,end_battle\n"
                  "poison,Poison,none,0,0,0,-5,100,false\n"
                  "sleep,Sleep,cannot_act,0,0,100,,100,true\n"
                  "weak,Weak,none,0,0,0,,50,true\n"
                  "seal,Seal,no_magic,0,0,0,,100,true\n"
                  "confuse,Confuse,confused,0,0,0,,100,true\n"
                  "long,Long,none,3,2,0,,100,true\n"
                  "doom,Doom,none,0,0,0,-999,100,true\n"},
      {"b_skill", "id,name,scope,use_in,kind,mp,power,formula,element,hit,state,state_rate,message\n"
                  "attack,Attack,one_enemy,battle,physical,0,0,,,1,,,\n"
                  "fire,Fire,one_enemy,battle,magical,5,20,,fire,1,,,cast\n"
                  "heal,Heal,one_ally,both,heal,3,30,,,1,,,\n"
                  "raise,Raise,dead_ally,battle,heal,0,0,0,,1,,,\n"
                  "focus,Focus,user,battle,state,0,0,,,1,weak,1,\n"
                  "hush,Hush,one_enemy,battle,state,0,0,,,1,dead,1,\n"
                  "nan,NaN,one_enemy,battle,physical,0,0,f.inf - f.inf,,1,,,\n"
                  "inf,Inf,one_enemy,battle,physical,0,0,f.inf,,1,,,\n"
                  "huge,Huge,one_enemy,battle,physical,0,0,99999999 * 99999999,,1,,,\n"},
      {"b_item", "id,name,price,kind,consume,scope,use_in,formula,power,state_add,state_remove\n"
                 "potion,Potion,10,normal,true,one_ally,both,30,0,,\n"
                 "phoenix,Phoenix,10,normal,true,one_ally,both,0,0,,dead\n"
                 "bell,Bell,0,key,true,one_ally,both,5,0,,\n"
                 "empty,Empty,0,normal,true,one_ally,both,,0,,\n"},
      {"b_enemy", "id,name,sprite,hp,mp,atk,def,agi,exp,gold,drops,actions,resist,weak\n"
                  "slime,Slime,s,30,0,12,4,8,7,3,potion:1,,,\n"
                  "bat,Bat,s,20,0,10,2,12,8,2,,,,\n"
                  "ember,Ember,s,40,10,10,4,8,0,0,,,fire,fire\n"
                  "ghost,,s,-5,0,0,0,0,0,0,,,,\n"
                  "stone,Stone,s,50,0,0,0,0,0,0,,,dead,\n"
                  "rich,Rich,s,10,0,0,0,0,20000000,0,,,,\n"
                  "thinker,Thinker,s,30,10,10,4,8,0,0,,fire:5:turn > 99;fire:0,,\n"
                  "priest,Priest,s,30,10,10,4,8,0,0,,raise:1,,\n"
                  "selfish,Selfish,s,30,10,10,4,8,0,0,,focus:1,,\n"},
      {"b_troop", "id,members,can_escape,say\n"
                  "pair,slime;bat,true,1:Here they come\n"
                  "lettered,slime;slime;bat;slime,true,\n"
                  "trio,slime;bat;slime,true,\n"
                  "one,slime,true,\n"
                  "locked,slime,false,\n"
                  "ghost,ghost,true,\n"
                  "missing,nobody;noone,true,\n"
                  "rich,rich,true,\n"
                  "thinker,thinker,true,\n"
                  "priests,priest;slime,true,\n"
                  "selfish,selfish,true,\n"
                  "ember,ember,true,\n"
                  "stone,stone,true,\n"},
  };
}

// Holds one battle with its database and game state. The core goes on reading the actors'
// equipment from state after Setup, so both stay side by side here for as long as the core is
// used. The log is not emptied by Start or RunTurn; a test that looks at one action only clears it
// first.
struct BattleFixture {
  RpgDatabase db;
  RpgState state;
  RpgBattleCore core;
  RpgBattleLog log;
  std::string error;

  // The text in system is appended below the b_system header, so each setting must end with a
  // newline. An empty string leaves a table with a header and no rows.
  explicit BattleFixture(const std::string& system = "", std::vector<std::string> members = {"hero", "mage", "monk"}) {
    std::map<std::string, std::string> tables = BattleTables();
    tables["b_system"] = "id,value\n" + system;
    db = testing::LoadRpgTables("b", tables);
    for (const std::string& id : members) EXPECT_TRUE(JoinParty(db, &state, id));
    // These are the war class's base HP and MP, so a battle starts with everyone full unless the
    // test changes an actor before Start.
    for (RpgActorState& actor : state.actors) {
      actor.hp = 100;
      actor.mp = 20;
    }
  }

  // May be called again on the same fixture, and the sides are then set up anew. The default seed
  // of 7 is the one the generator check in the first setup test multiplies by.
  bool Start(const std::string& troop, std::uint64_t seed = 7) {
    return core.Setup(db, state, troop, true, seed, &error);
  }

  // Precondition: the id has joined the party, because the result of FindActor is dereferenced
  // directly.
  RpgActorState& Actor(const std::string& id) { return *state.FindActor(id); }

  // Returns copies in log order, so the first and last entries are the earliest and latest events
  // of that kind, and they stay valid when the log grows or is cleared.
  std::vector<RpgBattleEvent> OfKind(std::int32_t kind) const {
    std::vector<RpgBattleEvent> found;
    std::copy_if(log.begin(), log.end(), std::back_inserter(found),
                 [&](const RpgBattleEvent& event) { return event.kind == kind; });
    return found;
  }
  bool HasKey(const std::string& key) const {
    return std::any_of(log.begin(), log.end(), [&](const RpgBattleEvent& event) { return event.key == key; });
  }

  // Runs the turn's queue to its end; the number of steps taken.
  int RunTurn() {
    // A call that returns false is not counted. The limit of 100 ends the loop even if the queue
    // never empties, so a flow error shows as a failed check and not as a hanging test.
    int steps = 0;
    while (!core.TurnFinished() && core.RunNextAction(&log) && steps < 100) ++steps;
    return steps;
  }
};

// --- setup -------------------------------------------------------------------

TEST(RpgBattleSetupTest, BuildsBothSidesWithLetteredNamesAndClampedValues) {
  // Three unusual entries: the hero has 0 HP but no "dead", the mage has 0 HP with "dead" and a
  // further state, and the monk has more HP than the maximum.
  BattleFixture f;
  f.Actor("hero").hp = 0;
  f.Actor("hero").states = {{"poison", 0}, {"weak", 2}};
  f.Actor("mage").hp = 0;
  f.Actor("mage").states = {{"dead", 0}, {"poison", 0}};
  f.Actor("monk").hp = 5000;
  ASSERT_TRUE(f.Start("lettered"));
  EXPECT_EQ(f.error, "");
  std::vector<std::string> names;
  // Letters are given per name in troop order, and only to names that occur more than once: the
  // bat between the slimes takes none and does not use one up.
  for (const RpgBattler& enemy : f.core.enemies) names.push_back(enemy.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Slime A", "Slime B", "Bat", "Slime C"}));
  // Setup brings HP and states into line: 0 HP without "dead" replaces poison and weak by that one
  // state. The mage, who had "dead" already, keeps both entries.
  EXPECT_EQ(f.core.party[0].states, (std::vector<RpgStateEntry>{{"dead", 0}}));
  EXPECT_EQ(f.core.party[1].states.size(), 2u);
  // 5000 is cut to the maximum of 100.
  EXPECT_EQ(f.core.party[2].hp, 100);
  EXPECT_EQ(f.core.result, kRpgBattleRunning);
  // Before StartTurn the queue is empty, which counts as finished, so RunTurn would take no step
  // here.
  EXPECT_TRUE(f.core.TurnFinished());
  EXPECT_EQ(f.core.partyCommands.size(), 3u);
  // The standard seeding of the host's seed (7) on the shared increment.
  EXPECT_EQ(f.core.rng.state, 7 * 0x5851f42d4c957f2dULL + 0xfc29a8339d43cbe2ULL);
  // PCG needs an odd increment. The state above is seed x multiplier + increment x (multiplier +
  // 1), modulo 2^64, from the two steps that seeding takes. The second constant there is that last
  // product, so it has to change together with this increment.
  EXPECT_EQ(f.core.rng.increment, 0xb47c73972972b7b7ULL);

  // An enemy without HP enters with 1, its id standing in for the name.
  ASSERT_TRUE(f.Start("ghost"));
  EXPECT_EQ(f.core.enemies[0].hp, 1);
  EXPECT_EQ(f.core.enemies[0].name, "ghost");

  // Index 5 lies past the party of three. The list grows to six, and the gap is filled with
  // default commands.
  f.core.SetCommand(5, RpgBattleCommand{kRpgCommandGuard, "", 0, 0});
  ASSERT_EQ(f.core.partyCommands.size(), 6u);
  EXPECT_EQ(f.core.partyCommands[4], RpgBattleCommand{});
  EXPECT_EQ(f.core.partyCommands[5].kind, kRpgCommandGuard);
}

TEST(RpgBattleSetupTest, RefusesWhatCannotBeFoughtAndStartsNothing) {
  BattleFixture f;
  // Every unknown member of the troop is reported in one message, joined by "; ", not just the
  // first.
  EXPECT_FALSE(f.Start("missing"));
  EXPECT_EQ(f.error, "unknown enemy 'nobody'; unknown enemy 'noone'");
  // After a refused Setup the core is inert: no enemies, StartTurn returns false, and Finish
  // neither logs nor pays out.
  EXPECT_EQ(f.core.result, kRpgBattleNotStarted);
  EXPECT_EQ(f.core.Count(1), 0);
  EXPECT_FALSE(f.core.StartTurn(&f.log));
  f.core.Finish(f.db, f.state, &f.log);
  EXPECT_TRUE(f.log.empty());

  EXPECT_FALSE(f.Start("nowhere"));
  EXPECT_EQ(f.error, "RpgBattleCore::Setup: unknown troop 'nowhere'");
  BattleFixture alone("", {});
  EXPECT_FALSE(alone.Start("one"));
  EXPECT_EQ(alone.error, "RpgBattleCore::Setup: the party is empty");
}

// --- numbers and states -----------------------------------------------------

TEST(RpgBattleNumbersTest, MinimumDamageSettingAndUnreadableFormulaResults) {
  // One case: the rows for b_system, the skill to use and the damage it must log.
  struct Row {
    const char* system;
    const char* skill;
    std::int32_t damage;
  };
  // The hero's attack of 20 against a defence of 40 deals nothing by itself.
  const Row rows[] = {
      {"", "attack", 0},
      {"min_damage,1\n", "attack", 1},
      {"min_damage,2.9\n", "attack", 2},
      {"min_damage,abc\n", "attack", 0},
      {"min_damage,1.5x\n", "attack", 1},
      {"min_damage,3\n", "nan", 3},
      {"min_damage,2\n", "inf", 2},
      {"", "huge", 2147483647},
  };
  // A NaN or infinite result counts as the minimum damage (3 and 2 in these rows). The finite 1e16
  // of "huge" is a real number and is clamped to the largest int32 instead. Settings are read by
  // their numeric prefix: 2.9 gives 2, 1.5x gives 1 and abc gives 0.
  for (const Row& row : rows) {
    BattleFixture f(row.system);
    ASSERT_TRUE(f.Start("one"));
    // Twice the attack of 20 less a defence of 40 is 0, so what the plain attack deals comes from
    // the setting alone.
    f.core.enemies[0].params[3] = 40;
    // Sleep has a wake_on_damage of 100, so any damage above 0 must end it.
    f.core.enemies[0].states = {{"sleep", 0}};
    f.core.UseSkill(&f.core.party[0], row.skill, RpgBattleCommand{kRpgCommandAttack, "", 1, 0}, &f.log);
    const auto damage = f.OfKind(kRpgEventDamage);
    ASSERT_EQ(damage.size(), 1u) << row.system << row.skill;
    EXPECT_EQ(damage[0].amount, row.damage) << row.system << row.skill;
    // A hit of 0 leaves a state that any damage ends.
    const std::vector<RpgStateEntry>& states = f.core.enemies[0].states;
    const bool asleep = !states.empty() && states[0].id == "sleep";
    EXPECT_EQ(asleep, row.damage == 0) << row.system << row.skill;
    // HP stops at 0: the slime's 30 less 2147483647 is still within int32 and is then raised to 0.
    EXPECT_EQ(f.core.enemies[0].hp, std::max(0, 30 - row.damage));
  }
}

TEST(RpgBattleNumbersTest, CriticalHitComesBeforeItsRaisedDamage) {
  BattleFixture f("crit_rate,1.5\n");
  // The table's crit formula is 0. Compiling 1 in its place, before Start hands the database to
  // the core, makes each hit critical without depending on a seed.
  for (RpgFormulaDef& def : f.db.formulas) {
    std::string error;
    if (def.id == "crit") {
      ASSERT_TRUE(def.formula.Compile("1", &f.db.formula_names, &error, 0)) << error;
    }
  }
  ASSERT_TRUE(f.Start("one"));
  // Enough HP to outlast both hits. A knock-out would add events and upset the count of three: the
  // action, "critical" and the damage.
  f.core.enemies[0].hp = 1000;
  f.core.UseSkill(&f.core.party[0], "attack", RpgBattleCommand{kRpgCommandAttack, "", 1, 0}, &f.log);
  ASSERT_EQ(f.log.size(), 3u);
  EXPECT_EQ(f.log[1].key, "critical");
  // (2 x 20 - 4) x 0.9..1.1, then x 1.5.
  EXPECT_GE(f.log[2].amount, 48);
  // 36 x 0.9 x 1.5 = 48.6 and 36 x 1.1 x 1.5 = 59.4, rounded down to 48 and 59.
  EXPECT_LE(f.log[2].amount, 59);
  // Half of that against a guard.
  f.log.clear();
  f.core.enemies[0].guarding = true;
  f.core.UseSkill(&f.core.party[0], "attack", RpgBattleCommand{kRpgCommandAttack, "", 1, 0}, &f.log);
  EXPECT_GE(f.log[2].amount, 24);
  // The same bounds halved are 24.3 and 29.7, again rounded down.
  EXPECT_LE(f.log[2].amount, 29);
}

TEST(RpgBattleNumbersTest, StateRatesElementsDurationsAndImmunity) {
  BattleFixture f;
  ASSERT_TRUE(f.Start("ember"));
  RpgBattler& hero = f.core.party[0];
  // Both "weak" entries count, although AddState would not stack them: 101 is halved to 50 and
  // then to 25. The view carries the lowered value while the battler keeps 101, so the rates do
  // not pile up from view to view.
  hero.params[2] = 101;
  hero.states = {{"weak", 0}, {"weak", 0}};
  EXPECT_EQ(f.core.MakeView(0, 0).params[2], 25);
  EXPECT_EQ(hero.params[2], 101);

  // Weak is tested before resist; the weapon's element counts for the plain attack only.
  f.Actor("hero").equips = {{"weapon", "flame"}};
  // Ember lists fire as both resisted and weak, so the order of the two tests decides the rate.
  // The hero in the last check lists neither and gets 1.
  EXPECT_DOUBLE_EQ(f.core.ElementRate(hero, f.core.enemies[0], "", true), 2.0);
  EXPECT_DOUBLE_EQ(f.core.ElementRate(hero, f.core.enemies[0], "", false), 1.0);
  EXPECT_DOUBLE_EQ(f.core.ElementRate(f.core.enemies[0], hero, "fire", false), 1.0);

  // The row for "long" has its turns reversed, 3 to 2. The minimum wins, and the event's amount
  // carries the turns given.
  EXPECT_TRUE(f.core.AddState(&hero, &f.core.enemies[0], "long", 1.0, &f.log));
  EXPECT_EQ(f.core.enemies[0].states, (std::vector<RpgStateEntry>{{"long", 3}}));
  EXPECT_EQ(f.log.back().amount, 3);
  // Renewed, not stacked, and logged again.
  EXPECT_TRUE(f.core.AddState(&hero, &f.core.enemies[0], "long", 1.0, &f.log));
  EXPECT_EQ(f.core.enemies[0].states.size(), 1u);
  EXPECT_EQ(f.OfKind(kRpgEventStateAdded).size(), 2u);
  EXPECT_FALSE(f.core.AddState(&hero, &f.core.enemies[0], "poison", 0.0, &f.log));

  // "dead" knocks out unless the enemy's list or a worn piece resists it.
  f.log.clear();
  // A state skill that adds "dead" goes through the knock-out: HP falls to 0 and "down" is logged,
  // with no state-added event beside it.
  f.core.UseSkill(&hero, "hush", RpgBattleCommand{}, &f.log);
  EXPECT_EQ(f.core.enemies[0].hp, 0);
  EXPECT_TRUE(f.HasKey("down"));
  EXPECT_TRUE(f.OfKind(kRpgEventStateAdded).empty());
  // This Start sets the sides up again, so from here the test goes through f.core.party and leaves
  // the hero reference alone.
  ASSERT_TRUE(f.Start("stone"));
  f.core.UseSkill(&f.core.party[0], "hush", RpgBattleCommand{}, &f.log);
  EXPECT_EQ(f.core.enemies[0].hp, 50);
  // The armour is put on after Start and still counts, which shows that ResistsState reads the
  // actor's present equipment and not a copy made at setup.
  f.Actor("mage").equips = {{"armor", "ward"}};
  EXPECT_TRUE(f.core.ResistsState(f.core.party[1], "dead"));
  EXPECT_FALSE(f.core.ResistsState(f.core.party[2], "dead"));
}

// --- actions ----------------------------------------------------------------

TEST(RpgBattleActionsTest, TargetsFollowLivingBattlersAndConfusion) {
  BattleFixture f;
  ASSERT_TRUE(f.Start("trio"));
  const RpgBattler& hero = f.core.party[0];
  // Only HP is set, without the "dead" state: targeting goes by HP.
  f.core.enemies[2].hp = 0;
  // Aimed at a fallen enemy, the attack moves on and wraps to the first.
  EXPECT_EQ(f.core.Targets(hero, 0, RpgBattleCommand{kRpgCommandAttack, "", 1, 2}),
            (std::vector<RpgBattlerRef>{{1, 0}}));
  // The fallen third enemy is left out of the list for the whole side. Scope 5 finds nobody while
  // the whole party stands and gives an empty list, not a substitute target.
  EXPECT_EQ(f.core.Targets(hero, 1, RpgBattleCommand{}), (std::vector<RpgBattlerRef>{{1, 0}, {1, 1}}));
  EXPECT_EQ(f.core.Targets(hero, 4, RpgBattleCommand{}), (std::vector<RpgBattlerRef>{{0, 0}}));
  EXPECT_TRUE(f.core.Targets(hero, 5, RpgBattleCommand{}).empty());
  // Only an attack follows its own side; a skill aimed there stays on the other.
  EXPECT_EQ(f.core.Targets(hero, 0, RpgBattleCommand{kRpgCommandAttack, "", 0, 1}),
            (std::vector<RpgBattlerRef>{{0, 1}}));
  // Only the side is turned round; the index is kept, so member 1 becomes enemy 1.
  EXPECT_EQ(f.core.Targets(hero, 0, RpgBattleCommand{kRpgCommandSkill, "fire", 0, 1}),
            (std::vector<RpgBattlerRef>{{1, 1}}));

  // Confused with one other battler standing: that one is hit.
  for (RpgBattler& b : f.core.enemies) b.hp = 0;
  f.core.party[2].hp = 0;
  f.core.party[0].states = {{"confuse", 0}};
  EXPECT_TRUE(f.core.ExecuteAction(0, 0, &f.log));
  ASSERT_EQ(f.OfKind(kRpgEventDamage).size(), 1u);
  EXPECT_EQ(f.OfKind(kRpgEventDamage)[0].bSide, 0);
  EXPECT_EQ(f.OfKind(kRpgEventDamage)[0].bIndex, 1);
  // Now nobody but the hero stands, and the action reports false because there was nothing to do.
  f.core.party[1].hp = 0;
  EXPECT_FALSE(f.core.ExecuteAction(0, 0, &f.log));

  // Asleep: a message naming the state instead of the action.
  f.core.party[1].hp = 50;
  // Poison stands first but does not stop an action. The message must name sleep, the state that
  // does, and ExecuteAction still returns true since the step was logged.
  f.core.party[1].states = {{"poison", 0}, {"sleep", 0}};
  f.log.clear();
  EXPECT_TRUE(f.core.ExecuteAction(0, 1, &f.log));
  ASSERT_EQ(f.log.size(), 1u);
  EXPECT_EQ(f.log[0].kind, kRpgEventMessage);
  EXPECT_EQ(f.log[0].subject, "sleep");
}

TEST(RpgBattleActionsTest, SkillCostsSealingAndHealing) {
  BattleFixture f;
  ASSERT_TRUE(f.Start("one"));
  RpgBattler& hero = f.core.party[0];
  // Exactly the cost of fire. The sealed attempt must leave it untouched, the next cast takes it
  // to 0, and the third is refused for want of MP.
  hero.mp = 5;
  hero.states = {{"seal", 0}};
  f.core.UseSkill(&hero, "fire", RpgBattleCommand{}, &f.log);
  EXPECT_EQ(f.log.back().key, "sealed");
  EXPECT_EQ(hero.mp, 5);
  hero.states.clear();
  f.core.UseSkill(&hero, "fire", RpgBattleCommand{}, &f.log);
  EXPECT_EQ(hero.mp, 0);
  // The action event's key is the text of the skill's message column.
  EXPECT_EQ(f.OfKind(kRpgEventAction).back().key, "cast");
  f.core.UseSkill(&hero, "fire", RpgBattleCommand{}, &f.log);
  EXPECT_EQ(f.log.back().key, "no_mp");
  // An unknown skill id is no error: it is logged as a message with the id as its subject.
  f.core.UseSkill(&hero, "nothing", RpgBattleCommand{}, &f.log);
  EXPECT_EQ(f.log.back().kind, kRpgEventMessage);
  EXPECT_EQ(f.log.back().subject, "nothing");

  // A heal aimed at the fallen heals the next one standing; revival with 0 gives 1 HP.
  f.core.party[1].hp = 0;
  f.core.party[2].hp = 40;
  hero.mp = 20;
  f.log.clear();
  f.core.UseSkill(&hero, "heal", RpgBattleCommand{kRpgCommandSkill, "heal", 0, 1}, &f.log);
  ASSERT_EQ(f.OfKind(kRpgEventHeal).size(), 1u);
  EXPECT_EQ(f.OfKind(kRpgEventHeal)[0].bIndex, 2);
  EXPECT_EQ(f.core.party[2].hp, 40 + 33);
  // HP was set by hand, so the "dead" entry has to be added too for the revival to have something
  // to remove. The command points at the standing hero, yet "raise" finds the fallen mage.
  f.core.party[1].states = {{"dead", 0}};
  f.core.UseSkill(&hero, "raise", RpgBattleCommand{kRpgCommandSkill, "raise", 0, 0}, &f.log);
  EXPECT_EQ(f.core.party[1].hp, 1);
  EXPECT_TRUE(f.core.party[1].states.empty());
  EXPECT_EQ(f.log.back().key, "revive");
}

TEST(RpgBattleActionsTest, ItemsCountDownTheBattleBagAndRevive) {
  BattleFixture f;
  // Items are added before Start because the battle works on its own bag, taken over at setup.
  ASSERT_TRUE(f.state.AddItem("potion", 1));
  ASSERT_TRUE(f.state.AddItem("phoenix", 1));
  ASSERT_TRUE(f.state.AddItem("bell", 1));
  ASSERT_TRUE(f.state.AddItem("empty", 1));
  ASSERT_TRUE(f.Start("one"));
  RpgBattler& hero = f.core.party[0];
  f.core.party[1].hp = 50;
  const RpgBattleCommand potion{kRpgCommandItem, "potion", 0, 1};
  f.core.UseItem(&hero, potion, &f.log);
  EXPECT_EQ(f.core.party[1].hp, 80);
  // The battle bag is empty now, while the state still counts one potion. The use is noted in
  // consumed, and the state's count changes only when Finish runs.
  f.core.UseItem(&hero, potion, &f.log);
  EXPECT_EQ(f.log.back().key, "no_item");
  EXPECT_EQ(f.state.ItemCount("potion"), 1);
  EXPECT_EQ(f.core.consumed, (std::vector<RpgItemStack>{{"potion", 1}}));

  // The bell's row says consume is true, but an item of kind "key" is not used up: three uses
  // leave the count at 1.
  for (int i = 0; i < 3; ++i) f.core.UseItem(&hero, RpgBattleCommand{kRpgCommandItem, "bell", 0, 1}, &f.log);
  EXPECT_EQ(f.core.inventory[2].count, 1);

  f.log.clear();
  // With no formula and no state to add or remove, the item has no effect. The use is still
  // announced first, then "miss" follows.
  f.core.UseItem(&hero, RpgBattleCommand{kRpgCommandItem, "empty", 0, 1}, &f.log);
  EXPECT_EQ(f.log.back().key, "miss");
  EXPECT_EQ(f.log.front().key, "use_item");

  f.core.party[2].hp = 0;
  f.core.party[2].states = {{"dead", 0}};
  // An item that removes "dead" may be aimed at a fallen ally although its scope is one_ally. Its
  // formula of 0 would leave the member down, so revival gives at least 1 HP.
  f.core.UseItem(&hero, RpgBattleCommand{kRpgCommandItem, "phoenix", 0, 2}, &f.log);
  EXPECT_EQ(f.core.party[2].hp, 1);
  EXPECT_EQ(f.log.back().key, "revive");
}

// --- choice -----------------------------------------------------------------

TEST(RpgBattleChoiceTest, LowHpRuleWeighsTargetsNineToOne) {
  BattleFixture f("target_rule,low_hp\n", {"hero", "mage"});
  ASSERT_TRUE(f.Start("one"));
  f.core.party[0].hp = 10;
  for (std::uint64_t seed = 1; seed <= 20; ++seed) {
    Pcg32 generator;
    generator.Seed(seed);
    // The copy makes the same draw the rule should make. Equal states afterwards show that
    // PickTarget drew exactly once and with the same bound, which replays depend on.
    Pcg32 expected = generator;
    const std::uint32_t r = Pcg32NextBelow(expected, 10);
    // The lowest HP weighs 9 and the other member 1, so a draw below 10 picks the hero for 0 to 8
    // and the mage for 9.
    EXPECT_EQ(PickTarget(f.core, 0, true, false, &generator), r < 9 ? 0 : 1);
    EXPECT_EQ(generator.state, expected.state);
  }
  Pcg32 generator;
  generator.Seed(3);
  Pcg32 expected = generator;
  const std::uint32_t r = Pcg32NextBelow(expected, 2);
  // With the rule off both members weigh the same, and the draw itself is the index.
  EXPECT_EQ(PickTarget(f.core, 0, false, false, &generator), static_cast<std::int32_t>(r));
  // One eligible battler: no draw.
  f.core.party[1].hp = 0;
  EXPECT_EQ(PickTarget(f.core, 0, true, false, &generator), 0);
  EXPECT_EQ(generator.state, expected.state);
}

TEST(RpgBattleChoiceTest, EnemyActionsUnderTheirConditions) {
  BattleFixture f;
  Pcg32 generator;
  generator.Seed(11);
  // Both actions fall out (a false condition, a weight of 0): the attack.
  ASSERT_TRUE(f.Start("thinker"));
  RpgBattleCommand command = ChooseEnemyAction(f.db, f.core, 0, &generator);
  EXPECT_EQ(command.kind, kRpgCommandAttack);
  EXPECT_EQ(command.targetSide, 0);

  // Revival only while an ally lies at 0 HP, aimed at it.
  ASSERT_TRUE(f.Start("priests"));
  // With the slime standing "raise" has no target and drops out, which leaves the plain attack.
  EXPECT_EQ(ChooseEnemyAction(f.db, f.core, 0, &generator).kind, kRpgCommandAttack);
  f.core.enemies[1].hp = 0;
  command = ChooseEnemyAction(f.db, f.core, 0, &generator);
  EXPECT_EQ(command, (RpgBattleCommand{kRpgCommandSkill, "raise", 1, 1}));
  // The fallen slime itself gets the default command.
  EXPECT_EQ(ChooseEnemyAction(f.db, f.core, 1, &generator), RpgBattleCommand{});

  ASSERT_TRUE(f.Start("selfish"));
  // A skill with scope "user" is aimed at the enemy's own side and index.
  EXPECT_EQ(ChooseEnemyAction(f.db, f.core, 0, &generator), (RpgBattleCommand{kRpgCommandSkill, "focus", 1, 0}));
}

TEST(RpgBattleChoiceTest, AutomaticPartyHealsOnlyTheHurtAndSkipsTheUnable) {
  BattleFixture f;
  // Skills and MP are set on the actors before Start, since the battlers are built from them
  // there.
  for (RpgActorState& actor : f.state.actors) actor.skills = {"heal", "fire"};
  f.Actor("mage").mp = 0;
  ASSERT_TRUE(f.Start("one"));
  f.core.party[2].states = {{"sleep", 0}};
  f.core.party[1].hp = 30;
  int heals = 0;
  // The choice is drawn from the core's generator, so one round may bring a heal, an attack or
  // fire. No turn is run in between, so HP and MP stay as set and each round faces the same
  // situation.
  for (int round = 0; round < 40; ++round) {
    f.core.ClearCommands();
    FillAutoCommands(f.db, &f.core);
    const RpgBattleCommand& hero = f.core.partyCommands[0];
    if (hero.kind == kRpgCommandSkill && hero.id == "heal") {
      ++heals;
      EXPECT_EQ(hero.targetSide, 0);
      EXPECT_EQ(hero.targetIndex, 1);
    }
    // Without MP the mage only attacks; the sleeper is asked nothing.
    EXPECT_EQ(f.core.partyCommands[1].kind, kRpgCommandAttack);
    EXPECT_EQ(f.core.partyCommands[2], RpgBattleCommand{});
  }
  EXPECT_GT(heals, 0);
  f.core.party[1].hp = 100;
  for (int round = 0; round < 20; ++round) {
    // With everyone at full HP the heal must leave the list of choices, not merely become rare.
    EXPECT_NE(ChooseAutoAction(f.db, f.core, 0, &f.core.rng).id, "heal");
  }
}

// --- flow -------------------------------------------------------------------

TEST(RpgBattleFlowTest, OrderPutsThePartyFirstOnEqualValues) {
  BattleFixture f;
  ASSERT_TRUE(f.Start("pair"));
  // An agi of 0 on both sides makes the order values equal, so the tie rule alone decides: party
  // before enemies, then by index.
  for (RpgBattler& b : f.core.party) b.params[6] = 0;
  for (RpgBattler& b : f.core.enemies) b.params[6] = 0;
  f.core.SetCommand(0, RpgBattleCommand{kRpgCommandGuard, "", 0, 0});
  f.core.SetCommand(2, RpgBattleCommand{kRpgCommandAttack, "", 1, 0});
  f.core.party[1].states = {{"sleep", 0}};
  f.core.party[2].states = {{"weak", 1}, {"seal", 0}};
  ASSERT_TRUE(f.core.StartTurn(&f.log));
  EXPECT_EQ(f.log.front().subject, "Here they come");
  // The sleeper is queued for its message; its command is none.
  EXPECT_EQ(f.core.order, (std::vector<RpgBattlerRef>{{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}}));
  // Guarding is set when the turn starts, not when the guard's place in the queue comes, so it
  // also covers hits that come earlier in the order.
  EXPECT_TRUE(f.core.party[0].guarding);

  // One action per step; the last one brings the end of the turn, where a
  // state of 1 turn runs out and one of 0 turns stays.
  EXPECT_EQ(f.RunTurn(), 5);
  EXPECT_TRUE(f.core.TurnFinished());
  EXPECT_FALSE(f.core.party[0].guarding);
  EXPECT_EQ(f.core.party[2].states, (std::vector<RpgStateEntry>{{"seal", 0}}));
  const auto removed = f.OfKind(kRpgEventStateRemoved);
  // Looked up by subject because a hit may wake the sleeper and add another removal to the list.
  const auto expired = std::find_if(removed.begin(), removed.end(), [](const RpgBattleEvent& e) { return e.subject == "weak"; });
  ASSERT_NE(expired, removed.end());
  // For a state that runs out, both sides of the event name its bearer.
  EXPECT_EQ(expired->aIndex, 2);
  EXPECT_EQ(expired->bIndex, 2);
  EXPECT_FALSE(f.core.RunNextAction(&f.log));
}

TEST(RpgBattleFlowTest, OrderValueThatIsNotANumberComesLast) {
  BattleFixture f;
  for (RpgFormulaDef& def : f.db.formulas) {
    std::string error;
    if (def.id == "order") {
      // NaN compares false with every number, so sorting by it directly would give no consistent
      // order. The slime (agi 8) gets it and must come last, after the bat with 12 and the three
      // members tied at 10.
      ASSERT_TRUE(def.formula.Compile("a.agi == 8 ? f.inf - f.inf : a.agi", &f.db.formula_names, &error, 0)) << error;
    }
  }
  ASSERT_TRUE(f.Start("pair"));
  for (std::int32_t i = 0; i < 3; ++i) f.core.SetCommand(i, RpgBattleCommand{kRpgCommandGuard, "", 0, i});
  ASSERT_TRUE(f.core.StartTurn(&f.log));
  EXPECT_EQ(f.core.order, (std::vector<RpgBattlerRef>{{1, 1}, {0, 0}, {0, 1}, {0, 2}, {1, 0}}));
}

TEST(RpgBattleFlowTest, SlipDamageKnocksOutAndBothSidesFallingIsAVictory) {
  BattleFixture f("", {"hero"});
  ASSERT_TRUE(f.Start("one"));
  f.core.party[0].hp = 3;
  f.core.party[0].states = {{"poison", 0}, {"long", 2}};
  ASSERT_TRUE(f.core.StartTurn(&f.log));
  // Set after StartTurn so that neither side's action decides the fight: the slime cannot fall,
  // and an attack of 0 against a defence of 5 deals nothing. The poison alone has to knock out the
  // hero.
  f.core.enemies[0].hp = 1000;
  f.core.enemies[0].params[2] = 0;
  f.log.clear();
  f.RunTurn();
  const auto damage = f.OfKind(kRpgEventDamage);
  ASSERT_FALSE(damage.empty());
  // The full slip damage of 5 is logged although only 3 HP were left.
  EXPECT_EQ(damage.back().amount, 5);
  EXPECT_EQ(damage.back().subject, "poison");
  EXPECT_EQ(f.log.back().key, "lose");
  // The knock-out clears poison and "long" and leaves "dead" as the only state.
  EXPECT_EQ(f.core.party[0].states, (std::vector<RpgStateEntry>{{"dead", 0}}));
  EXPECT_TRUE(f.HasKey("down"));

  BattleFixture g("", {"hero"});
  ASSERT_TRUE(g.Start("one"));
  g.core.party[0].states = {{"doom", 0}};
  g.core.enemies[0].states = {{"doom", 0}};
  g.core.SetCommand(0, RpgBattleCommand{kRpgCommandGuard, "", 0, 0});
  ASSERT_TRUE(g.core.StartTurn(&g.log));
  // StartTurn has already chosen the enemy's command, so it must be overwritten afterwards. Both
  // sides then guard and fall in the same end-of-turn pass.
  g.core.enemyCommands[0] = RpgBattleCommand{kRpgCommandGuard, "", 1, 0};
  g.RunTurn();
  EXPECT_EQ(g.core.result, kRpgBattleWon);
  EXPECT_EQ(g.log.back().key, "win");
  EXPECT_EQ(g.log.back().subject, "one");
}

TEST(RpgBattleFlowTest, EscapeRules) {
  // Not allowed: "escape_ng" and no draw, so the generator moves as if the
  // member had done nothing.
  BattleFixture f;
  // The twin starts with the same troop and seed but gives no commands, so equal generator states
  // mean the refused escape drew nothing.
  BattleFixture twin;
  ASSERT_TRUE(f.Start("locked"));
  ASSERT_TRUE(twin.Start("locked"));
  f.core.SetCommand(0, RpgBattleCommand{kRpgCommandEscape, "", 1, -1});
  f.core.SetCommand(1, RpgBattleCommand{kRpgCommandAttack, "", 1, 0});
  ASSERT_TRUE(f.core.StartTurn(&f.log));
  ASSERT_TRUE(twin.core.StartTurn(&twin.log));
  EXPECT_EQ(f.log.back().key, "escape_ng");
  EXPECT_EQ(f.core.rng.state, twin.core.rng.state);
  // The refused escape costs the whole party its turn: the second member's attack is not queued
  // either.
  EXPECT_EQ(f.core.order, (std::vector<RpgBattlerRef>{{1, 0}}));

  // Only the first member able to act may lead the escape.
  BattleFixture g;
  ASSERT_TRUE(g.Start("one"));
  g.core.SetCommand(0, RpgBattleCommand{kRpgCommandAttack, "", 1, 0});
  g.core.SetCommand(1, RpgBattleCommand{kRpgCommandEscape, "", 1, -1});
  ASSERT_TRUE(g.core.StartTurn(&g.log));
  EXPECT_FALSE(g.HasKey("escape_ng") || g.HasKey("escape_ok"));
  // The second member's escape is turned into the default command.
  EXPECT_EQ(g.core.partyCommands[1], RpgBattleCommand{});

  // A likely escape (the party far faster) ends the battle at once.
  BattleFixture h;
  // Even a likely escape is drawn, so fresh battles are tried seed by seed until one succeeds. The
  // loop stops there and leaves that battle for the checks below.
  for (std::uint64_t seed = 1; seed < 40; ++seed) {
    ASSERT_TRUE(h.Start("one", seed));
    for (RpgBattler& b : h.core.party) b.params[6] = 500;
    h.core.SetCommand(0, RpgBattleCommand{kRpgCommandEscape, "", 1, -1});
    h.log.clear();
    ASSERT_TRUE(h.core.StartTurn(&h.log));
    if (h.HasKey("escape_ok")) break;
  }
  EXPECT_EQ(h.core.result, kRpgBattleEscaped);
  EXPECT_TRUE(h.core.order.empty());
  EXPECT_TRUE(h.core.TurnFinished());
}

// --- end and rewards --------------------------------------------------------

TEST(RpgBattleFinishTest, VictorySplitsExperienceAndCapsTotals) {
  BattleFixture f("exp_split,1\n");
  ASSERT_TRUE(f.Start("pair"));
  for (RpgBattler& enemy : f.core.enemies) enemy.hp = 0;
  f.core.party[1].hp = 60;
  // CheckEnd sets the result that Finish acts on; HP of 0 alone would not end the battle.
  ASSERT_TRUE(f.core.CheckEnd(&f.log));
  f.core.Finish(f.db, f.state, &f.log);
  ASSERT_EQ(f.OfKind(kRpgEventExp).size(), 1u);
  // 7 from the slime and 8 from the bat. The event holds the total, and with exp_split each of the
  // three gets 5, too little for level 2 at 10.
  EXPECT_EQ(f.OfKind(kRpgEventExp)[0].amount, 15);
  for (const RpgActorState& actor : f.state.actors) EXPECT_EQ(actor.exp, 5) << actor.id;
  EXPECT_EQ(f.Actor("mage").hp, 60);
  EXPECT_EQ(f.OfKind(kRpgEventGold)[0].amount, 5);
  EXPECT_EQ(f.state.gold, 5);
  ASSERT_EQ(f.OfKind(kRpgEventItem).size(), 1u);
  // The event names the item by its display name, while the state counts it by id.
  EXPECT_EQ(f.OfKind(kRpgEventItem)[0].subject, "Potion");
  EXPECT_EQ(f.state.ItemCount("potion"), 1);

  // A second finish adds nothing.
  const RpgState after = f.state;
  const std::size_t logged = f.log.size();
  f.core.Finish(f.db, f.state, &f.log);
  // Finish must pay only once per battle: state and log are compared whole, so even a repeated
  // event would show.
  EXPECT_EQ(f.state, after);
  EXPECT_EQ(f.log.size(), logged);

  BattleFixture rich;
  ASSERT_TRUE(rich.Start("rich"));
  rich.core.enemies[0].hp = 0;
  rich.core.party[2].hp = 0;
  rich.core.CheckEnd(&rich.log);
  rich.core.Finish(rich.db, rich.state, &rich.log);
  // The enemy's 20000000 is capped. Without exp_split each standing member gets the full amount,
  // and the fallen monk gets none.
  EXPECT_EQ(rich.OfKind(kRpgEventExp)[0].amount, 9999999);
  EXPECT_EQ(rich.Actor("hero").exp, 9999999);
  EXPECT_EQ(rich.Actor("hero").level, 3);
  EXPECT_EQ(rich.Actor("monk").exp, 0);
  EXPECT_EQ(rich.Actor("monk").states, (std::vector<RpgStateEntry>{{"dead", 0}}));
  // One event for each of the two survivors, although both rise from 1 to 3 at once. Its amount is
  // the level reached, and "heal" of level 2 is learnt on the way.
  ASSERT_EQ(rich.OfKind(kRpgEventLevelUp).size(), 2u);
  EXPECT_EQ(rich.OfKind(kRpgEventLevelUp)[0].amount, 3);
  EXPECT_EQ(rich.OfKind(kRpgEventLearn)[0].subject, "Heal");
}

TEST(RpgBattleFinishTest, EscapeKeepsHpAndTakesUsedItemsWithoutRewards) {
  BattleFixture f;
  ASSERT_TRUE(f.state.AddItem("potion", 2));
  ASSERT_TRUE(f.Start("one"));
  f.core.party[0].hp = 40;
  // Poison has end_battle set to false and outlives the fight with its turn count. Weak has it set
  // to true and is dropped by Finish.
  f.core.party[0].states = {{"poison", 1}, {"weak", 0}};
  f.core.UseItem(&f.core.party[1], RpgBattleCommand{kRpgCommandItem, "potion", 0, 1}, &f.log);
  // Set by hand, so the test does not depend on an escape draw.
  f.core.result = kRpgBattleEscaped;
  f.log.clear();
  f.core.Finish(f.db, f.state, &f.log);
  EXPECT_TRUE(f.log.empty());
  EXPECT_EQ(f.Actor("hero").hp, 40);
  EXPECT_EQ(f.Actor("hero").states, (std::vector<RpgStateEntry>{{"poison", 1}}));
  EXPECT_EQ(f.state.ItemCount("potion"), 1);
  EXPECT_EQ(f.state.gold, 0);
  EXPECT_EQ(f.Actor("hero").exp, 0);
}

TEST(RpgBattleFinishTest, DropRefusedByAFullBagIsNotAnnounced) {
  BattleFixture f;
  // Each filler has its own id and so takes its own place, which leaves none for the potion the
  // slime is certain to drop.
  for (std::size_t i = 0; i < kRpgBagMax; ++i) ASSERT_TRUE(f.state.AddItem("filler" + std::to_string(i), 1));
  ASSERT_TRUE(f.Start("one"));
  f.core.enemies[0].hp = 0;
  f.core.CheckEnd(&f.log);
  f.core.Finish(f.db, f.state, &f.log);
  EXPECT_TRUE(f.OfKind(kRpgEventItem).empty());
  EXPECT_EQ(f.state.ItemCount("potion"), 0);
}

// --- a whole battle ---------------------------------------------------------

RpgBattleLog PlayAutomaticBattle(std::uint64_t seed) {
  BattleFixture f;
  for (RpgActorState& actor : f.state.actors) actor.skills = {"heal", "fire"};
  EXPECT_TRUE(f.Start("trio", seed));
  // The limit of 200 turns ends a battle that neither side can win; the check after the loop then
  // fails.
  for (int turns = 0; f.core.result == kRpgBattleRunning && turns < 200; ++turns) {
    f.core.ClearCommands();
    FillAutoCommands(f.db, &f.core);
    EXPECT_TRUE(f.core.StartTurn(&f.log));
    f.RunTurn();
  }
  EXPECT_NE(f.core.result, kRpgBattleRunning);
  f.core.Finish(f.db, f.state, &f.log);
  return f.log;
}

TEST(RpgBattleReplayTest, EqualSeedsGiveEqualLogs) {
  const RpgBattleLog first = PlayAutomaticBattle(1234);
  EXPECT_EQ(first, PlayAutomaticBattle(1234));
  // Two empty logs would be equal as well, so the length is checked. The different seed shows that
  // the outcome really depends on it.
  EXPECT_GT(first.size(), 10u);
  EXPECT_NE(first, PlayAutomaticBattle(99));
}

// The sample game's first troop, fought with plain attacks from a new game.
TEST(RpgBattleReplayTest, SampleSlimesFallToAttacks) {
  // The keys are built with the same "rpg" prefix that is passed to LoadRpgTables. A file that
  // cannot be opened gives an empty table text here and no error of its own.
  std::map<std::string, std::string> tables;
  for (const std::string& bare : RpgTableList()) {
    std::ifstream file(std::string(TORVEX_SAMPLE_TABLE_DIR) + "/rpg_" + bare + ".txt", std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    tables["rpg_" + bare] = bytes.str();
  }
  const RpgDatabase db = testing::LoadRpgTables("rpg", tables);
  RpgState state;
  std::string error;
  ASSERT_TRUE(NewRpgGame(db, &state, &error)) << error;
  // Taken before the battle, so the check is on the 15 gained and holds for any starting gold.
  const std::int32_t gold = state.gold;
  RpgBattleCore core;
  ASSERT_TRUE(core.Setup(db, state, "slime_pair", true, 42, &error)) << error;
  RpgBattleLog log;
  for (int turns = 0; core.result == kRpgBattleRunning && turns < 50; ++turns) {
    for (std::int32_t i = 0; i < core.Count(0); ++i) {
      // Enemy 0 is named in each turn. Once it has fallen, the attack moves on to the next one
      // standing.
      if (core.NeedsCommand(i)) core.SetCommand(i, RpgBattleCommand{kRpgCommandAttack, "", 1, 0});
    }
    ASSERT_TRUE(core.StartTurn(&log));
    while (!core.TurnFinished() && core.RunNextAction(&log)) {
    }
    core.ClearCommands();
  }
  ASSERT_EQ(core.result, kRpgBattleWon);
  core.Finish(db, state, &log);
  EXPECT_EQ(state.gold, gold + 15);
  EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const RpgBattleEvent& e) { return e.key == "win"; }));
}

}  // namespace
}  // namespace torvex::rpg
