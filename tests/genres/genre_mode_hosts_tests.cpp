// The RPG and tactics mode hosts as the 2D scenario commands use them: the
// databases read through the 2D host's services (the sample's tables), the
// names they show, healing and the RPG game state they answer for.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "runtime/game2d/state/game_state.h"
#include "runtime/genres/genre_host_set.h"
#include "runtime/genres/rpg/game2d_rpg_host.h"
#include "runtime/genres/rpg/rpg_actor_rules.h"
#include "runtime/genres/rpg/rpg_party.h"
#include "runtime/genres/rpg/rpg_state.h"
#include "tests/genres/sample_table_text.h"

namespace torvex {
namespace {

// The services of the 2D host with only the data text source: files of the
// sample's table folder, by path without extension.
class SampleTableServices final : public IGame2DRpgServices {
 public:
  // The name is recorded before the read, so a table that is not found counts as asked too.
  bool ReadDataText(const std::string& name, std::string& text) override {
    asked.push_back(name);
    return testing::ReadSampleTableText(name, &text);
  }
  std::uint32_t SheetTexture(std::int32_t) override { return 0; }
  std::int32_t SheetGeneration() override { return 0; }
  float ShakeScale() override { return 1; }
  std::uint32_t WhiteTexture(float*) override { return 0; }
  std::int32_t TextureGeneration() override { return 0; }
  bool ReadConfigInt(const std::string&, std::int32_t&) override { return false; }
  std::int32_t LoadMapImage(const std::string&, bool, std::int32_t*, std::int32_t*) override { return -1; }
  std::int32_t FindSheetFrame(const std::string&) override { return 0; }
  bool ResolveSprite(std::int32_t, double, float, float, float, float, vk2d::SpriteInstance2D*,
                     std::uint32_t*) override {
    return false;
  }

  std::vector<std::string> asked;
};

// The RPG state is one shared instance, so it is cleared before and after each test, while the
// hosts are new with each fixture. Both hosts get the same services, so their reads land in one
// list.
class GenreModeHostsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rpg::RpgState::Instance().Clear();
    m_rpg.SetServices(&m_services);
    m_tactics.SetServices(&m_services);
  }
  void TearDown() override { rpg::RpgState::Instance().Clear(); }

  // Declaration order matters: the services outlive the hosts that were given their address, and
  // the two references need m_set built before them.
  SampleTableServices m_services;
  GenreHostSet m_set;
  game2d::Game2DRpgHost& m_rpg = m_set.rpg;
  game2d::Game2DTacticsHost& m_tactics = m_set.tactics;
};

TEST_F(GenreModeHostsTest, TheRpgDatabaseIsTheRememberedOneLoadedOnce) {
  rpg::RpgState::Instance().databaseName = "nothing";
  // An empty name falls back on the databaseName kept in the RPG state, so the actor table is
  // asked for as table/nothing_actor.
  EXPECT_TRUE(m_rpg.EnsureDatabase(""));
  EXPECT_EQ(m_rpg.Database().name, "nothing");
  EXPECT_NE(std::find(m_services.asked.begin(), m_services.asked.end(), "table/nothing_actor"), m_services.asked.end());
  rpg::RpgState::Instance().databaseName.clear();
  EXPECT_EQ(m_rpg.LoadDatabase("rpg"), 0) << "the sample's tables read without a problem";
  const std::size_t reads = m_services.asked.size();
  // An empty name asks for no particular database, so the loaded one will do; any new read would
  // raise the count taken above.
  EXPECT_TRUE(m_rpg.EnsureDatabase(""));
  EXPECT_EQ(m_services.asked.size(), reads) << "a loaded database is kept";

  // Items first, then equipment, then actors; the id itself for the rest.
  EXPECT_EQ(m_rpg.DisplayName("potion"), "ポーション");
  EXPECT_EQ(m_rpg.DisplayName("sword"), "銅の剣");
  EXPECT_EQ(m_rpg.DisplayName("hero"), "ユウ");
  // Ids match by case, so Hero finds no row and comes back as given.
  EXPECT_EQ(m_rpg.DisplayName("Hero"), "Hero");
  EXPECT_TRUE(m_rpg.HasItemOrEquip("potion"));
  EXPECT_TRUE(m_rpg.HasItemOrEquip("sword"));
  EXPECT_FALSE(m_rpg.HasItemOrEquip("hero"));
}

TEST_F(GenreModeHostsTest, HealingAndTheGameStateOfTheRpgHost) {
  rpg::RpgState& state = rpg::RpgState::Instance();
  EXPECT_EQ(m_rpg.HealActors("", true), 0) << "without a database nobody is healed";
  ASSERT_EQ(m_rpg.LoadDatabase("rpg"), 0);
  EXPECT_TRUE(m_rpg.GameIsEmpty());
  for (const char* id : {"hero", "mage"}) {
    rpg::RpgActorState actor;
    ASSERT_TRUE(rpg::InitActorState(m_rpg.Database(), id, &actor)) << id;
    actor.hp = 1;
    actor.states.push_back({"poison", 3});
    // The actors go into the state but not into the party, so the healing below does not depend on
    // party membership.
    state.actors.push_back(actor);
  }
  EXPECT_FALSE(m_rpg.GameIsEmpty());
  EXPECT_EQ(m_rpg.HealActors("Hero", false), 0) << "ids are compared exactly";
  EXPECT_EQ(m_rpg.HealActors("hero", false), 1);
  EXPECT_EQ(state.actors[0].hp, rpg::ActorMaxHp(m_rpg.Database(), state.actors[0]));
  EXPECT_TRUE(state.actors[0].states.empty());
  EXPECT_EQ(state.actors[1].hp, 1);
  // An empty id with true heals every actor. Hero is already at full hp and still counted, so the
  // result is the number treated, not the number changed.
  EXPECT_EQ(m_rpg.HealActors("", true), 2);
  EXPECT_EQ(state.actors[1].hp, rpg::ActorMaxHp(m_rpg.Database(), state.actors[1]));

  state.gold = 300;
  // 300 - 500 would fall below zero, so the whole change is refused instead of gold stopping at 0.
  EXPECT_FALSE(m_rpg.AddGold(-500));
  EXPECT_EQ(state.gold, 300);
  EXPECT_TRUE(m_rpg.AddItem("potion", 2));
  EXPECT_EQ(state.ItemCount("potion"), 2);

  // A queued map names the game's map at once; an empty one cancels the
  // change and leaves the state as the first wrote it.
  m_rpg.QueueGoto(" town ", "gate\t");
  EXPECT_EQ(state.mapName, "town");
  EXPECT_EQ(state.entryName, "gate");
  m_rpg.QueueGoto("", "x");
  EXPECT_FALSE(m_rpg.gotoPending);
  EXPECT_EQ(state.mapName, "town");
  EXPECT_EQ(state.entryName, "gate");
}

TEST_F(GenreModeHostsTest, ANewGameAndTheRosterGoThroughTheRpgState) {
  rpg::RpgState& state = rpg::RpgState::Instance();
  std::string error;
  // No database is loaded beforehand; NewGame ensures one itself.
  ASSERT_TRUE(m_rpg.NewGame(&error)) << error;
  EXPECT_EQ(state.databaseName, "rpg") << "the database ensured by default";
  EXPECT_FALSE(m_rpg.GameIsEmpty());
  ASSERT_FALSE(state.party.empty());
  // A copy, because leaving the party takes this element out of the list it was read from.
  const std::string first = state.party.front();
  EXPECT_TRUE(m_rpg.LeaveParty(first));
  EXPECT_FALSE(state.InParty(first));
  EXPECT_FALSE(m_rpg.LeaveParty(first)) << "no longer in the game";
  EXPECT_TRUE(m_rpg.JoinParty(first));
  EXPECT_TRUE(state.InParty(first));
  EXPECT_FALSE(m_rpg.JoinParty("nobody"));
}

TEST_F(GenreModeHostsTest, TheTacticsDatabaseKnowsItsBattlesAndABattleResets) {
  EXPECT_FALSE(m_tactics.HasDatabase());
  m_tactics.LoadDatabase("tac");
  EXPECT_TRUE(m_tactics.HasDatabase());
  EXPECT_TRUE(m_tactics.HasBattle("b1"));
  EXPECT_FALSE(m_tactics.HasBattle("B1"));
  m_tactics.BattleState().battle = "b1";
  m_tactics.BattleState().turn = 4;
  // The fields above are set by hand, without starting a battle. The reset puts the turn back to
  // 1, not 0.
  m_tactics.ResetBattle();
  EXPECT_EQ(m_tactics.BattleState().battle, "");
  EXPECT_EQ(m_tactics.BattleState().turn, 1);
  std::string error;
  // No unit was placed, so the change is refused and the error carries the id.
  EXPECT_FALSE(m_tactics.SetUnitValue("knight", "hp", "5", &error));
  EXPECT_EQ(error, "ユニットが盤にありません: knight");
}

TEST_F(GenreModeHostsTest, TheGameStateReadsTheRpgGameAfterTheTacticsNames) {
  GameState variables;
  // This store is separate from the shared instance. The resolvers are installed before the game
  // exists, so the gold lookup has to read the RPG state when asked, not a value taken at install
  // time.
  m_tactics.InstallResolvers(&variables);
  std::string error;
  ASSERT_TRUE(m_rpg.NewGame(&error)) << error;
  GameStateValue value;
  ASSERT_TRUE(variables.Lookup("gold", &value));
  EXPECT_EQ(value.ToInteger(), 100) << "the sample's start gold";
  EXPECT_FALSE(variables.Lookup("nothing.here", &value));
}

}  // namespace
}  // namespace torvex
