// What scripts do to the units of a running tactics battle through the
// host, over the sample's tables and battle: spawning (ids, cells, sides,
// the unit limit), removing, reading and setting one value by key, paths,
// and the cursor, menu and UI settings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/game2d/game2d_log.h"
#include "runtime/game2d/host/game2d_commands.h"
#include "runtime/game2d/scenario/scenario_command_tables.h"
#include "runtime/game2d/state/game_state.h"
#include "runtime/genres/genre_host_set.h"
#include "runtime/genres/rpg/rpg_state.h"
#include "runtime/genres/tactics/game2d_tactics_host_impl.h"
#include "tests/genres/rpg_host_test_services.h"
#include "tests/genres/tactics_sample_battle.h"

namespace torvex {
namespace {

// The sample battle b1 on its 10 x 8 field: the hero deployed at (1,6), the
// slime "slime1" at (8,2); hills at (2..3,1..2) and (5..6,4..5), a fort at
// (7,2) and (1,5).
class TacticsUnitsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::CaptureTacticsLog();
    rpg::RpgState::Instance().Clear();
    GameState::Instance().Clear();
    m_services.files["game2d/map/tac_b1"] = testing::SampleTacticsBattleMap();
    m_set.rpg.SetServices(&m_services);
    m_set.tactics.SetServices(&m_services);
    std::string error;
    ASSERT_TRUE(m_set.rpg.NewGame(&error)) << error;
    ASSERT_EQ(m_set.tactics.LoadDatabase("tac"), 0);
    ASSERT_TRUE(S().LoadBattle("b1", false, &error)) << error;
    DrainEvents();
  }
  void TearDown() override {
    SetGame2DLogSink(nullptr);
    rpg::RpgState::Instance().Clear();
    GameState::Instance().Clear();
  }
  game2d::Game2DTacticsHost::Impl& S() { return m_set.tactics.State(); }
  game2d::Game2DTacticsHost& Host() { return m_set.tactics; }
  std::vector<std::string> DrainEvents() {
    std::vector<std::string> events;
    S().DrainBoardMessages(&events);
    return events;
  }
  std::string Spawn(const std::string& type, int x, int y, const std::string& side = {}) {
    std::string error;
    EXPECT_TRUE(Host().Spawn(type, x, y, side, &error)) << error;
    const std::vector<std::string> events = DrainEvents();
    return events.empty() ? std::string() : events.back();
  }
  std::string SpawnError(const std::string& type, int x, int y, const std::string& side = {}) {
    std::string error;
    EXPECT_FALSE(Host().Spawn(type, x, y, side, &error));
    return error;
  }
  std::string Cell(const std::string& id) { return Host().UnitInfo(id, "x") + "," + Host().UnitInfo(id, "y"); }

  game2d::rpghost_test::FakeRpgServices m_services;
  GenreHostSet m_set;
};

TEST_F(TacticsUnitsTest, SpawnIdsCountUpAndTheLowestFreeNumberComesBack) {
  EXPECT_EQ(Spawn("slime", 4, 4), "spawn:slime_1");
  EXPECT_EQ(Spawn("slime", 4, 0), "spawn:slime_2");
  ASSERT_TRUE(Host().RemoveUnit("slime_1"));
  EXPECT_EQ(DrainEvents(), std::vector<std::string>{"down:slime_1"});
  const int count = Host().UnitCount();
  EXPECT_EQ(Spawn("slime", 0, 0), "spawn:slime_1");
  // The removed unit's entry is taken over: one unit answers to the id.
  EXPECT_EQ(Host().UnitCount(), count);
  EXPECT_EQ(Cell("slime_1"), "0,0");
  EXPECT_EQ(Host().UnitInfo("slime_1", "alive"), "1");
  EXPECT_EQ(Host().UnitAt(4, 4), "");
  EXPECT_EQ(Spawn("slime", 9, 7), "spawn:slime_3");
  // The battle state follows the board.
  EXPECT_EQ(S().battleState.units.size(), static_cast<std::size_t>(Host().UnitCount()));
}

TEST_F(TacticsUnitsTest, ASpawnOnATakenCellTakesTheNearestRingUpperRowsAndLeftFirst) {
  // Twelve more slimes on (4,4) fill the diamond of distance 2 around it in
  // this order; hills at (5,4) and (6,4) are walkable.
  const char* want[] = {"4,4", "4,3", "3,4", "5,4", "4,5", "4,2", "3,3",
                        "5,3", "2,4", "6,4", "3,5", "5,5", "4,6"};
  for (int i = 0; i < 13; ++i) {
    const std::string id = "slime_" + std::to_string(i + 1);
    ASSERT_EQ(Spawn("slime", 4, 4), "spawn:" + id);
    EXPECT_EQ(Cell(id), want[i]) << id;
  }
  // A spawn on the hero's cell lands beside it.
  EXPECT_EQ(Spawn("bat", 1, 6), "spawn:bat_1");
  EXPECT_EQ(Cell("bat_1"), "1,5");
}

TEST_F(TacticsUnitsTest, SpawnSidesBehavioursHitPointsAndRefusals) {
  // The side is read as a word; a player unit takes no behaviour.
  Spawn("slime", 4, 4, " Ally ");
  EXPECT_EQ(Host().UnitInfo("slime_1", "side"), "ally");
  EXPECT_EQ(Host().UnitInfo("slime_1", "ai"), "charge");
  Spawn("bat", 5, 5, "PLAYER");
  EXPECT_EQ(Host().UnitInfo("bat_1", "side"), "player");
  EXPECT_EQ(Host().UnitInfo("bat_1", "ai"), "");
  Spawn("bat", 6, 6);
  EXPECT_EQ(Host().UnitInfo("bat_2", "side"), "enemy");
  EXPECT_EQ(Host().UnitInfo("bat_2", "ai"), "wait");
  // Hit points from the combat rules, full.
  EXPECT_EQ(Host().UnitInfo("bat_2", "hp"), Host().UnitInfo("bat_2", "hpmax"));
  EXPECT_GT(std::stoi(Host().UnitInfo("bat_2", "hp")), 1);

  const int count = Host().UnitCount();
  EXPECT_EQ(SpawnError("slime", 4, 4, "allies"), "知らない陣営です: allies");
  EXPECT_EQ(SpawnError("dragon", 4, 4), "ユニットの型が表にありません: dragon");
  EXPECT_EQ(SpawnError("slime", 10, 3), "置けません（上限・盤の外）");
  EXPECT_EQ(Host().UnitCount(), count);
  EXPECT_TRUE(DrainEvents().empty());

  // The 257th unit does not fit.
  std::vector<tac::BoardUnit>& units = S().board.Units();
  while (units.size() < 255) {
    tac::BoardUnit off;
    off.name = "gone" + std::to_string(units.size());
    off.state = tac::kUnitOff;
    units.push_back(off);
  }
  Spawn("slime", 0, 0);
  EXPECT_EQ(units.size(), 256u);
  EXPECT_EQ(SpawnError("slime", 0, 1), "置けません（上限・盤の外）");

  // A full board has no free cell.
  units.resize(2);
  for (int y = 0; y < S().board.Height(); ++y) {
    for (int x = 0; x < S().board.Width(); ++x) {
      if (S().board.UnitAt(x, y) < 0) Spawn("bat", x, y);
    }
  }
  EXPECT_EQ(SpawnError("bat", 3, 3), "空いたマスがありません");

  game2d::Game2DTacticsHost idle;
  std::string error;
  EXPECT_FALSE(idle.Spawn("slime", 0, 0, "", &error));
  EXPECT_EQ(error, "戦いの中ではありません");
}

TEST_F(TacticsUnitsTest, RemovingAWaitingUnitKeepsItFromEverComing) {
  tac::BoardUnit later;
  later.name = "later";
  later.type = "slime";
  later.side = 1;
  later.x = 5;
  later.y = 0;
  later.state = tac::kUnitWaiting;
  later.spawnTurn = 2;
  S().board.AddUnit(later);
  ASSERT_TRUE(Host().RemoveUnit("later"));
  EXPECT_EQ(Host().UnitInfo("later", "presence"), "0");
  // The phase start of turn 2 spawns waiting units; this one is gone.
  S().board.SetTurn(2);
  std::vector<std::string> events;
  S().BeginSidePhase(&events);
  EXPECT_EQ(Host().UnitInfo("later", "alive"), "0");
  for (const std::string& event : events) EXPECT_NE(event, "spawn:later");
  EXPECT_FALSE(Host().RemoveUnit("nobody"));
}

TEST_F(TacticsUnitsTest, UnitFieldsReadByKeyInAnyCase) {
  struct Case {
    const char* key;
    const char* want;
  };
  const Case cases[] = {
      {"x", "8"},        {" Y ", "2"},      {"type", "slime"}, {"side", "enemy"}, {"AI", "charge"},
      {"done", "0"},     {"alive", "1"},    {"presence", "1"}, {"name", "スライム"}, {"leader", "0"},
      {"boss", "0"},     {"move", "4"},     {"nosuch", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Host().UnitInfo("slime1", c.key), c.want) << c.key;
  EXPECT_EQ(Host().UnitInfo("slime1", "HP"), Host().UnitInfo("slime1", "hp"));
  EXPECT_EQ(Host().UnitInfo("slime1", "max_hp"), Host().UnitInfo("slime1", "hpmax"));
  EXPECT_EQ(Host().UnitInfo("nobody", "hp"), "");
}

TEST_F(TacticsUnitsTest, SetUnitValuesClampParseAndRefuse) {
  const int max = std::stoi(Host().UnitInfo("slime1", "hpmax"));
  ASSERT_GE(max, 12);
  struct Case {
    const char* key;
    const char* value;
    bool ok;
    const char* read_key;
    std::string want;  // the value read back, or the error
  };
  const Case cases[] = {
      {"hp", "9999", true, "hp", std::to_string(max)},
      {" HP ", " 12 ", true, "hp", "12"},
      {"hp", "12.5", true, "hp", "12"},
      {"mp", "-5", true, "mp", "0"},
      {"mp", "1e3", true, "mp", "1000"},
      {"hp", "12abc", false, "", "知らない key か値です: hp=12abc"},
      {"hp", "", false, "", "知らない key か値です: hp="},
      {"mp", "3e9", false, "", "知らない key か値です: mp=3e9"},
      {"speed", "3", false, "", "知らない key か値です: speed=3"},
      {"ai", " Hold ", true, "ai", "hold"},
      {"ai", "", true, "ai", "charge"},
      {"ai", "flee", false, "", "知らない AI です: flee"},
      {"done", "TRUE", true, "done", "1"},
      {"done", "yes", true, "done", "0"},
      {"guard", " 3 , 4 ", true, "", ""},
      {"guard", "-1,2", false, "", "マスを読めません（\"x,y\"）: -1,2"},
      {"guard", "1,2,3", false, "", "マスを読めません（\"x,y\"）: 1,2,3"},
      {"x", "seven", false, "", "数を読めません: seven"},
      {"y", "40", false, "", "そのマスへ動かせません"},
      {"x", "9", true, "x", "9"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(Host().SetUnitValue("slime1", c.key, c.value, &error), c.ok) << c.key << "=" << c.value;
    const std::string got = c.ok ? (c.read_key[0] != '\0' ? Host().UnitInfo("slime1", c.read_key) : c.want) : error;
    EXPECT_EQ(got, c.want) << c.key << "=" << c.value;
  }
  const auto slime = static_cast<std::size_t>(S().board.FindUnit("slime1"));
  EXPECT_EQ(S().board.Units()[slime].guardX, 3);
  EXPECT_EQ(S().board.Units()[slime].guardY, 4);
  std::string error;
  EXPECT_FALSE(Host().SetUnitValue("nobody", "hp", "1", &error));
  EXPECT_EQ(error, "ユニットが盤にありません: nobody");
  EXPECT_EQ(S().battleState.units[slime].hp, 12) << "every change reaches the battle state";
}

TEST_F(TacticsUnitsTest, TheTacUnitCommandSetsThroughTheHost) {
  std::string message;
  EXPECT_TRUE(RunTacticsScenarioCommand("tac_unit", {"slime1", "mp", "7"}, {}, &Host(), nullptr, &message));
  EXPECT_EQ(message, "tac_unit slime1 mp 7");
  EXPECT_EQ(Host().UnitInfo("slime1", "mp"), "7");
  EXPECT_TRUE(RunTacticsScenarioCommand("tac_unit", {"slime1", "side", "rebel"}, {}, &Host(), nullptr, &message));
  EXPECT_EQ(message, "tac_unit slime1 side rebel（知らない陣営です: rebel）");
  EXPECT_EQ(testing::TacticsLogLines().back(), message);
}

TEST_F(TacticsUnitsTest, SidesBehavioursMovesAndDefeatThroughSetUnit) {
  std::string error;
  const std::string hero = Host().UnitAt(1, 6);
  ASSERT_FALSE(hero.empty());
  EXPECT_EQ(Host().UnitInfo(hero, "ai"), "");
  ASSERT_TRUE(Host().SetUnitValue(hero, "side", " ENEMY ", &error)) << error;
  EXPECT_EQ(Host().UnitInfo(hero, "ai"), "charge");
  ASSERT_TRUE(Host().SetUnitValue(hero, "side", "player", &error)) << error;
  EXPECT_EQ(Host().UnitInfo(hero, "ai"), "");
  EXPECT_FALSE(Host().SetUnitValue(hero, "side", "allies", &error));
  EXPECT_EQ(error, "知らない陣営です: allies");

  // Moving onto its own cell changes nothing and posts no word.
  DrainEvents();
  ASSERT_TRUE(Host().SetUnitValue("slime1", "x", "8", &error)) << error;
  EXPECT_TRUE(DrainEvents().empty());
  ASSERT_TRUE(Host().SetUnitValue("slime1", "y", "3", &error)) << error;
  EXPECT_EQ(DrainEvents(), std::vector<std::string>{"move:slime1"});
  EXPECT_EQ(S().board.Units()[static_cast<std::size_t>(S().board.FindUnit("slime1"))].facing, tac::kFaceDown);
  ASSERT_TRUE(Host().SetUnitValue("slime1", "y", "6", &error)) << error;
  DrainEvents();
  EXPECT_FALSE(Host().SetUnitValue("slime1", "x", "1", &error));
  EXPECT_EQ(error, "そのマスへ動かせません");

  // hp 0 takes a unit on the board down; on an absent one it is only stored.
  ASSERT_TRUE(Host().SetUnitValue("slime1", "hp", "0", &error)) << error;
  EXPECT_EQ(DrainEvents(), std::vector<std::string>{"down:slime1"});
  EXPECT_EQ(Host().UnitInfo("slime1", "alive"), "0");
  EXPECT_EQ(Host().UnitAt(8, 6), "");
  ASSERT_TRUE(Host().SetUnitValue("slime1", "hp", "-3", &error)) << error;
  EXPECT_TRUE(DrainEvents().empty());
  EXPECT_EQ(Host().UnitInfo("slime1", "hp"), "0");
  EXPECT_FALSE(Host().SetUnitValue("slime1", "x", "7", &error)) << "an absent unit does not move";
}

TEST_F(TacticsUnitsTest, PathsFollowTheUnitOrTheNamedMoveType) {
  // The slime moved to (2,6) walks round the hero; by "foot" units do not
  // block.
  std::string error;
  ASSERT_TRUE(Host().SetUnitValue("slime1", "y", "6", &error)) << error;
  ASSERT_TRUE(Host().SetUnitValue("slime1", "x", "2", &error)) << error;
  const std::string own = Host().PathText(2, 6, 0, 6, "");
  EXPECT_NE(own, "");
  EXPECT_EQ(own.find("1,6"), std::string::npos) << own;
  EXPECT_EQ(own.substr(0, 4), "2,6 ");
  EXPECT_EQ(own.substr(own.size() - 3), "0,6");
  EXPECT_EQ(Host().PathText(2, 6, 0, 6, "foot"), "2,6 1,6 0,6");
  // The hill costs 3 on foot and 1 in flight.
  EXPECT_EQ(Host().PathText(2, 0, 2, 3, "fly"), "2,0 2,1 2,2 2,3");
  const std::string walk = Host().PathText(2, 0, 2, 3, "no such type");
  EXPECT_EQ(walk, Host().PathText(2, 0, 2, 3, "foot"));
  EXPECT_NE(walk, "2,0 2,1 2,2 2,3");
  EXPECT_EQ(Host().PathText(2, 0, 10, 0, ""), "");
  EXPECT_EQ(Host().PathText(-1, 0, 1, 0, ""), "");
}

TEST_F(TacticsUnitsTest, CursorMenuAndUiSettings) {
  Host().SetCursor(40, -3);
  EXPECT_EQ(Host().CursorX(), 9);
  EXPECT_EQ(Host().CursorY(), 0);
  ASSERT_NE(S().screen, nullptr);
  EXPECT_EQ(S().screen->ui.cursor.X(), 9);

  Host().SetMenuItems({"end_turn", "retreat"});
  EXPECT_EQ(S().screen->select.menu_items, (std::vector<std::string>{"end_turn", "retreat"}));
  Host().SetMenuItems({});
  EXPECT_EQ(S().screen->select.menu_items, tac::TacticsDefaultMenuItems());

  EXPECT_TRUE(Host().SetUiParam(" ENEMY_SPEED ", " 4 "));
  EXPECT_FLOAT_EQ(S().speeds.enemy, 4.0f);
  EXPECT_FLOAT_EQ(S().screen->ui.enemy_speed, 4.0f);
  EXPECT_FALSE(Host().SetUiParam("move_speed", "61"));
  EXPECT_FLOAT_EQ(S().speeds.move, 8.0f);
  EXPECT_TRUE(Host().SetUiParam("show_grid", "on"));
  EXPECT_FALSE(Host().SetUiParam("nosuch", "1"));
  testing::TacticsLogLines().clear();
  EXPECT_TRUE(Host().SetUiParam("bench_ai_range", " On "));
  EXPECT_TRUE(S().benchAiRange);
  EXPECT_TRUE(Host().SetUiParam("bench_ai_range", "yes"));
  EXPECT_FALSE(S().benchAiRange);
  EXPECT_EQ(testing::TacticsLogLines(), (std::vector<std::string>{"測定機能: 自動の手番でも範囲を出す = 1",
                                                      "測定機能: 自動の手番でも範囲を出す = 0"}));
  EXPECT_TRUE(Host().SetUiParam("bench_ai_range", "1"));

  // The measuring aid shows an automatic unit's range while it walks.
  std::vector<std::string> events;
  S().EndTurn(&events);
  bool shown = false;
  for (int frame = 0; frame < 600 && !shown; ++frame) {
    events.clear();
    S().StepAndMark(1, 1.0f / 60, false, &events);
    for (const std::string& event : events) shown = shown || event == "move:slime1";
  }
  ASSERT_TRUE(shown);
  EXPECT_FALSE(S().screen->ui.overlay.move_cells.empty());

  Host().SetWindowSkin("  ui/skin.png ");
  EXPECT_EQ(S().screen->ui.window_skin, "ui/skin.png");
}

}  // namespace
}  // namespace torvex
