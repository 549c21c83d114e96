// A new RPG game from the system table and the roster operations: the
// starting party with its repeats and size limit, gold and item texts with
// their clamps, starting levels and equipment, joining a full party or a
// full roster, and leaving without a roster record; the list and integer
// readers under them.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "runtime/genres/rpg/rpg_actor_rules.h"
#include "runtime/genres/rpg/rpg_party.h"
#include "runtime/genres/rpg/rpg_state.h"
#include "runtime/genres/rpgdb/rpg_database.h"
#include "genre_test_util.h"

namespace torvex::rpg {
namespace {

// Actors hero, mage, monk and a0..a69; items potion, ether, elixir, key;
// weapons sword and blade.
RpgDatabase PartyTestDatabase(const std::string& system) {
  std::string actors = "id,name,class,lv,equip\nhero,Hero,war,150,sword;blade;ghost\nmage,Mage,war,0,\nmonk,Monk,,3,\n";
  for (int i = 0; i < 70; ++i) actors += "a" + std::to_string(i) + ",A,war,1,\n";
  return testing::LoadRpgTables(
      "p", {{"p_system", "id,value\n" + system},
            {"p_param", "id,name\nhp,H\nmp,M\natk,A\n"},
            {"p_class", "id,name,hp_base,hp_grow,atk_base,skills\nwar,W,10,1,1,1:cut;50:deep\n"},
            {"p_exp", "lv,normal\n1,3\n2,20\n"},
            {"p_actor", actors},
            {"p_item", "id,name,price\npotion,P,0\nether,E,0\nelixir,X,0\nkey,K,0\n"},
            {"p_equip", "id,name,slot,price,atk\nsword,S,weapon,0,2\nblade,B,weapon,0,5\n"}});
}

TEST(RpgParty, ListAndIntegerReaders) {
  EXPECT_EQ(SplitList(" hero; mage\t;;hero\r;  ", ';'), (std::vector<std::string>{"hero", "mage", "hero"}));
  EXPECT_EQ(SplitList("\r a b ", ';'), (std::vector<std::string>{"\r a b"}));  // CR only trails
  EXPECT_TRUE(SplitList("", ';').empty());
  struct Case {
    const char* text;
    std::int32_t want;
  };
  for (const Case& c : std::vector<Case>{{"", -1},
                                         {"  42", 42},
                                         {"\t-12", -12},
                                         {"+7", 7},
                                         {"3x", 3},
                                         {"2.5", 2},
                                         {"x3", -1},
                                         {"- 5", -1},
                                         {"-", -1},
                                         {"0x10", 0},
                                         {"2147483647", 2147483647},
                                         {"2147483648", 2147483647},
                                         {"99999999999999999999999", 2147483647},
                                         {"-2147483648", -2147483647},
                                         {"-99999999999", -2147483647}}) {
    EXPECT_EQ(ParseIntPrefixOr(c.text, -1), c.want) << '"' << c.text << '"';
  }
}

TEST(RpgParty, NewGameFromTheSystemTable) {
  const RpgDatabase db = PartyTestDatabase(
      "start_party,hero; mage;;hero;nobody\nstart_gold,20000000\nstart_map,town\nstart_entry,gate\n"
      "start_items,potion:3;ether;elixir:0;key: 2;potion :3;ghost;ether:99999999999\n");
  RpgState state;
  state.gold = 5;
  state.MarkDone("old");
  std::string error = "stale";
  EXPECT_FALSE(NewRpgGame(db, &state, &error));
  EXPECT_EQ(error,
            "start_party: unknown actor 'nobody'; start_items: unknown item 'potion '; "
            "start_items: unknown item 'ghost'");
  ASSERT_EQ(state.actors.size(), 2u);
  EXPECT_EQ(state.party, (std::vector<std::string>{"hero", "mage"}));
  EXPECT_EQ(state.items, (std::vector<RpgItemStack>{{"potion", 3}, {"ether", 99}, {"key", 2}}));
  EXPECT_EQ(state.gold, 9999999);
  EXPECT_EQ(std::make_tuple(state.mapName, state.entryName, state.databaseName),
            std::make_tuple(std::string("town"), std::string("gate"), std::string("p")));
  EXPECT_TRUE(state.doneOrder.empty());

  // lv 150 starts at 99 with the second weapon only; lv 0 at 1 with level 1's total.
  const RpgActorState& hero = state.actors[0];
  EXPECT_EQ(std::make_tuple(hero.level, hero.exp, hero.name), std::make_tuple(99, 0, std::string()));
  EXPECT_EQ(hero.equips, (std::vector<RpgEquippedSlot>{{"weapon", "blade"}}));
  EXPECT_EQ(hero.skills, (std::vector<std::string>{"cut", "deep"}));
  EXPECT_EQ(std::make_tuple(hero.hp, hero.mp), std::make_tuple(108, 0));
  const RpgActorState& mage = state.actors[1];
  EXPECT_EQ(std::make_tuple(mage.level, mage.exp, mage.hp), std::make_tuple(1, 3, 10));
  EXPECT_EQ(state.ItemCount("blade"), 0);  // starting gear is not taken from the bag

  RpgState empty;
  EXPECT_FALSE(NewRpgGame(PartyTestDatabase("start_gold,-5\n"), &empty, &error));
  EXPECT_EQ(error, "start_party is empty");
  EXPECT_EQ(empty.gold, 0);
  EXPECT_TRUE(NewRpgGame(PartyTestDatabase("start_party,monk\n"), &empty, &error));
  EXPECT_EQ(error, "");
}

TEST(RpgParty, PartySizeLimit) {
  struct Case {
    const char* maxParty;
    std::size_t party;
  };
  for (const Case& c : std::vector<Case>{{"2", 2}, {"x", 3}, {"0", 1}, {"-3", 1}, {"100", 3}}) {
    const RpgDatabase db = PartyTestDatabase(std::string("start_party,hero;mage;monk\nmax_party,") + c.maxParty + "\n");
    RpgState state;
    std::string error;
    EXPECT_TRUE(NewRpgGame(db, &state, &error)) << error;
    EXPECT_EQ(state.actors.size(), 3u) << c.maxParty;
    EXPECT_EQ(state.party.size(), c.party) << c.maxParty;
  }
  // 100 counts as 64 in a new game but as 100 when joining.
  std::string ids;
  for (int i = 0; i < 70; ++i) ids += "a" + std::to_string(i) + ";";
  const RpgDatabase db = PartyTestDatabase("start_party," + ids + "\nmax_party,100\n");
  RpgState state;
  std::string error;
  EXPECT_TRUE(NewRpgGame(db, &state, &error));
  EXPECT_EQ(state.actors.size(), 64u);
  EXPECT_EQ(state.party.size(), 64u);
  EXPECT_FALSE(JoinParty(db, &state, "hero"));  // the 65th
  EXPECT_EQ(state.actors.size(), 64u);
  EXPECT_TRUE(LeaveParty(&state, "a0"));
  EXPECT_TRUE(JoinParty(db, &state, "hero"));
  EXPECT_EQ(state.party.size(), 64u);
}

TEST(RpgParty, JoinAndLeave) {
  const RpgDatabase db = PartyTestDatabase("max_party,2\n");
  RpgState state;
  EXPECT_FALSE(JoinParty(db, &state, "nobody"));
  EXPECT_TRUE(state.actors.empty());
  EXPECT_TRUE(JoinParty(db, &state, "hero"));
  EXPECT_TRUE(JoinParty(db, &state, "hero"));
  EXPECT_TRUE(JoinParty(db, &state, "mage"));
  EXPECT_TRUE(JoinParty(db, &state, "monk"));  // the party is full: roster only
  EXPECT_EQ(state.actors.size(), 3u);
  EXPECT_EQ(state.party, (std::vector<std::string>{"hero", "mage"}));
  // Leaving drops the record with its gear; the reserve can then join.
  EXPECT_TRUE(LeaveParty(&state, "hero"));
  EXPECT_EQ(state.FindActor("hero"), nullptr);
  EXPECT_EQ(state.ItemCount("blade"), 0);
  EXPECT_TRUE(JoinParty(db, &state, "monk"));
  EXPECT_EQ(state.party, (std::vector<std::string>{"mage", "monk"}));
  // A party id without a roster record leaves the party, answering false.
  state.party.push_back("ghost");
  EXPECT_FALSE(LeaveParty(&state, "ghost"));
  EXPECT_EQ(state.party, (std::vector<std::string>{"mage", "monk"}));
}

}  // namespace
}  // namespace torvex::rpg
