// The TAC1 block of a save around the battle state of the 2D game host's
// tactics host: nothing written without a battle or away from a save point,
// the battle of the select phase written after the system menu's word and
// read back with its line, and an unreadable block logged and emptied.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/game2d/game2d_log.h"
#include "runtime/game2d/host/game2d_host.h"
#include "runtime/game2d/platform/game2d_platform.h"
#include "runtime/game2d/save_policy.h"
#include "runtime/game2d/state/game_state.h"
#include "runtime/game2d/state/resume_state.h"
#include "runtime/game2d/tools/frame_profiler.h"
#include "runtime/game2d/ui_input_state.h"
#include "runtime/genres/genre_host_set.h"
#include "runtime/genres/rpg/rpg_state.h"
#include "runtime/genres/tactics/game2d_tactics_host_impl.h"
#include "runtime/genres/tactics/tactics_battle_screen.h"
#include "runtime/genres/tactics/tactics_save_hooks.h"
#include "runtime/genres/tactics/tactics_state_block.h"
#include "tests/genres/rpg_host_test_services.h"
#include "tests/genres/rpg_screen_test_dc.h"

namespace torvex::game2d {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::vector<std::string>& Tac1HookLines() {
  static std::vector<std::string> lines;
  return lines;
}

class TacticsSaveHooksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rpg::RpgState::Instance().Clear();
    GameState::Instance().Clear();
    Tac1HookLines().clear();
    SetGame2DLogSink([](const char* line) { Tac1HookLines().emplace_back(line); });
    std::ifstream in(std::string(TORVEX_SAMPLE_TABLE_DIR) + "/../game2d/map/tac_b1.txt", std::ios::binary);
    std::ostringstream map;
    map << in.rdbuf();
    m_services.files["game2d/map/tac_b1"] = map.str();
    // The fake's drawing gives the host its battle screen; the 2D host's
    // own services then stand in for it until the fake is given back.
    m_set.rpg.SetServices(&m_services);
    m_set.tactics.SetServices(&m_services);
    Game2DHost::Instance().AttachGenreHosts(&m_set.rpg, &m_set.tactics);
    m_set.rpg.SetServices(&m_services);
    m_set.tactics.SetServices(&m_services);
  }
  void TearDown() override {
    Game2DHost::Instance().End();
    Game2DHost::Instance().AttachGenreHosts(nullptr, nullptr);
    SetGame2DLogSink(nullptr);
    ResetGame2DLogForTest();
    rpg::RpgState::Instance().Clear();
    GameState::Instance().Clear();
  }
  Game2DTacticsHost::Impl& S() { return m_set.tactics.State(); }
  tac::TacticsBattleState& Battle() { return m_set.tactics.BattleState(); }

  // The sample battle in a running tactics mode, stepped to the player's
  // select phase with the banner gone.
  void RunSampleBattleToSelect() {
    ASSERT_TRUE(Game2DHost::Instance().BeginMode(1280, 720, 60, kGame2DTactics));
    std::string error;
    ASSERT_TRUE(m_set.rpg.NewGame(&error)) << error;
    ASSERT_EQ(m_set.tactics.LoadDatabase("tac"), 0);
    ASSERT_TRUE(S().LoadBattle("b1", false, &error)) << error;
    for (int i = 0; i < 200 && (S().phase != kTacSelect || S().ui->BannerBusy()); ++i) Frame();
    ASSERT_EQ(S().phase, kTacSelect);
  }
  // One frame of the battle with the board's and the menus' input.
  std::string Frame(const tac::TacticsBoardInput& board = {}, std::uint32_t keys = 0, float dt = 0.1f) {
    S().screen->board_input = board;
    S().screen->nav = rpg::testing_screen::Keys(keys);
    std::vector<std::string> events;
    return S().StepAndMark(1, dt, false, &events);
  }
  // The system menu opened from the board and its third entry chosen.
  std::string ChooseSaveFromTheSystemMenu() {
    tac::TacticsBoardInput open;
    open.menu = true;
    Frame(open);
    Frame({}, 0, 0.3f);
    Frame({}, kUiNavDown);
    Frame({}, kUiNavDown);
    return Frame({}, kUiNavConfirm);
  }
  std::size_t Logged(const std::string& part) const {
    std::size_t n = 0;
    for (const std::string& line : Tac1HookLines()) n += line.find(part) != std::string::npos ? 1 : 0;
    return n;
  }

  rpghost_test::FakeRpgServices m_services;
  GenreHostSet m_set;
};

TEST_F(TacticsSaveHooksTest, NoBattleWritesNothingAndASaveWithoutTheBlockEmptiesTheStateSilently) {
  EXPECT_EQ(Tac1BlockTag(), 0x31434154u);
  Bytes bytes = {1, 2};
  EXPECT_FALSE(WriteTac1Block(&bytes));
  EXPECT_TRUE(bytes.empty());

  // A battle state left by an earlier load, outside the tactics mode, is
  // written as it stands.
  Battle().battle = "b1";
  Battle().turn = 3;
  ASSERT_TRUE(WriteTac1Block(&bytes));
  tac::TacticsBattleState read;
  std::string error;
  ASSERT_TRUE(tac::ReadTacticsStateBlock(bytes.data(), bytes.size(), &read, &error)) << error;
  EXPECT_EQ(read.battle, "b1");
  EXPECT_EQ(read.turn, 3);

  ReadTac1Block(nullptr, 0);
  EXPECT_TRUE(Battle().battle.empty());
  EXPECT_EQ(Battle().turn, 1);
  EXPECT_TRUE(Tac1HookLines().empty()) << "a save without the block says nothing";

  Battle().battle = "b1";
  ResetTacticsBattleState();
  EXPECT_TRUE(Battle().battle.empty()) << "a new game empties it";
}

TEST_F(TacticsSaveHooksTest, TheSelectPhaseAfterTheSaveWordHoldsTheBattleAndItsLoadSaysWhich) {
  RunSampleBattleToSelect();
  ASSERT_EQ(ChooseSaveFromTheSystemMenu(), "menu:save");
  // The cursor moved after the word: the write takes the board as it is.
  S().PlaceScreenCursor(2, 3);
  const Game2DSaveContext gate = MakeSaveContext(true);
  EXPECT_TRUE(gate.atPhaseStart && gate.blockReady);
  EXPECT_EQ(m_set.tactics.RebuildSummary(), "戦略・戦い b1・ターン 1・陣営 0");
  Bytes bytes;
  ASSERT_TRUE(WriteTac1Block(&bytes));
  const tac::TacticsBattleState saved = Battle();
  EXPECT_EQ(saved.cursorX * 10 + saved.cursorY, 23);
  ASSERT_FALSE(saved.units.empty());
  EXPECT_EQ(saved.units.size(), S().board.Units().size());

  Game2DResumeState record;
  ASSERT_TRUE(m_set.tactics.FillResumeState("Tactics", &record));

  // A load: the game ends, the block is read, the battle is built again.
  Game2DHost::Instance().End();
  S().battleId.clear();
  S().PlaceScreenCursor(0, 0);
  Battle().Reset();
  Tac1HookLines().clear();
  ReadTac1Block(bytes.data(), bytes.size());
  EXPECT_EQ(Tac1HookLines(), std::vector<std::string>{"[Game2D] 戦略の戦いの様子を読みました（戦い b1・ターン 1・ユニット " +
                                                      std::to_string(saved.units.size()) + "）\n"});
  Bytes again;
  ASSERT_TRUE(tac::WriteTacticsStateBlock(Battle(), &again));
  EXPECT_EQ(again, bytes) << "the state read is the state saved";
  std::string error;
  ASSERT_TRUE(m_set.tactics.RestoreResumeState(record, &error)) << error;
  EXPECT_EQ(S().phase, kTacSelect);
  EXPECT_EQ(S().screen->ui.cursor.X() * 10 + S().screen->ui.cursor.Y(), 23) << "the screen's cursor is back too";
  Frame();
  EXPECT_EQ(S().cursor.X() * 10 + S().cursor.Y(), 23) << "and the next select frame keeps it";
}

// A save of the battle loaded after the battle map lost its bottom rows:
// the hero's saved cell is off the board, so the rules refuse the restore.
// The stage script's battle load answers false and no battle runs; the
// rebuild ends the game and tells the player the rules' reason on screen,
// and the rest of the loaded save (the game variables) stays as it is.
TEST_F(TacticsSaveHooksTest, ASavedBattleTheChangedMapCannotHoldIsNotStartedAgainAndThePlayerIsTold) {
  RunSampleBattleToSelect();
  ASSERT_EQ(ChooseSaveFromTheSystemMenu(), "menu:save");
  Game2DResumeState record;
  ASSERT_TRUE(m_set.tactics.FillResumeState("Tactics", &record));
  Bytes bytes;
  ASSERT_TRUE(WriteTac1Block(&bytes));
  Game2DHost& host = Game2DHost::Instance();
  host.End();
  GameState::Instance().SetInteger("coins", 7);
  ReadTac1Block(bytes.data(), bytes.size());

  std::string& map = m_services.files["game2d/map/tac_b1"];
  map.replace(map.find("size 10 8"), 9, "size 10 5");
  for (const char* row : {"8,8,8,8,8,8,8,8,8,8\n8,8,8,8,8,8,8,8,8,8\nend", "..........\n..........\nend"}) {
    const std::string cut = row;
    map.replace(map.find(cut), cut.size(), "end");
  }
  for (const char* row : {"8,10,8,8,8,9,9,8,8,8\n", ".0...^^...\n"}) map.erase(map.find(row), std::string(row).size());

  std::vector<std::string> notices;
  Game2DScreenHooks hooks;
  hooks.showNotice = [&notices](const std::string& text) { notices.push_back(text); };
  SetGame2DScreenHooks(std::move(hooks));
  host.HoldPendingResume(record);
  bool loaded = true;
  std::string error;
  EXPECT_FALSE(host.RebuildFromSave([&](const std::string&) {
    if (!host.BeginMode(1280, 720, 60, kGame2DTactics)) return false;
    loaded = m_set.tactics.LoadBattleByName("", &error);
    if (loaded) host.Run(0);
    return true;
  }));
  SetGame2DScreenHooks({});
  EXPECT_FALSE(loaded);
  EXPECT_EQ(error, "unit 'hero' cannot be placed");
  EXPECT_FALSE(host.IsActive()) << "no battle runs on the partly built board";
  EXPECT_TRUE(S().battleId.empty());
  EXPECT_EQ(notices,
            std::vector<std::string>{"セーブしたときのゲームを元に戻せませんでした（unit 'hero' cannot be placed）"});
  EXPECT_EQ(GameState::Instance().GetInteger("coins", 0), 7);
}

TEST_F(TacticsSaveHooksTest, ABlockTheReaderRefusesIsLoggedWithItsFaultAndEmptiesTheState) {
  tac::TacticsBattleState full;
  full.prefix = "tac";
  full.battle = "b1";
  full.units.resize(2);
  Bytes good;
  ASSERT_TRUE(tac::WriteTacticsStateBlock(full, &good));
  const struct {
    const char* what;
    Bytes body;
    const char* fault;
  } cases[] = {
      {"version 0", {0, 0, 0, 0, 0, 0}, "TAC1: version 0 is not readable"},
      {"cut short", Bytes(good.begin(), good.begin() + 20), "TAC1: truncated ("},
      {"bad phase", [&good] {
         Bytes body = good;
         body[2 + 4 + 3 + 4 + 2 + 4] = 7;  // after the version, both texts and the turn
         return body;
       }(), "TAC1: bad phase"},
  };
  const std::string line = "[Game2D] 戦略の戦いの様子: ブロック TAC1 を読めません（空にします）: ";
  for (const auto& c : cases) {
    Battle() = full;
    Tac1HookLines().clear();
    ReadTac1Block(c.body.data(), c.body.size());
    EXPECT_TRUE(Battle().battle.empty() && Battle().units.empty()) << c.what;
    ASSERT_EQ(Tac1HookLines().size(), 1u) << c.what;
    EXPECT_EQ(Tac1HookLines()[0].rfind(line + c.fault, 0), 0u) << Tac1HookLines()[0];
  }
}

TEST_F(TacticsSaveHooksTest, AWalkingUnitWritesNoBlockThoughAnEarlierSnapshotIsHeld) {
  RunSampleBattleToSelect();
  ASSERT_EQ(ChooseSaveFromTheSystemMenu(), "menu:save");
  ASSERT_EQ(Battle().battle, "b1") << "the snapshot of the word";
  const std::int32_t hero = S().board.FindUnit("hero");
  ASSERT_GE(hero, 0);
  const tac::BoardUnit start = S().board.Units()[static_cast<std::size_t>(hero)];
  const std::int32_t w = S().board.Width();
  S().StartMoveAnimation(hero, {start.y * w + start.x, start.y * w + start.x + 1, start.y * w + start.x + 2}, false);
  Frame({}, 0, 0.05f);
  ASSERT_EQ(S().phase, kTacMoving);

  Bytes bytes = {9};
  EXPECT_FALSE(WriteTac1Block(&bytes));
  EXPECT_TRUE(bytes.empty());
  EXPECT_FALSE(MakeSaveContext(true).blockReady) << "no resume block either";
  EXPECT_EQ(Battle().units[static_cast<std::size_t>(hero)].x, start.x) << "the snapshot is left as it was";
}

// What the battle gives the frame profiler: the units on the board, the
// phase's mode code plus 10 (select 10, a player's walk 11, the planner's
// walk 15), the planner's time taken once, and the cells highlighted.
TEST_F(TacticsSaveHooksTest, TheProfilerCountersFollowTheBattle) {
  RunSampleBattleToSelect();
  GenreProfileSample sample;
  m_set.tactics.ProfileCounters(&sample);
  EXPECT_EQ(sample.units, 2);
  EXPECT_EQ(sample.mode, 10);
  EXPECT_EQ(sample.overlay, 0);

  S().board.Units()[0].state = tac::kUnitOff;
  S().aiMsFrame = 3.5;
  S().screen->ui.overlay.move_cells = {1, 2, 3};
  S().screen->ui.overlay.attack_cells = {4};
  S().screen->ui.overlay.support_cells = {5, 6};
  const std::int32_t w = S().board.Width();
  for (const bool by_ai : {false, true}) {
    S().StartMoveAnimation(1, {0, 1, 2, w + 2}, by_ai);
    sample = {};
    m_set.tactics.ProfileCounters(&sample);
    EXPECT_EQ(sample.mode, by_ai ? 15 : 11);
    EXPECT_EQ(sample.units, 1) << "a unit off the board is not counted";
    EXPECT_EQ(sample.overlay, 6);
    EXPECT_DOUBLE_EQ(sample.aiMs, by_ai ? 0.0 : 3.5) << "the planner's time is taken once";
  }
}

}  // namespace
}  // namespace torvex::game2d
