// The RPG state: bag and gold rules, done names and the name lookups.
#include <gtest/gtest.h>

#include <string>

#include "runtime/genres/rpg/rpg_state.h"

namespace torvex::rpg {
namespace {

// Calls the RpgState mutators on fresh objects and reads the public fields back, so a test pins
// both the returned bool and the data left behind. Amounts over a cap are clamped and reported as
// success, while losses larger than the holding are refused and change nothing. The resolve and
// actor tests share a hand-built state from RpgResolveFixture, returned by value, so no test sees
// another's changes. The process-wide object is touched by the instance test alone.
TEST(RpgStateBag, StacksCapRemoveAndRefuse) {
  RpgState s;
  EXPECT_TRUE(s.AddItem("potion", 0));
  EXPECT_TRUE(s.items.empty());
  EXPECT_FALSE(s.AddItem("", 3));
  EXPECT_FALSE(s.AddItem("ether", -1));

  // A gain past the cap still succeeds: 150 is stored as 99 and the rest is lost.
  EXPECT_TRUE(s.AddItem("potion", 150));
  EXPECT_EQ(s.ItemCount("potion"), 99);
  ASSERT_TRUE(s.AddItem("herb", 98));
  ASSERT_TRUE(s.AddItem("tent", 2));
  EXPECT_TRUE(s.AddItem("herb", 5));
  EXPECT_EQ(s.ItemCount("herb"), 99);
  // No overflow on a huge gain to a held stack.
  EXPECT_TRUE(s.AddItem("herb", 2147483647));
  EXPECT_EQ(s.ItemCount("herb"), 99);

  // Taking 3 from a stack of 2 is refused whole; nothing is removed in part.
  EXPECT_FALSE(s.AddItem("tent", -3));
  EXPECT_EQ(s.ItemCount("tent"), 2);
  // Reaching zero erases the stack, and the remaining ones keep the order in which they were first
  // gained.
  EXPECT_TRUE(s.AddItem("herb", -99));
  ASSERT_EQ(s.items.size(), 2u);
  EXPECT_EQ(s.items[0].id, "potion");
  EXPECT_EQ(s.items[1].id, "tent");
}

TEST(RpgStateBag, FullBagRefusesOnlyNewIds) {
  RpgState s;
  // The limit of 4096 counts stacks, not pieces, so "i7" can still grow in a full bag.
  for (int i = 0; i < 4096; ++i) ASSERT_TRUE(s.AddItem("i" + std::to_string(i), 1));
  EXPECT_FALSE(s.AddItem("new", 1));
  EXPECT_TRUE(s.AddItem("i7", 4));
  EXPECT_EQ(s.ItemCount("i7"), 5);
  // Removing the only "i0" frees one place, which the refused "new" then takes.
  EXPECT_TRUE(s.AddItem("i0", -1));
  EXPECT_TRUE(s.AddItem("new", 1));
}

TEST(RpgStateBag, SetItemsDropsAndCaps) {
  RpgState s;
  s.AddItem("old", 3);
  // The list replaces the bag, so "old" goes. Empty ids and counts below 1 are dropped, and the
  // second "a" makes no new entry.
  s.SetItems({{"a", 250}, {"", 4}, {"b", 0}, {"c", -2}, {"a", 7}, {"d", 1}});
  ASSERT_EQ(s.items.size(), 2u);
  EXPECT_EQ(s.items[0].id, "a");
  EXPECT_EQ(s.items[0].count, 99);
  EXPECT_EQ(s.items[1].id, "d");
}

TEST(RpgStateGold, LossGainAndSet) {
  RpgState s;
  s.SetGold(100);
  EXPECT_FALSE(s.AddGold(-101));
  EXPECT_EQ(s.gold, 100);
  EXPECT_TRUE(s.AddGold(-100));
  EXPECT_EQ(s.gold, 0);
  s.SetGold(9999990);
  EXPECT_TRUE(s.AddGold(2147483647));
  EXPECT_EQ(s.gold, 9999999);
  s.SetGold(-5);
  EXPECT_EQ(s.gold, 0);
  s.SetGold(12000000);
  EXPECT_EQ(s.gold, 9999999);
}

TEST(RpgStateDone, KeptOnceInOrderUpToTheCap) {
  RpgState s;
  s.MarkDone("b");
  s.MarkDone("a");
  s.MarkDone("b");
  s.MarkDone("");
  EXPECT_EQ(s.doneOrder, (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(s.doneSet.size(), 2u);
  // Two names are already held, so the loop must run on the list's size; it adds 65534 more.
  for (int i = 0; s.doneOrder.size() < 65536; ++i) s.MarkDone("n" + std::to_string(i));
  s.MarkDone("one-too-many");
  EXPECT_EQ(s.doneOrder.size(), 65536u);
  EXPECT_EQ(s.doneSet.count("one-too-many"), 0u);
}

TEST(RpgStateEmpty, OnlyTheSavedProgressCounts) {
  RpgState s;
  s.steps = 40;
  s.playSeconds = 12.5;
  s.databaseName = "demo";
  EXPECT_TRUE(s.IsEmpty());
  s.mapName = "town";
  EXPECT_FALSE(s.IsEmpty());
  s.Clear();
  EXPECT_TRUE(s.IsEmpty());
  // Clear also resets the steps, time and database name that IsEmpty ignores.
  EXPECT_EQ(s, RpgState{});
}

RpgState RpgResolveFixture() {
  RpgState s;
  RpgActorState hero;
  hero.id = "hero";
  hero.level = 7;
  hero.hp = 30;
  hero.mp = 4;
  hero.equips = {{"weapon", "sword"}, {"armor", "mail"}};
  RpgActorState sage;
  sage.id = "sage";
  sage.hp = 0;
  sage.equips = {{"weapon", "sword"}};
  RpgActorState ghost;
  ghost.id = "knight";
  ghost.hp = 12;
  ghost.states = {{"dead", 0}};
  s.actors = {hero, sage, ghost};
  s.party = {"hero"};  // sage and knight wait in reserve
  s.gold = 250;
  // Above the signed 32-bit maximum, yet exact in the double that Resolve writes.
  s.steps = 4000000000u;
  s.playSeconds = 61.25;
  s.AddItem("potion", 3);
  s.MarkDone("boss1");
  return s;
}

TEST(RpgStateResolve, EveryNameForm) {
  const RpgState s = RpgResolveFixture();
  struct Row {
    const char* name;
    bool known;
    double value;
  };
  // A well-formed name with an unknown id is known and gives 0; an empty id or a wrong-case key is
  // unknown. "equip.sword" is 2 because reserve actors count too.
  const Row rows[] = {
      {"gold", true, 250},          {"steps", true, 4000000000.0}, {"playtime", true, 61.25},
      {"partysize", true, 1},       {"item.potion", true, 3},      {"item.none", true, 0},
      {"item.", false, 0},          {"equip.sword", true, 2},      {"equip.mail", true, 1},
      {"party.hero", true, 1},      {"party.sage", true, 0},       {"member.sage", true, 1},
      {"member.x", true, 0},        {"lv.hero", true, 7},          {"lv.ghost", true, 0},
      {"hp.hero", true, 30},        {"mp.hero", true, 4},          {"dead.hero", true, 0},
      {"dead.sage", true, 1},       {"dead.knight", true, 1},      {"dead.x", true, 0},
      {"done.boss1", true, 1},      {"done.boss2", true, 0},       {"Gold", false, 0},
      {"lv.", false, 0},            {"", false, 0},
  };
  for (const Row& row : rows) {
    // Starting at -1 shows that Resolve writes 0 even for an unknown name.
    double out = -1;
    EXPECT_EQ(s.Resolve(row.name, &out), row.known) << row.name;
    EXPECT_EQ(out, row.value) << row.name;
  }
}

TEST(RpgStateActor, SlotSkillAndStateLookups) {
  const RpgState s = RpgResolveFixture();
  const RpgActorState* hero = s.FindActor("hero");
  ASSERT_NE(hero, nullptr);
  EXPECT_EQ(hero->EquippedItem("armor"), "mail");
  EXPECT_EQ(hero->EquippedItem("head"), "");
  EXPECT_TRUE(s.FindActor("knight")->HasState("dead"));
  EXPECT_FALSE(hero->HasSkill("fire"));
  EXPECT_EQ(s.FindActor("Hero"), nullptr);
}

TEST(RpgStateInstance, OneStatePerProcess) {
  RpgState& a = RpgState::Instance();
  EXPECT_EQ(&a, &RpgState::Instance());
}

}  // namespace
}  // namespace torvex::rpg
