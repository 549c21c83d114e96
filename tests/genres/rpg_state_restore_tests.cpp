// The RPG state against tables that changed since it was made: unknown
// actors, worn and held equipment, skills and states dropped with one line
// each, HP and MP lowered to the new maxima, a second run dropping nothing;
// and the host logging each drop after a database load and after a save's
// RPG block is read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/game2d/game2d_log.h"
#include "runtime/game2d/host/game2d_host.h"
#include "runtime/genres/rpg/game2d_rpg_host.h"
#include "runtime/genres/rpg/rpg_save_hooks.h"
#include "runtime/genres/rpg/rpg_state.h"
#include "runtime/genres/rpg/rpg_state_restore.h"
#include "runtime/genres/rpgdb/rpg_database.h"
#include "genre_test_util.h"
#include "tests/genres/rpg_host_test_services.h"

namespace torvex::rpg {
namespace {

// hero's class gives 20 HP and 5 MP; there is one equipment piece, one
// skill, one item and one state ("dead" is not a row).
RpgDatabase RestoreTestTables() {
  // Growth is 0 for both HP and MP, so the maxima do not depend on an actor's level. Whatever a
  // test names beyond these rows counts as missing from the tables.
  return testing::LoadRpgTables(
      "r", {{"r_param", "id,name,max\nhp,H,0\nmp,M,0\n"},
            {"r_class", "id,name,exp_curve,hp_base,hp_grow,mp_base,mp_grow,skills\nwar,W,,20,0,5,0,\n"},
            {"r_exp", "lv,normal\n1,0\n"},
            {"r_actor", "id,name,class,lv\nhero,Hero,war,1\nkid,Kid,war,1\n"},
            {"r_skill", "id,name,kind,mp,scope\nslash,S,attack,0,one_enemy\n"},
            {"r_state", "id,name\npoison,P\n"},
            {"r_item", "id,name,price\npotion,P,10\n"},
            {"r_equip", "id,name,slot,price\nsword,S,weapon,0\n"}});
}

// Sets only the id, HP and MP; equipment, skills and states stay empty until a test fills them.
RpgActorState RestoreActor(const std::string& id, std::int32_t hp, std::int32_t mp) {
  RpgActorState actor;
  actor.id = id;
  actor.hp = hp;
  actor.mp = mp;
  return actor;
}

TEST(RpgStateRestore, DropsWhatTheTablesLackOnceEachInRosterThenBagOrder) {
  const RpgDatabase db = RestoreTestTables();
  // Stops here if the tables failed to load, because the restore does nothing without them and
  // every check below would fail for the wrong reason.
  ASSERT_TRUE(db.loaded);
  RpgState state;
  RpgActorState mage = RestoreActor("mage", 9, 9);
  mage.equips = {{"weapon", "rod"}};  // gone with its actor, never reported on its own
  RpgActorState hero = RestoreActor("hero", 50, 2);
  // old_mail is both worn here and held in the bag below, so it is reported twice, once as equip
  // and once as item. 50 HP is above the maximum of 20, while 2 MP is under the maximum of 5.
  hero.equips = {{"weapon", "sword"}, {"armor", "old_mail"}};
  hero.skills = {"slash", "blizzard"};
  hero.states = {{"dead", 0}, {"curse", 3}, {"poison", 2}};
  state.actors = {mage, hero, RestoreActor("kid", 20, 5)};
  state.party = {"mage", "hero", "kid"};
  state.items = {{"potion", 3}, {"old_mail", 1}, {"sword", 2}};

  // The restore appends to the list and returns only its own drops: 5 is returned although the
  // list then holds 6 lines.
  std::vector<std::string> problems{"earlier line"};
  EXPECT_EQ(RestoreRpgStateAgainstTables(db, &state, &problems), 5);
  EXPECT_EQ(problems, (std::vector<std::string>{
                          "earlier line",
                          "RpgState: actor 'mage' is not in the tables (dropped)",
                          "RpgState: equip 'old_mail' is not in the tables (dropped)",
                          "RpgState: skill 'blizzard' is not in the tables (dropped)",
                          "RpgState: state 'curse' is not in the tables (dropped)",
                          "RpgState: item 'old_mail' is not in the tables (dropped)",
                      }));
  ASSERT_EQ(state.actors.size(), 2u);
  // Removing mage moves hero into index 0. The checks below show that hero was still examined, so
  // removal during the walk must not skip the record that moves up.
  EXPECT_EQ(state.actors[0].id, "hero") << "the next record takes the removed one's place";
  // The party loses the id along with the actor, without a line of its own.
  EXPECT_EQ(state.party, (std::vector<std::string>{"hero", "kid"}));
  const RpgActorState& kept = state.actors[0];
  EXPECT_EQ(kept.equips, (std::vector<RpgEquippedSlot>{{"weapon", "sword"}}));
  EXPECT_EQ(kept.skills, (std::vector<std::string>{"slash"}));
  EXPECT_EQ(kept.states, (std::vector<RpgStateEntry>{{"dead", 0}, {"poison", 2}})) << "dead always stays";
  EXPECT_EQ(kept.hp, 20) << "lowered to the new maximum";
  EXPECT_EQ(kept.mp, 2) << "never raised";
  EXPECT_EQ(state.items, (std::vector<RpgItemStack>{{"potion", 3}, {"sword", 2}}))
      << "the dropped worn piece does not come back to the bag";

  // Compares the actors with a copy taken after the first run, so a second run must leave HP, MP
  // and the lists as they are.
  const RpgState after = state;
  EXPECT_EQ(RestoreRpgStateAgainstTables(db, &state, &problems), 0) << "a second run drops nothing";
  EXPECT_EQ(problems.size(), 6u);
  EXPECT_EQ(state.actors, after.actors);
}

// A default-built database has no rows, so judging the state by it would throw away all progress.
// Nothing is dropped or lowered, not even the party id without an actor record.
TEST(RpgStateRestore, TablesNotLoadedLeaveTheStateAlone) {
  const RpgDatabase none;
  RpgState state;
  state.actors = {RestoreActor("anyone", 999, 999)};
  state.party = {"anyone", "nobody"};
  state.items = {{"junk", 1}};
  std::vector<std::string> problems;
  EXPECT_EQ(RestoreRpgStateAgainstTables(none, &state, &problems), 0);
  EXPECT_TRUE(problems.empty());
  EXPECT_EQ(state.actors.size(), 1u);
  EXPECT_EQ(state.party.size(), 2u);
  EXPECT_EQ(state.items.size(), 1u);
}

// The sink is a plain function pointer and cannot carry a test's own list, so the lines go into
// one shared static. They stay there until cleared, which is why each test clears them before use.
std::vector<std::string>& RestoreLogLines() {
  static std::vector<std::string> lines;
  return lines;
}
void RestoreLogSink(const char* line) { RestoreLogLines().emplace_back(line); }

// The host works on the RpgState singleton rather than a local state, so the test clears it before
// and after to keep its actors out of other tests.
TEST(RpgStateRestore, TheHostLogsEachDropAfterADatabaseLoad) {
  RpgState& state = RpgState::Instance();
  state.Clear();
  RestoreLogLines().clear();
  SetGame2DLogSink(&RestoreLogSink);
  game2d::rpghost_test::FakeRpgServices services;  // the sample tables: hero and mage
  game2d::Game2DRpgHost host;
  host.SetServices(&services);
  // The actors must be in place before LoadDatabase, because the load is what runs the restore.
  state.actors = {RestoreActor("hero", 1, 0), RestoreActor("ghost", 1, 0)};
  state.party = {"hero", "ghost"};
  host.LoadDatabase("rpg");
  SetGame2DLogSink(nullptr);
  ResetGame2DLogForTest();
  std::vector<std::string> dropped;
  // Keeps only the lines with the drop marker, so anything else logged during the load does not
  // affect the comparison.
  for (const std::string& line : RestoreLogLines()) {
    if (line.find("捨てた物") != std::string::npos) dropped.push_back(line);
  }
  EXPECT_EQ(dropped, (std::vector<std::string>{"[Game2D] 進み具合から捨てた物（表に無い）: RpgState: actor 'ghost' is "
                                               "not in the tables (dropped)\n"}));
  EXPECT_EQ(state.party, (std::vector<std::string>{"hero"}));
  state.Clear();
}

TEST(RpgStateRestore, ASavesBlockReadIntoLoadedTablesDropsWhatTheyLack) {
  RpgState saved;
  saved.actors = {RestoreActor("hero", 1, 0), RestoreActor("mage", 1, 0)};
  saved.party = {"hero", "mage"};
  saved.mapName = "town";
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(RpgState::WriteBlock(saved, &bytes));

  game2d::rpghost_test::FakeRpgServices services;
  // Replaces the sample actor table with one that has only hero, so the saved mage has no row. It
  // has to be set before LoadDatabase reads the tables.
  services.files["table/rpg_actor"] =
      "id!,name!,class:ref(rpg_class)!,lv:int[1..99],equip,face,walk,battle\nhero,H,fighter,1,,,,\n";
  game2d::Game2DRpgHost host;
  host.SetServices(&services);
  RestoreLogLines().clear();
  SetGame2DLogSink(&RestoreLogSink);
  host.LoadDatabase("rpg");
  // Without this the test could load a table that still has mage, and no drop would be due.
  ASSERT_EQ(host.database.FindActor("mage"), nullptr);
  // ReadRpg1Block takes no host, so the loaded tables are reached through the attached one. The
  // host is a local object and is detached again before it goes out of scope.
  Game2DHost::Instance().AttachGenreHosts(&host, nullptr);
  // Removes the lines of the database load, so the whole log of the block read can be compared
  // exactly.
  RestoreLogLines().clear();
  game2d::ReadRpg1Block(bytes.data(), bytes.size());
  Game2DHost::Instance().AttachGenreHosts(nullptr, nullptr);
  SetGame2DLogSink(nullptr);
  ResetGame2DLogForTest();
  // The drop is logged before the summary, and the summary counts the party after it: two members
  // were saved, one is reported.
  EXPECT_EQ(RestoreLogLines(),
            (std::vector<std::string>{
                "[Game2D] 進み具合から捨てた物（表に無い）: RpgState: actor 'mage' is not in the tables (dropped)\n",
                "[Game2D] RPG の進み具合を読みました（マップ town・仲間 1 人）\n"}));
  // The block is read into the singleton; the local saved state only supplied the bytes.
  EXPECT_EQ(RpgState::Instance().party, (std::vector<std::string>{"hero"}));
  RpgState::Instance().Clear();
}

}  // namespace
}  // namespace torvex::rpg
