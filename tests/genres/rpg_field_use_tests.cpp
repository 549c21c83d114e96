// Items and skills used from the field menu: healing with its message and
// cost, revival, the dead and living target rules, key and non-consumable
// items, refusals with their texts, formula results that are not finite or
// too large, state removal and addition, skill MP paid only on an effect,
// and texts from the term table.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "runtime/genres/rpg/rpg_actor_rules.h"
#include "runtime/genres/rpg/rpg_field_use.h"
#include "runtime/genres/rpg/rpg_formula_context.h"
#include "runtime/genres/rpg/rpg_party.h"
#include "runtime/genres/rpg/rpg_state.h"
#include "runtime/genres/rpgdb/rpg_database.h"
#include "genre_test_util.h"

namespace torvex::rpg {
namespace {

const char* const kUseItems =
    "id,name,price,kind,consume,scope,use_in,formula,power,state_add,state_remove\n"
    "potion,Potion,0,normal,true,one_ally,both,30,0,,\n"
    "group,Group,0,normal,true,all_allies,field,20,0,,\n"
    "phoenix,Phoenix,0,normal,true,one_ally,both,10,0,,dead\n"
    "feather,Feather,0,normal,true,one_ally,both,0,0,,dead\n"
    "spirit,Spirit,0,normal,true,dead_ally,both,20,0,,\n"
    "tonic,Tonic,0,normal,true,one_ally,both,,0,,poison\n"
    "dream,Dream,0,normal,true,one_ally,both,,0,sleep,\n"
    "charm,Charm,0,key,true,one_ally,both,30,0,,\n"
    "flask,Flask,0,normal,false,one_ally,both,30,0,,\n"
    "bomb,Bomb,0,normal,true,one_enemy,both,30,0,,\n"
    "flare,Flare,0,normal,true,one_ally,battle,30,0,,\n"
    "huge,Huge,0,normal,true,one_ally,both,99999999 * 99999999,0,,\n"
    "inf,Inf,0,normal,true,one_ally,both,f.inf,0,,\n"
    "nan,NaN,0,normal,true,one_ally,both,f.inf - f.inf,0,,\n"
    "minus,Minus,0,normal,true,one_ally,both,-50,0,,\n";
const char* const kUseSkills =
    "id,name,scope,use_in,kind,mp,power,formula,state,state_rate\n"
    "cure,Cure,one_ally,both,heal,3,30,,,\n"
    "self,Self,user,field,heal,3,0,30,,\n"
    "raise,Raise,dead_ally,both,heal,5,0,0,,\n"
    "lull,Lull,one_ally,both,state,2,0,,sleep,1\n"
    "lull0,Lull0,one_ally,both,state,2,0,,sleep,0\n"
    "slash,Slash,one_enemy,both,physical,0,0,,,\n"
    "rally,Rally,all_allies,battle,heal,1,0,30,,\n"
    "big,Big,one_ally,both,heal,99,0,30,,\n";

// 1e8 to the 40th: past the largest double.
const std::string kUseOverflow = [] {
  std::string text = "99999999";
  for (int i = 1; i < 40; ++i) text += " * 99999999";
  return text;
}();

// Three members of 100 HP and 20 MP; hero at 90 HP holds every item.
struct FieldUseFixture {
  RpgDatabase db;
  RpgState state;
  Pcg32 stream;
  std::string message;

  explicit FieldUseFixture(const std::string& terms = "") {
    std::map<std::string, std::string> tables = {
        {"u_param", "id,name,max\nhp,H,0\nmp,M,0\nmat,MA,0\n"},
        {"u_class", "id,name,hp_base,mp_base,skills\nwar,W,100,20,1:cure;1:self;1:raise;1:lull;1:lull0;1:slash;"
                    "1:rally;1:big\n"},
        {"u_actor", "id,name,class,lv\nhero,Hero,war,1\nmage,Mage,war,1\nmonk,Monk,war,1\n"},
        {"u_state", "id,name,turns_max,msg_add,msg_remove\npoison,P,0,,{b} の どくが きえた\n"
                    "sleep,S,0,{a} が {b} を ねむらせた {x,\n"},
        {"u_formula", "id,expr\ninf," + kUseOverflow + "\n"},
        {"u_item", kUseItems},
        {"u_skill", kUseSkills}};
    if (!terms.empty()) tables["u_term"] = terms;
    db = testing::LoadRpgTables("u", tables);
    for (const char* id : {"hero", "mage", "monk"}) EXPECT_TRUE(JoinParty(db, &state, id));
    Actor("hero").hp = 90;
    for (const RpgItemDef& item : db.items) state.AddItem(item.id, 3);
  }
  RpgActorState& Actor(const std::string& id) { return *state.FindActor(id); }
  void Kill(const std::string& id) { EXPECT_TRUE(AddActorState(db, &Actor(id), "dead", &stream)); }
  bool Item(const std::string& item, const std::string& target = "") {
    return UseItemInField(db, &state, item, target, &stream, &message);
  }
  bool Skill(const std::string& user, const std::string& skill, const std::string& target = "") {
    return UseSkillInField(db, &state, user, skill, target, &stream, &message);
  }
};

const std::string kUseNoEffect = "しかし なにも おこらなかった";

TEST(RpgFieldUse, ItemHealsAndIsUsedUpOnce) {
  FieldUseFixture f;
  EXPECT_TRUE(f.Item("potion", "hero"));
  EXPECT_EQ(f.Actor("hero").hp, 100);
  EXPECT_EQ(f.message, "Hero の HP が 10 かいふくした！");
  EXPECT_EQ(f.state.ItemCount("potion"), 2);
  // Full HP and nothing to remove: no effect, nothing used.
  EXPECT_FALSE(f.Item("potion", "hero"));
  EXPECT_EQ(f.message, kUseNoEffect);
  EXPECT_EQ(f.state.ItemCount("potion"), 2);
  // No target: the first living member, who is also the user.
  f.Kill("hero");
  f.Actor("mage").hp = 40;
  EXPECT_TRUE(f.Item("potion"));
  EXPECT_EQ(f.Actor("mage").hp, 70);
  // Key items and non-consumables stay.
  for (const char* kept : {"charm", "flask"}) {
    f.Actor("mage").hp = 40;
    EXPECT_TRUE(f.Item(kept, "mage")) << kept;
    EXPECT_EQ(f.state.ItemCount(kept), 3) << kept;
  }
  // Every living member; the message of the last one healed.
  f.Actor("mage").hp = 50;
  f.Actor("monk").hp = 95;
  EXPECT_TRUE(f.Item("group"));
  EXPECT_EQ(std::make_tuple(f.Actor("hero").hp, f.Actor("mage").hp, f.Actor("monk").hp), std::make_tuple(0, 70, 100));
  EXPECT_EQ(f.message, "Monk の HP が 5 かいふくした！");
  // Nobody alive and no target: nothing happens.
  f.Kill("mage");
  f.Kill("monk");
  EXPECT_FALSE(f.Item("potion"));
  EXPECT_EQ(f.state.ItemCount("potion"), 1);
}

TEST(RpgFieldUse, RevivalAndTheDeadOrLivingTargetRules) {
  FieldUseFixture f;
  f.Kill("mage");
  EXPECT_FALSE(f.Item("potion", "mage"));  // no "dead" in its removals
  EXPECT_FALSE(f.Item("spirit", "hero"));  // dead allies only
  EXPECT_TRUE(f.Item("feather", "mage"));  // formula 0 still gives 1 HP
  EXPECT_EQ(f.Actor("mage").hp, 1);
  EXPECT_TRUE(f.Actor("mage").states.empty());
  EXPECT_EQ(f.message, "Mage は いきかえった！");
  f.Kill("mage");
  EXPECT_TRUE(f.Item("phoenix", "mage"));
  EXPECT_EQ(f.Actor("mage").hp, 10);
  EXPECT_TRUE(f.Item("phoenix", "mage"));  // on the living it only heals
  EXPECT_EQ(f.Actor("mage").hp, 20);
  f.Kill("monk");
  EXPECT_TRUE(f.Item("spirit", "monk"));
  EXPECT_EQ(f.Actor("monk").hp, 20);
}

TEST(RpgFieldUse, RefusalsAndFormulaResultsThatDoNotFit) {
  FieldUseFixture f;
  struct Refusal {
    const char* item;
    const char* message;
  };
  f.state.AddItem("potion", -3);
  for (const Refusal& r : std::vector<Refusal>{{"bomb", "しかし なにも おこらなかった"},
                                               {"flare", "ここでは つかえない"},
                                               {"ghost", "しかし なにも おこらなかった"},
                                               {"potion", "しかし なにも おこらなかった"}}) {
    EXPECT_FALSE(f.Item(r.item, "hero")) << r.item;
    EXPECT_EQ(f.message, r.message) << r.item;
  }
  EXPECT_EQ(f.Actor("hero").hp, 90);
  // Infinite and NaN results count as 0 before any integer conversion; a
  // huge one as the largest integer.
  RpgFormulaContext context(f.db, nullptr, &f.stream);
  EXPECT_TRUE(std::isinf(context.CallFormula("inf", 0)));
  const RpgItemDef* nan = f.db.FindItem("nan");
  EXPECT_TRUE(std::isnan(context.EvaluateEffect(nan->formula_text, &nan->formula, "heal")));
  struct Amount {
    const char* item;
    bool effect;
    std::int32_t hp;
  };
  for (const Amount& a : std::vector<Amount>{{"huge", true, 100}, {"inf", false, 90}, {"nan", false, 90},
                                             {"minus", false, 90}}) {
    f.Actor("hero").hp = 90;
    EXPECT_EQ(f.Item(a.item, "hero"), a.effect) << a.item;
    EXPECT_EQ(f.Actor("hero").hp, a.hp) << a.item;
    EXPECT_EQ(f.state.ItemCount(a.item), a.effect ? 2 : 3) << a.item;
  }
}

TEST(RpgFieldUse, StatesRemovedAndAddedWithTheirTexts) {
  FieldUseFixture f;
  f.Actor("mage").states = {{"poison", 0}, {"poison", 0}};
  EXPECT_TRUE(f.Item("tonic", "mage"));
  EXPECT_EQ(f.Actor("mage").states, (std::vector<RpgStateEntry>{{"poison", 0}}));  // the first entry
  EXPECT_EQ(f.message, "Mage の どくが きえた");
  EXPECT_FALSE(f.Item("tonic", "monk"));
  // A "{" that starts no placeholder is kept as written.
  EXPECT_TRUE(f.Item("dream", "monk"));
  EXPECT_EQ(f.message, "Hero が Monk を ねむらせた {x");
  EXPECT_TRUE(f.Actor("monk").HasState("sleep"));
}

TEST(RpgFieldUse, SkillsPayMpOnlyOnAnEffect) {
  FieldUseFixture f;
  f.Actor("mage").hp = 50;
  EXPECT_TRUE(f.Skill("hero", "cure", "mage"));  // the built-in heal: s.power 30
  EXPECT_EQ(std::make_tuple(f.Actor("mage").hp, f.Actor("hero").mp), std::make_tuple(80, 17));
  EXPECT_EQ(f.message, "Mage の HP が 30 かいふくした！");
  // Scope user ignores the target; at full HP nothing is paid.
  EXPECT_TRUE(f.Skill("hero", "self", "mage"));
  EXPECT_EQ(std::make_tuple(f.Actor("hero").hp, f.Actor("mage").hp, f.Actor("hero").mp),
            std::make_tuple(100, 80, 14));
  EXPECT_FALSE(f.Skill("hero", "self"));
  EXPECT_EQ(f.message, kUseNoEffect);
  EXPECT_EQ(f.Actor("hero").mp, 14);
  // State skills: rate 0 never (and costs nothing), rate 1 without a draw.
  EXPECT_FALSE(f.Skill("hero", "lull0", "mage"));
  EXPECT_EQ(f.Actor("hero").mp, 14);
  const Pcg32 before = f.stream;
  EXPECT_TRUE(f.Skill("hero", "lull", "mage"));
  EXPECT_EQ(f.stream.state, before.state);
  EXPECT_EQ(f.Actor("hero").mp, 12);
  // A heal on a dead ally clears every state.
  f.Actor("monk").states = {{"poison", 0}};
  f.Actor("monk").hp = 0;
  EXPECT_FALSE(f.Skill("hero", "cure", "monk"));
  EXPECT_TRUE(f.Skill("hero", "raise", "monk"));
  EXPECT_EQ(std::make_tuple(f.Actor("monk").hp, f.Actor("monk").states.empty()), std::make_tuple(1, true));

  struct Refusal {
    const char* user;
    const char* skill;
    const char* message;
  };
  f.Actor("mage").skills.clear();
  for (const Refusal& r : std::vector<Refusal>{{"hero", "slash", "しかし なにも おこらなかった"},
                                               {"hero", "rally", "ここでは つかえない"},
                                               {"hero", "big", "MP が たりない"},
                                               {"hero", "ghost", "しかし なにも おこらなかった"},
                                               {"mage", "cure", "しかし なにも おこらなかった"},
                                               {"nobody", "cure", "しかし なにも おこらなかった"}}) {
    EXPECT_FALSE(f.Skill(r.user, r.skill)) << r.skill;
    EXPECT_EQ(f.message, r.message) << r.user << " " << r.skill;
  }
  f.Kill("hero");
  EXPECT_FALSE(f.Skill("hero", "raise", "hero"));
  EXPECT_EQ(f.Actor("hero").mp, 7);
}

TEST(RpgFieldUse, TextsFromTheTermTable) {
  // An empty text or one equal to its key keeps the built-in text.
  FieldUseFixture f("id,text\nheal_msg,{item}: {b} +{n} {\nno_effect,no_effect\ncannot_use_here,\n");
  EXPECT_TRUE(f.Item("potion", "hero"));
  EXPECT_EQ(f.message, "Potion: Hero +10 {");
  EXPECT_FALSE(f.Item("potion", "hero"));
  EXPECT_EQ(f.message, kUseNoEffect);
  EXPECT_FALSE(f.Item("flare", "hero"));
  EXPECT_EQ(f.message, "ここでは つかえない");
}

}  // namespace
}  // namespace torvex::rpg
