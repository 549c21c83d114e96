// Tactics combat resolution on fighter values: hit, critical and damage
// with their settings and clamps, draws from the battle stream, counters,
// area attacks with their experience, states with drawn turns, healing
// skills, items, and experience with level-ups.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "runtime/genres/rpg/rpg_actor_rules.h"
#include "runtime/genres/rpg/rpg_formula_context.h"
#include "runtime/genres/rpg/rpg_party.h"
#include "runtime/genres/rpg/rpg_state.h"
#include "runtime/genres/tactics/tactics_board.h"
#include "runtime/genres/tactics/tactics_combat.h"
#include "runtime/genres/tactics/tactics_formula_host.h"
#include "tests/genres/tac_test_load.h"

namespace torvex::tac {
namespace {

using testing::TacLoad;
using TacCombatTables = std::map<std::string, std::string>;

// Formulas read the game variables h (hit), c (critical) and v (damage)
// unless a case gives its own; settings come as "key,value" rows.
TacCombatTables TacCombatTablesWith(const std::string& settings, const std::string& formulas = "") {
  // A case that passes its own formulas replaces all three default rows rather than adding to
  // them, so it has to list every formula its calls rely on. Settings rows go straight after the
  // header, so empty settings leave the table without rows.
  return {{"tac_system", "id,value\n" + settings},
          {"tac_formula", "id,expr\n" + (formulas.empty() ? std::string("tac_hit,gs.h\ntac_crit,gs.c\ntac_damage,gs.v\n")
                                                          : formulas)},
          {"tac_exp", "lv,normal\n1,0\n2,10\n3,30\n"},
          {"tac_class", "id,name,exp_curve,hp_base,hp_grow,skills\nwar,W,normal,20,5,2:fire;3:mend\n"},
          {"tac_actor", "id,name,class,lv\nhero,H,war,1\n"},
          {"tac_state", "id,name,turns_min,turns_max\ndead,D,0,0\npsn,P,2,4\nstun,S,0,0\n"},
          {"tac_skill", "id,name,scope,kind,mp,power,state,state_rate,range,area\n"
                        "attack,,one_enemy,physical,0,0,,,1,0\n"
                        "spear,,one_enemy,physical,0,0,,,2-3,0\n"
                        "fire,,one_enemy,magical,3,10,,,1-3,1\n"
                        "venom,,one_enemy,physical,0,0,psn,1,1,0\n"
                        "daze,,one_enemy,physical,0,0,stun,1,1,0\n"
                        "hex,,one_enemy,physical,0,0,nosuch,1,1,0\n"
                        "mend,,one_ally,heal,2,5,,,1-2,0\n"
                        "aura,,all_allies,heal,4,5,,,1-2,1\n"},
          {"tac_item", "id,name,power,price,state_remove,formula\n"
                       "potion,,30,10,,\nantidote,,30,10,psn,\nelixir,,10,50,,s.power * 2 + s.price\n"},
          {"tac_unit", "id,name,side,attack,exp\nlancer,,enemy,spear,0\n"}};
}

// The game variables a case sets for its formulas.
struct TacCombatWorld {
  // Has to stay ahead of combat, which is built from pointers into it: members are constructed in
  // declaration order and destroyed in reverse.
  TacLoad load;
  TacticsCombat combat{&load.rpg, &load.db};
  std::map<std::string, double> vars;
  // The lambda holds this and reads vars at each call, so a case can change a variable after
  // construction. It also ties the reader to this one object, and a copied world would still read
  // the vars of the first. An unknown name returns false and leaves *out alone.
  rpg::RpgGameStateHook reader{[this](const std::string& name, double* out) {
    const auto it = vars.find(name);
    if (it == vars.end()) return false;
    *out = it->second;
    return true;
  }};
  // Default constructed, so each world starts on the same stream. Cases copy it before acting and
  // advance the copy to predict the state afterwards.
  Pcg32 random;
  TacticsCombatEvents events;

  explicit TacCombatWorld(const TacCombatTables& tables) : load(tables) {
    combat.gameVariables = &reader;
    // A sure hit, no critical and 7 damage. Neither chance takes a draw at these values, so a case
    // that keeps them sees only the draws of what it adds.
    vars = {{"h", 1}, {"c", 0}, {"v", 7}};
  }
};

// The given HP is also the maximum, so healing cases lower hp afterwards to make room. An HP of 0
// makes a defeated fighter. Side, type, actor and reach keep their defaults, and the default reach
// covers an adjacent cell.
TacFighter TacCombatFighter(const std::string& name, std::int32_t x, std::int32_t y, std::int32_t hp) {
  TacFighter fighter;
  fighter.name = name;
  fighter.x = x;
  fighter.y = y;
  fighter.hp = hp;
  fighter.hp_max = hp;
  fighter.mp = 10;
  fighter.mp_max = 10;
  return fighter;
}

// Indexed by the event's kind, so the order here must follow the numbering of the kinds. A kind
// inserted in the middle would shift the names of those after it.
const char* const kTacEventNames[] = {"attack", "miss", "damage", "critical", "heal", "counter", "down",
                                      "exp",    "levelup", "learn", "state", "item", "message"};

// "kind actor>target value text" per event, value and text left out when
// 0 and empty.
std::string TacEventsText(const TacticsCombatEvents& events) {
  std::string out;
  for (const TacticsCombatEvent& e : events.entries) {
    if (!out.empty()) out += " | ";
    out += kTacEventNames[e.kind];
    out += " " + e.actor + ">" + e.target;
    // A missing number therefore means 0: "damage P>E attack" is a hit that took nothing, and
    // "state U>T psn" is a removal, while a state without a turn count shows -1.
    if (e.value != 0) out += " " + std::to_string(e.value);
    if (!e.text.empty()) out += " " + e.text;
  }
  return out;
}

TEST(TacticsCombatStrike, CriticalMinimumAndClampedFormulaResults) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* settings;
    double crit, damage;
    std::int32_t targetHp;
    const char* want;  // the damage line and what follows it
    std::int32_t hpAfter;
  };
  // Without a setting a critical triples the damage, 7 to 21; a rate of 1.5 gives 10.5, which
  // lands as 10. NaN and both infinities count as 0, and min_damage is applied after that, so NaN
  // with a minimum of 1 deals 1. The result is then cut to the target's HP: 2e9 tripled is 6e9,
  // beyond 32 bits, and still arrives as 40.
  for (const Case& c : std::vector<Case>{
           {"", 1, 7, 40, "critical P>E attack | damage P>E 21 attack", 19},
           {"crit_rate,1.5\n", 1, 7, 40, "critical P>E attack | damage P>E 10 attack", 30},
           {"", 0, 12, 5, "damage P>E 5 attack | down P>E", 0},
           {"min_damage,1\n", 0, -6, 40, "damage P>E 1 attack", 39},
           {"", 0, -6, 40, "damage P>E attack", 40},
           // A negative minimum never heals the struck fighter.
           {"min_damage,-5\n", 0, -6, 40, "damage P>E attack", 40},
           {"", 0, std::nan(""), 40, "damage P>E attack", 40},
           {"", 0, inf, 40, "damage P>E attack", 40},
           {"", 0, -inf, 40, "damage P>E attack", 40},
           {"", 0, 1e12, 40, "damage P>E 40 attack | down P>E", 0},
           {"", 1, 2e9, 40, "critical P>E attack | damage P>E 40 attack | down P>E", 0},
           {"min_damage,1\n", 0, std::nan(""), 40, "damage P>E 1 attack", 39}}) {
    TacCombatWorld w(TacCombatTablesWith(c.settings));
    w.vars["c"] = c.crit;
    w.vars["v"] = c.damage;
    TacFighter p = TacCombatFighter("P", 0, 0, 30);
    TacFighter e = TacCombatFighter("E", 1, 0, c.targetHp);
    e.range_min = 5;  // no counter
    e.range_max = 5;
    // P has no actor, so no exp event follows and the expected text can end with the damage or the
    // defeat.
    ASSERT_TRUE(w.combat.Attack(p, e, "", w.random, w.events));
    const std::string text = TacEventsText(w.events);
    // Drops the first event, the "attack P>E attack" that opens every case.
    EXPECT_EQ(text.substr(text.find(" | ") + 3), c.want) << c.settings << " " << c.damage;
    EXPECT_EQ(e.hp, c.hpAfter) << c.damage;
  }
}

TEST(TacticsCombatStrike, CertainHitsAndMissesDrawNothing) {
  struct Case {
    double hit;
    bool hits;
    int draws;
  };
  // Only a chance strictly between 0 and 1 costs a draw; NaN is a miss without one. The critical
  // chance stays at 0, so the draws counted here belong to the hit roll alone. An extra draw would
  // shift every later result of the battle stream.
  for (const Case& c : std::vector<Case>{{1, true, 0}, {2.5, true, 0}, {0, false, 0}, {-1, false, 0},
                                         {std::nan(""), false, 0}, {0.999999, true, 1}, {1e-9, false, 1}}) {
    TacCombatWorld w(TacCombatTablesWith(""));
    w.vars["h"] = c.hit;
    TacFighter p = TacCombatFighter("P", 0, 0, 30);
    TacFighter e = TacCombatFighter("E", 0, 1, 30);
    e.range_min = 5;
    e.range_max = 5;
    Pcg32 expected = w.random;
    for (int i = 0; i < c.draws; ++i) expected.Next();
    // Strike returns false for hits and misses alike here, as 7 damage never brings 30 HP down.
    // The HP comparison below tells the two apart.
    EXPECT_FALSE(w.combat.Strike(p, e, "attack", nullptr, false, w.random, w.events));
    EXPECT_EQ(w.random.state, expected.state) << c.hit;
    EXPECT_EQ(e.hp == 30, !c.hits) << c.hit;
  }
  // The roll compares against the output's top 24 bits as a fraction.
  Pcg32 stream;
  Pcg32 copy = stream;
  // Dropping 8 of 32 bits leaves 24, and dividing by 2^24 gives a fraction from 0 up to but not
  // including 1, which a double holds exactly. That exactness lets the next two checks probe the
  // boundary.
  const double u = static_cast<double>(copy.Next() >> 8) / 16777216.0;
  Pcg32 again = stream;
  // The comparison is strict: a roll equal to the chance fails, and the next larger double
  // succeeds. TacChance advances its generator, so the stream is restored before the second check.
  EXPECT_FALSE(TacChance(again, u));
  again = stream;
  EXPECT_TRUE(TacChance(again, std::nextafter(u, 1.0)));
}

TEST(TacticsCombatStrike, SkillPowerIsAddedUnlessTheFormulaReadsIt) {
  const std::string fixed = "tac_hit,1\ntac_crit,0\n";
  struct Case {
    const char* damage;
    std::int32_t want;
  };
  // With attack 9 and defence 5 the first formula gives 4, and fire's power 10 is added for 14.
  // Merely naming s.power turns the addition off, even when it is multiplied by 0, so the second
  // case stays at 4 and the third is 10 * 2 = 20.
  for (const Case& c : std::vector<Case>{{"a.atk - b.def", 4 + 10}, {"a.atk - b.def + s.power * 0", 4},
                                         {"s.power * 2", 20}}) {
    TacCombatWorld w(TacCombatTablesWith("", fixed + "tac_damage," + c.damage + "\n"));
    TacFighter p = TacCombatFighter("P", 0, 0, 30);
    p.params = {0, 0, 9, 0};
    // 99 HP keeps the cut to remaining HP from hiding a wrong amount.
    TacFighter e = TacCombatFighter("E", 1, 0, 99);
    e.params = {0, 0, 0, 5};
    EXPECT_TRUE(w.combat.Attack(p, e, "fire", w.random, w.events));
    EXPECT_EQ(99 - e.hp, c.want) << c.damage;
    EXPECT_EQ(p.mp, 7);
  }
}

TEST(TacticsCombatAttack, CountersByTheSettingReachAndOutcome) {
  struct Case {
    const char* settings;
    const char* defenderType;  // lancer reaches 2..3
    std::int32_t distance;
    std::int32_t defenderHp, attackerHp;
    const char* want;
  };
  // Experience comes last, after any counter, which is why an attacker felled by the counter earns
  // none. A plain attack between equal levels gives 10, and a defeat adds 20. The setting is
  // compared with its case: "no" turns counters off, "No" does not.
  for (const Case& c : std::vector<Case>{
           {"", "", 1, 30, 30,
            "attack P>E attack | damage P>E 7 attack | counter E>P attack | attack E>P attack | damage E>P 7 attack | "
            "exp P>E 10"},
           {"counter,no\n", "", 1, 30, 30, "attack P>E attack | damage P>E 7 attack | exp P>E 10"},
           {"counter,No\n", "", 1, 30, 30,
            "attack P>E attack | damage P>E 7 attack | counter E>P attack | attack E>P attack | damage E>P 7 attack | "
            "exp P>E 10"},
           // Adjacent to a defender reaching 2..3.
           {"", "lancer", 1, 30, 30, "attack P>E attack | damage P>E 7 attack | exp P>E 10"},
           // A defeated target never answers.
           {"", "", 1, 7, 30, "attack P>E attack | damage P>E 7 attack | down P>E | exp P>E 30"},
           // The counter defeats the attacker: no experience for it.
           {"", "", 1, 30, 7,
            "attack P>E attack | damage P>E 7 attack | counter E>P attack | attack E>P attack | damage E>P 7 attack | "
            "down E>P"}}) {
    TacCombatWorld w(TacCombatTablesWith(c.settings));
    TacFighter p = TacCombatFighter("P", 0, 0, c.attackerHp);
    p.actor = "hero";
    TacFighter e = TacCombatFighter("E", c.distance, 0, c.defenderHp);
    // The type alone doesn't set the reach of a fighter built by hand, so the lancer's 2 to 3 is
    // filled in below to match its spear.
    e.type = c.defenderType;
    if (e.type == "lancer") {
      e.range_min = 2;
      e.range_max = 3;
    }
    ASSERT_TRUE(w.combat.Attack(p, e, "", w.random, w.events));
    EXPECT_EQ(TacEventsText(w.events), c.want) << c.settings << " " << c.defenderType << " " << c.attackerHp;
  }
}

TEST(TacticsCombatAttack, RefusalsChangeNothing) {
  TacCombatWorld w(TacCombatTablesWith(""));
  TacFighter p = TacCombatFighter("P", 0, 0, 30);
  TacFighter far = TacCombatFighter("E", 2, 0, 30);
  TacFighter down = TacCombatFighter("D", 1, 0, 0);
  const Pcg32 before = w.random;
  EXPECT_FALSE(w.combat.Attack(p, far, "", w.random, w.events));       // out of reach
  EXPECT_FALSE(w.combat.Attack(p, down, "", w.random, w.events));      // no HP
  EXPECT_FALSE(w.combat.Attack(p, far, "mend", w.random, w.events));   // a heal
  EXPECT_FALSE(w.combat.Attack(p, far, "nosuch", w.random, w.events)); // not a skill
  // The target at distance 2 lies inside fire's 1 to 3, so the refusal comes from the MP alone: 2
  // against a cost of 3.
  p.mp = 2;
  EXPECT_FALSE(w.combat.Attack(p, far, "fire", w.random, w.events));   // too little MP
  EXPECT_TRUE(w.events.entries.empty());
  // The checks run before payment, events and draws, so a refused attack can be followed by
  // another try without undoing anything.
  EXPECT_EQ(std::make_tuple(p.mp, far.hp, w.random.state), std::make_tuple(2, 30, before.state));
}

TEST(TacticsCombatAttack, AreaStrikesEveryLivingTargetAndAddsDefeatBonuses) {
  TacCombatWorld w(TacCombatTablesWith("counter,0\n"));
  TacFighter p = TacCombatFighter("P", 0, 0, 30);
  p.actor = "hero";
  TacFighter first = TacCombatFighter("A", 2, 0, 30);
  TacFighter five = TacCombatFighter("B", 3, 0, 6);
  five.exp = 5;
  TacFighter none = TacCombatFighter("C", 2, 1, 3);
  TacFighter gone = TacCombatFighter("G", 1, 1, 0);
  // The attacker and a fighter at 0 HP are in the list on purpose, and both are passed over.
  // Damage is 7 plus fire's power 10, cut to 6 and 3 for the two weaker targets. The cost of 3 MP
  // is paid once, and a single exp event names the first target.
  ASSERT_TRUE(w.combat.AttackArea(p, {&first, &five, &gone, &p, &none}, "fire", w.random, w.events));
  // tac_exp 10 for the first target, 5 + 20 and 0 + 20 for the two defeated.
  EXPECT_EQ(TacEventsText(w.events),
            "attack P>A fire | damage P>A 17 fire | attack P>B fire | damage P>B 6 fire | down P>B | "
            "attack P>C fire | damage P>C 3 fire | down P>C | exp P>A 55");
  EXPECT_EQ(std::make_tuple(p.mp, p.hp, gone.hp), std::make_tuple(7, 30, 0));
  // One target is a plain attack; the checks run against the first target.
  TacFighter near = TacCombatFighter("N", 1, 0, 30);
  TacFighter beyond = TacCombatFighter("F", 4, 0, 30);
  w.events.entries.clear();
  EXPECT_FALSE(w.combat.AttackArea(p, {&beyond, &near}, "fire", w.random, w.events));
  EXPECT_FALSE(w.combat.AttackArea(p, {}, "fire", w.random, w.events));
  EXPECT_TRUE(w.events.entries.empty());
  EXPECT_TRUE(w.combat.AttackArea(p, {&near}, "", w.random, w.events));
  EXPECT_EQ(TacEventsText(w.events), "attack P>N attack | damage P>N 7 attack | exp P>N 10");
}

TEST(TacticsCombatStrike, StatesWithDrawnTurns) {
  struct Case {
    const char* skill;
    const char* want;
  };
  // Poison draws its turns from the table's 2 to 4. A state with 0 for both bounds, or one without
  // a row in tac_state, is applied with -1 instead.
  for (const Case& c : std::vector<Case>{{"venom", "state P>E * psn"},
                                         {"daze", "state P>E -1 stun"},
                                         {"hex", "state P>E -1 nosuch"}}) {
    TacCombatWorld w(TacCombatTablesWith(""));
    TacFighter p = TacCombatFighter("P", 0, 0, 30);
    TacFighter e = TacCombatFighter("E", 1, 0, 30);
    e.range_min = 5;
    e.range_max = 5;
    Pcg32 expected = w.random;
    // Hit, critical and a state rate of 1 take no draws, so the turn count is the first value off
    // the stream and this copy predicts it.
    const std::int32_t turns = Pcg32RangeInt(expected, 2, 4);
    ASSERT_TRUE(w.combat.Attack(p, e, c.skill, w.random, w.events));
    std::string want = c.want;
    if (const auto star = want.find('*'); star != std::string::npos) {
      want.replace(star, 1, std::to_string(turns));
      EXPECT_EQ(w.random.state, expected.state);
    }
    // The state is the last event only because E's reach of 5 rules out a counter and P has no
    // actor to earn experience.
    EXPECT_EQ(TacEventsText(w.events).substr(TacEventsText(w.events).rfind(" | ") + 3), want);
  }
}

TEST(TacticsCombatHeal, SkillsAreasAndItems) {
  TacCombatWorld w(TacCombatTablesWith(""));
  TacFighter u = TacCombatFighter("U", 0, 0, 30);
  u.actor = "hero";
  u.hp = 20;
  u.params = {0, 0, 0, 0, 4};
  // A separate value with the same name and cell as u. The healing lands on self, 20 to 27, while
  // the MP leaves u, whose own HP stays 20 for the area case further down.
  TacFighter self = u;
  // A range starting at 1 still reaches the user itself; mat 4 / 2 + power 5.
  ASSERT_TRUE(w.combat.Heal(u, self, "mend", false, w.random, w.events));
  EXPECT_EQ(TacEventsText(w.events), "heal U>U 7 mend | exp U>U 10");
  EXPECT_EQ(std::make_tuple(self.hp, u.mp), std::make_tuple(27, 8));

  // Out of reach, a foreign kind, too little MP: refused untouched.
  TacFighter far = TacCombatFighter("F", 3, 0, 30);
  far.hp = 1;
  w.events.entries.clear();
  EXPECT_FALSE(w.combat.Heal(u, far, "mend", false, w.random, w.events));
  // Distance 3 is within fire's range, so it is the kind that refuses here, while mend above fails
  // on its reach of 2.
  EXPECT_FALSE(w.combat.Heal(u, far, "fire", false, w.random, w.events));
  u.mp = 1;
  TacFighter near = TacCombatFighter("N", 1, 0, 30);
  near.hp = 10;
  EXPECT_FALSE(w.combat.Heal(u, near, "mend", false, w.random, w.events));
  EXPECT_TRUE(w.events.entries.empty());

  // An area: one payment, every living entry with its own amount, the
  // healed to its maximum, a full one with 0.
  u.mp = 10;
  TacFighter full = TacCombatFighter("X", 1, 1, 30);
  TacFighter dead = TacCombatFighter("D", 0, 1, 0);
  // Aura costs 4 MP once for the whole list, 10 to 6. The fighter at 0 HP is skipped rather than
  // revived, and the one exp event names the first entry.
  ASSERT_TRUE(w.combat.HealArea(u, {&near, &u, &full, &dead}, "aura", w.random, w.events));
  EXPECT_EQ(TacEventsText(w.events), "heal U>N 7 aura | heal U>U 7 aura | heal U>X aura | exp U>N 10");
  EXPECT_EQ(std::make_tuple(u.mp, near.hp, u.hp), std::make_tuple(6, 17, 27));

  // Items: power, removal without healing, a formula; one cell at most, no experience.
  struct Item {
    const char* id;
    std::int32_t distance;
    bool used;
    const char* want;
  };
  // Both heals stop at the 25 HP missing from 30. For the elixir this still proves the formula, 10
  // * 2 + 50 = 70, since its bare power would heal only 10. The antidote has power 30 too, but an
  // item that removes a state does not heal.
  for (const Item& c : std::vector<Item>{{"potion", 1, true, "item U>T potion | heal U>T 25 potion"},
                                         {"antidote", 0, true, "item U>T antidote | state U>T psn"},
                                         {"elixir", 1, true, "item U>T elixir | heal U>T 25 elixir"},
                                         {"potion", 2, false, ""},
                                         {"nosuch", 1, false, ""}}) {
    TacFighter target = TacCombatFighter("T", c.distance, 0, 30);
    target.hp = 5;
    w.events.entries.clear();
    EXPECT_EQ(w.combat.Heal(u, target, c.id, true, w.random, w.events), c.used) << c.id;
    EXPECT_EQ(TacEventsText(w.events), c.want) << c.id;
  }
}

TEST(TacticsCombatExperience, SettingFormulaAndLevelUps) {
  TacCombatWorld w(TacCombatTablesWith("exp_formula,big\n", "big,\"rand(0, 10) + 30\"\ntac_hit,1\n"));
  TacFighter p = TacCombatFighter("P", 0, 0, 30);
  TacFighter e = TacCombatFighter("E", 1, 0, 30);
  e.exp = -4;
  // Expected mode: the middle of the range; a negative unit exp counts 0.
  EXPECT_EQ(w.combat.Experience(p, e, false), 35);
  EXPECT_EQ(w.combat.Experience(p, e, true), 55);
  // An exp_formula the database does not have falls back to tac_exp.
  TacCombatWorld plain(TacCombatTablesWith("exp_formula,nosuch\n"));
  // Raising only the target's level lifts the award from the 10 of equal fighters to 16.
  e.lv = 3;
  EXPECT_EQ(plain.combat.Experience(p, e, false), 16);

  rpg::RpgActorState hero;
  ASSERT_TRUE(rpg::InitActorState(w.load.rpg, "hero", &hero));
  hero.hp = 5;
  BoardUnit unit;
  unit.name = "P";
  EXPECT_EQ(w.combat.GainExperience(hero, unit, 0, w.events), 0);
  // 9 points stay short of the 10 that level 2 needs, so there is no event, but they are kept.
  EXPECT_EQ(w.combat.GainExperience(hero, unit, 9, w.events), 0);
  EXPECT_TRUE(w.events.entries.empty());
  // The total of 34 passes both 10 and 30. The return value counts the levels gained, while one
  // levelup event carries the level reached, followed by the skills of level 2 and level 3 in
  // order.
  EXPECT_EQ(w.combat.GainExperience(hero, unit, 25, w.events), 2);
  EXPECT_EQ(TacEventsText(w.events), "levelup P> 3 | learn P> fire | learn P> mend");
  EXPECT_EQ(hero.level, 3);
}

}  // namespace
}  // namespace torvex::tac
