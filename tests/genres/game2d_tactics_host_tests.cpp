// The tactics host over the sample's tables and battle map: loading, map
// paths and test play, settings, the frame step through a whole battle on
// auto-battle, the automatic turn, the skill list and strategy conditions.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/game2d/game2d_log.h"
#include "runtime/game2d/host/game2d_host.h"
#include "runtime/game2d/input/key_config.h"
#include "runtime/game2d/input/action_state.h"
#include "runtime/game2d/input/raw_input.h"
#include "runtime/game2d/state/game_state.h"
#include "runtime/game2d/state/resume_state.h"
#include "runtime/genres/genre_host_set.h"
#include "runtime/genres/rpg/rpg_state.h"
#include "runtime/genres/tactics/game2d_tactics_host_impl.h"
#include "runtime/genres/tactics/tactics_texts.h"
#include "runtime/genres/rpgdb/rpg_database.h"
#include "tests/genres/rpg_host_test_services.h"
#include "tests/genres/sample_table_text.h"

namespace torvex {
namespace {

using game2d::Game2DTacticsHost;

std::vector<std::string>& TacHostLines() {
  static std::vector<std::string> lines;
  return lines;
}

std::string SampleBattleMap() {
  std::ifstream in(std::string(TORVEX_SAMPLE_TABLE_DIR) + "/../game2d/map/tac_b1.txt", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::size_t CountLines(const std::string& part) {
  std::size_t n = 0;
  for (const std::string& line : TacHostLines()) n += line.find(part) != std::string::npos ? 1 : 0;
  return n;
}

class TacticsHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetGame2DLogSink([](const char* line) { TacHostLines().emplace_back(line); });
    TacHostLines().clear();
    rpg::RpgState::Instance().Clear();
    GameState::Instance().Clear();
    m_services.files["game2d/map/tac_b1"] = SampleBattleMap();
    m_set.rpg.SetServices(&m_services);
    m_set.tactics.SetServices(&m_services);
  }
  void TearDown() override {
    SetGame2DLogSink(nullptr);
    rpg::RpgState::Instance().Clear();
    GameState::Instance().Clear();
  }
  Game2DTacticsHost::Impl& S() { return m_set.tactics.State(); }
  // The sample's unit table with a second skill, heal, for the hero.
  void GiveTheHeroFireAndHeal() {
    std::string units;
    ASSERT_TRUE(testing::ReadSampleTableText("table/tac_unit", &units));
    const std::string from = "hero,勇者,player,hero,,1,5,foot,attack,fire,";
    ASSERT_NE(units.find(from), std::string::npos);
    units.replace(units.find(from), from.size(), "hero,勇者,player,hero,,1,5,foot,attack,fire;heal,");
    m_services.files["table/tac_unit"] = units;
  }
  // The sample battle, the RPG game started so the hero is deployed.
  // Steps the started battle without input until the player's select phase
  // (at most 600 steps).
  void StepToSelectPhase(std::vector<std::string>* events) {
    for (int i = 0; i < 600 && S().phase != game2d::kTacSelect; ++i) {
      m_set.tactics.StepBatch({}, {}, 1, 1.0f / 60, 0.016, events);
    }
  }
  // The started battle stepped to the player's select phase, the hero as
  // the acting unit; the hero's index.
  std::int32_t HeroActsInTheSelectPhase() {
    std::vector<std::string> events;
    StepToSelectPhase(&events);
    S().actingUnit = S().board.FindUnit("hero");
    return S().actingUnit;
  }
  void StartSampleBattle() {
    std::string error;
    ASSERT_TRUE(m_set.rpg.NewGame(&error)) << error;
    ASSERT_EQ(m_set.tactics.LoadDatabase("tac"), 0);
    ASSERT_TRUE(S().LoadBattle("b1", false, &error)) << error;
  }
  // Frames of `dt` until the step answers a word or `limit` frames pass.
  std::string StepUntilWord(int limit, float dt = 1.0f / 60, std::vector<std::string>* events = nullptr) {
    std::vector<std::string> scratch;
    for (int i = 0; i < limit; ++i) {
      const std::string word = S().StepAndMark(1, dt, false, events != nullptr ? events : &scratch);
      if (!word.empty() && word.rfind("event:", 0) != 0) return word;
    }
    return {};
  }

  game2d::rpghost_test::FakeRpgServices m_services;
  GenreHostSet m_set;
};

TEST_F(TacticsHostTest, LoadingNamesTheSetTheBattleAndSeedsFromTheId) {
  EXPECT_EQ(m_set.tactics.LoadDatabase("  "), 0);
  EXPECT_EQ(S().db.set_name, "tac");
  EXPECT_EQ(CountLines("表一式 tac（戦略）: 間違い 0 件"), 1u);
  std::string error;
  EXPECT_FALSE(S().LoadBattle("", false, &error));
  EXPECT_EQ(error, "戦いが表にありません: (tac_select で決めていない)");
  EXPECT_FALSE(S().LoadBattle("b9", false, &error));
  EXPECT_EQ(error, "戦いが表にありません: b9");

  ASSERT_TRUE(S().LoadBattle("b1", false, &error)) << error;
  std::uint64_t want = 0x5441433153454544ULL;
  for (const char c : std::string("b1")) want = (want ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
  EXPECT_EQ(S().rules.seed, want);
  EXPECT_EQ(S().phase, game2d::kTacSideStart);
  EXPECT_EQ(S().battleState.battle, "b1");
  GameStateValue value;
  ASSERT_TRUE(m_set.tactics.ResolveValue("tac.battle", &value));
  EXPECT_EQ(value.text, "b1");
  EXPECT_TRUE(m_set.tactics.ResolveValue("gs.nothing", &value)) << "a missing gs. name is 0, found";
  EXPECT_EQ(value.ToInteger(), 0);
  EXPECT_FALSE(m_set.tactics.ResolveValue("gs.", &value));

  // The RPG game the units come from drops what the tables lack.
  std::string started;
  ASSERT_TRUE(m_set.rpg.NewGame(&started)) << started;
  rpg::RpgActorState ghost;
  ghost.id = "ghost";
  rpg::RpgState::Instance().actors.push_back(ghost);
  TacHostLines().clear();
  EXPECT_EQ(m_set.tactics.LoadDatabase("tac"), 0);
  EXPECT_EQ(CountLines("進み具合から捨てた物（表に無い）: RpgState: actor 'ghost' is not in the tables (dropped)"), 1u);
  for (const rpg::RpgActorState& actor : rpg::RpgState::Instance().actors) EXPECT_NE(actor.id, "ghost");

  // Without an RPG owner nothing loads.
  Game2DTacticsHost alone;
  EXPECT_EQ(alone.LoadDatabase("tac"), 1);
  EXPECT_EQ(alone.Problems(), std::vector<std::string>{"RPG の持ち主がありません"});
  EXPECT_FALSE(alone.HasDatabase());
}

// A set with RPG tables of its own name is checked and played with them;
// a set without keeps the game's loaded RPG tables, says so once, and its
// problem lines name the files that hold the rows.
TEST_F(TacticsHostTest, ASetReadsTheRpgTablesOfItsOwnNameElseTheGamesLoadedOnes) {
  std::string text;
  for (const std::string& bare : rpg::RpgTableList()) {
    ASSERT_TRUE(testing::ReadSampleTableText("table/rpg_" + bare, &text)) << bare;
    m_services.files["table/tset_" + bare] = text;
  }
  m_services.files["table/tset_actor"] +=
      "sage,セイ,wizard,1,staff,,,\n"
      "monk,モン,fighter,1,,,,\n";
  for (const char* bare : {"battle", "event", "movetype", "terrain", "unit"}) {
    ASSERT_TRUE(testing::ReadSampleTableText(std::string("table/tac_") + bare, &text)) << bare;
    m_services.files[std::string("table/tset_") + bare] = text;
    m_services.files[std::string("table/tbad_") + bare] = text;
  }
  for (const char* set : {"tset", "tbad"}) {
    std::string& units = m_services.files[std::string("table/") + set + "_unit"];
    units.replace(units.find("5,foot,attack,fire"), 18, "5,foot,nosuch_skill,fire");
  }
  ASSERT_TRUE(testing::ReadSampleTableText("table/rpg_formula", &text));
  m_services.files["table/rpg_formula"] = text + "tac_hit,\"a.atk * zzz\",\n";
  const auto problem_of = [this](const std::string& part) {
    for (const std::string& line : S().problems) {
      if (line.find(part) != std::string::npos) return line;
    }
    return std::string("(none)");
  };

  ASSERT_TRUE(m_set.rpg.EnsureDatabase({}));
  ASSERT_EQ(m_set.rpg.database.name, "rpg");
  EXPECT_GT(m_set.tactics.LoadDatabase("tset"), 0);
  ASSERT_NE(S().RpgDb(), nullptr);
  EXPECT_EQ(S().RpgDb()->name, "tset");
  EXPECT_EQ(S().RpgDb()->actors.size(), 4u);
  EXPECT_EQ(CountLines("表一式 tset（戦略）: 間違い "), 1u);
  EXPECT_EQ(CountLines("（仲間 4・"), 1u) << "the summary counts the set's own actors";
  EXPECT_EQ(problem_of("nosuch_skill"), "tset_unit.txt 3 行目 attack 列: 技 'nosuch_skill' が tset_skill にありません");
  EXPECT_EQ(problem_of("zzz"), "(none)") << "the game's rpg tables are not this set's";
  EXPECT_EQ(CountLines("RPG の表が無い"), 0u);

  m_set.rpg.LoadDatabase("rpg");  // its own report names the unknown name too
  EXPECT_GT(m_set.tactics.LoadDatabase("tbad"), 0);
  EXPECT_GT(m_set.tactics.LoadDatabase("tbad"), 0);
  EXPECT_EQ(S().RpgDb()->name, "rpg");
  EXPECT_EQ(CountLines("表一式 tbad（戦略）: tbad_actor などの RPG の表が無いので、読んである RPG の表 rpg を使います"), 1u)
      << "said once";
  EXPECT_EQ(problem_of("nosuch_skill"), "tbad_unit.txt 3 行目 attack 列: 技 'nosuch_skill' が rpg_skill にありません");
  EXPECT_EQ(problem_of("zzz").rfind("rpg_formula.txt 5 行目 expr 列: 式 tac_hit の名前 'zzz' を知りません", 0), 0u)
      << problem_of("zzz");
}

TEST_F(TacticsHostTest, MapNamesFollowTheGamePathRulesAndUnsafeNamesReadNothing) {
  const std::string plain = "tmap 1\nsize 3 2\n[collision]\ndata chars\n...\n...\nend\n";
  m_services.files = {{"game2d/map/plains", plain}, {"maps/plains", plain}, {"game2d/map/Field01.txt", plain}};
  ASSERT_EQ(m_set.tactics.LoadDatabase("tac"), 0);
  struct Case {
    const char* name;
    bool loads;
    const char* path;  // the path read, or the one the error names
    const char* mapName;
  };
  const Case cases[] = {
      {"plains", true, "game2d/map/plains", "plains"},
      {"maps\\plains", true, "maps/plains", "plains"},
      {"Field01.txt", true, "game2d/map/Field01.txt", "Field01"},
      {"../secret", false, "../secret", ""},
      {"/etc/passwd", false, "/etc/passwd", ""},
      {"maps/../../x", false, "maps/../../x", ""},
  };
  for (const Case& c : cases) {
    m_services.asked.clear();
    std::string error;
    std::int32_t color = -1;
    EXPECT_EQ(m_set.tactics.LoadMap(c.name, "", &color, &error), c.loads) << c.name << " " << error;
    if (c.loads) {
      EXPECT_EQ(m_services.asked, std::vector<std::string>{c.path}) << c.name;
      EXPECT_EQ(S().map.name, c.mapName);
      EXPECT_EQ(S().board.Width() * 10 + S().board.Height(), 32);
      EXPECT_TRUE(S().battleId.empty());
    } else {
      EXPECT_TRUE(m_services.asked.empty()) << c.name << ": no file is read";
      EXPECT_EQ(error, std::string("戦いのマップが無い（読めません）: ") + c.path);
    }
  }
  std::string error;
  EXPECT_FALSE(m_set.tactics.LoadMap("  ", "", nullptr, &error));
  EXPECT_EQ(error, "マップの名前が要ります");

  // A battle whose map climbs out of the game's data reads nothing either.
  std::string battles;
  ASSERT_TRUE(testing::ReadSampleTableText("table/tac_battle", &battles));
  battles.replace(battles.find("b1,tac_b1,"), 10, "b1,../tac_b1,");
  m_services.files["table/tac_battle"] = battles;
  ASSERT_EQ(m_set.tactics.LoadDatabase("tac"), 0);
  m_services.asked.clear();
  EXPECT_FALSE(S().LoadBattle("b1", false, &error));
  EXPECT_EQ(error, "戦いのマップが無い（読めません）: ../tac_b1");
  EXPECT_TRUE(m_services.asked.empty());
  EXPECT_TRUE(S().battleId.empty());

  m_set.tactics.SetViewSize(0, 5000);
  EXPECT_EQ(S().viewWidth, 16);
  EXPECT_EQ(S().viewHeight, 5000);
}

// A fixed member of the battle that set-up leaves off the board is told,
// with why: one not in the party, one down after a lost battle, one past
// the battle's deploy count; the members placed are not named.
TEST_F(TacticsHostTest, FixedMembersLeftOffTheBoardAreToldWithWhy) {
  struct Case {
    const char* fixed;
    bool mageLeft;  // the mage taken out of the party (hero and mage at the start)
    bool heroDown;
    std::vector<std::string> told;
  };
  const std::string prefix = "戦い b1: deploy_fixed の仲間 ";
  const std::vector<Case> cases = {
      {"hero;mage", true, false, {prefix + "mage は出撃しません（パーティーに居ない）"}},
      {"hero;mage", false, true, {prefix + "hero は出撃しません（倒れている（HP 0 か戦闘不能））"}},
      {"hero;mage", false, false, {prefix + "mage は出撃しません（出撃の点が足りない）"}},
      {"hero", false, false, {}},
  };
  std::string battles;
  ASSERT_TRUE(testing::ReadSampleTableText("table/tac_battle", &battles));
  const std::string battle_row = "b1,tac_b1,草原の戦い,rout,,leader,,5,1,hero,";
  ASSERT_NE(battles.find(battle_row), std::string::npos);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fixed) + (c.mageLeft ? ", mage left" : "") + (c.heroDown ? ", hero down" : ""));
    std::string table = battles;
    table.replace(table.find(battle_row), battle_row.size(),
                  std::string("b1,tac_b1,草原の戦い,rout,,leader,,5,1,") + c.fixed + ",");
    m_services.files["table/tac_battle"] = table;
    ASSERT_EQ(m_set.tactics.LoadDatabase("tac"), 0);
    std::string error;
    ASSERT_TRUE(m_set.rpg.NewGame(&error)) << error;
    rpg::RpgState& game = rpg::RpgState::Instance();
    ASSERT_EQ(game.party, (std::vector<std::string>{"hero", "mage"}));
    if (c.mageLeft) game.party.pop_back();
    if (c.heroDown) game.FindActor("hero")->hp = 0;
    TacHostLines().clear();
    ASSERT_TRUE(S().LoadBattle("b1", false, &error)) << error;
    std::vector<std::string> told;
    for (const std::string& line : TacHostLines()) {
      const std::size_t at = line.find(prefix);
      if (at != std::string::npos) told.push_back(line.substr(at, line.find('\n', at) - at));
    }
    EXPECT_EQ(told, c.told);
  }
}

TEST_F(TacticsHostTest, TestPlayReadsItsMapForEveryNameAndChoosesTheBattleOnIt) {
  ASSERT_EQ(m_set.tactics.LoadDatabase("tac"), 0);
  std::string text = SampleBattleMap();
  bool fails = false;
  m_set.tactics.SetTestPlayMap("maps\\TAC_B1.txt", [&](std::string* out) {
    *out = text;
    return !fails;
  });
  EXPECT_EQ(S().testMapName, "tac_b1");
  EXPECT_EQ(S().ResolveBattleName(""), "b1") << "the battle on the map under test";
  std::string error;
  std::int32_t color = 0;
  EXPECT_TRUE(m_set.tactics.LoadMap("anything", "", &color, &error)) << error;
  EXPECT_EQ(color, 0x304020);
  fails = true;
  EXPECT_FALSE(m_set.tactics.LoadMap("other", "", &color, &error));
  EXPECT_EQ(error, "テストプレイのマップを読めません: tac_b1");
  m_set.tactics.SetTestPlayMap("", nullptr);
  EXPECT_EQ(S().ResolveBattleName(""), "") << "outside a test play no battle is chosen";
  GameState::Instance().SetString("tac_next", " b1 ");
  EXPECT_EQ(S().ResolveBattleName(""), "b1");
}

TEST_F(TacticsHostTest, SettingsReadTheRepeatAndTheBudgetOnlyFromALoadedSet) {
  Game2DTacticsHost bare;
  bare.Reset();
  EXPECT_EQ(bare.State().ai.budget, 100.0) << "no database: the planner keeps 100 ms";
  EXPECT_FLOAT_EQ(bare.State().cursor.repeatDelay, 0.25f);

  std::string system;
  ASSERT_TRUE(testing::ReadSampleTableText("table/rpg_system", &system));
  struct Case {
    const char* repeat;
    float delay, interval;
  };
  const Case cases[] = {{"0.3,0", 0.25f, 0.06f}, {"0,0.1", 0.0f, 0.1f}, {" 1 , 2\t", 1.0f, 2.0f},
                        {"0.5", 0.25f, 0.06f},   {"6,1", 0.25f, 0.06f}, {"0.5,1x", 0.25f, 0.06f}};
  for (const Case& c : cases) {
    m_services.files["table/rpg_system"] =
        system + "cursor_repeat,\"" + c.repeat + "\"\nai_budget_ms,40\nmove_speed,12\n";
    m_set.rpg.LoadDatabase("rpg");
    S().cursor.repeatDelay = 0.25f;
    S().cursor.repeatInterval = 0.06f;
    m_set.tactics.LoadDatabase("tac");
    EXPECT_FLOAT_EQ(S().cursor.repeatDelay, c.delay) << c.repeat;
    EXPECT_FLOAT_EQ(S().cursor.repeatInterval, c.interval) << c.repeat;
    EXPECT_EQ(S().ai.budget, 40.0);
    EXPECT_FLOAT_EQ(S().speeds.move, 12.0f);
  }
}

TEST_F(TacticsHostTest, AnAutoBattleRunsToItsEndAndTheEndRepeatsItsWord) {
  StartSampleBattle();
  S().autoFlags = game2d::kTacAutoPlayer;
  std::vector<std::string> events;
  const std::string word = StepUntilWord(20000, 1.0f / 30, &events);
  ASSERT_EQ(word, "clear") << "the sample hero beats the slime";
  EXPECT_EQ(S().phase, game2d::kTacEnded);
  EXPECT_TRUE(S().ended);
  EXPECT_TRUE(S().battleState.battle.empty()) << "the battle record is reset";
  EXPECT_EQ(m_set.tactics.StepBatch({}, {}, 1, 0.0f, 0.016, &events), word);
  EXPECT_EQ(m_set.tactics.StepBatch({}, {}, 1, 0.0f, 0.016, &events), word);
  const std::string line = "戦い b1: " + std::string(word == "clear" ? "勝ち" : "負け") + "（ターン " +
                           std::to_string(m_set.tactics.TurnNumber()) + "）";
  EXPECT_EQ(CountLines(line), 1u);
  EXPECT_NE(std::find(events.begin(), events.end(), "move:hero"), events.end());

  // The same battle again gives the same result on the same turn.
  const std::int32_t turn = m_set.tactics.TurnNumber();
  std::string error;
  rpg::RpgState::Instance().Clear();
  ASSERT_TRUE(m_set.rpg.NewGame(&error)) << error;
  ASSERT_TRUE(S().LoadBattle("b1", false, &error)) << error;
  S().autoFlags = game2d::kTacAutoPlayer;
  EXPECT_EQ(StepUntilWord(20000, 1.0f / 30), word);
  EXPECT_EQ(m_set.tactics.TurnNumber(), turn);
}

TEST_F(TacticsHostTest, TheClockAdvancesAtMostAQuarterSecondAFrame) {
  StartSampleBattle();
  std::vector<std::string> events;
  S().StepAndMark(1, 2.0f, false, &events);
  EXPECT_FLOAT_EQ(S().battleTime, 0.25f);
  const std::int32_t hero = S().board.FindUnit("hero");
  ASSERT_GE(hero, 0);
  const std::int32_t w = S().board.Width();
  const tac::BoardUnit unit = S().board.Units()[static_cast<std::size_t>(hero)];
  const std::int32_t cell = unit.y * w + unit.x;
  // The battle screen's banner and lines would hold the walk back.
  S().pendingEvents.clear();
  if (S().screen != nullptr) S().screen->ui.log.Flush();
  S().StartMoveAnimation(hero, {cell, cell + 1, cell + 2, cell + 3}, false);
  S().StepAndMark(1, 2.0f, false, &events);
  EXPECT_FLOAT_EQ(S().moveProgress, 0.25f * S().speeds.move);
  EXPECT_EQ(S().phase, game2d::kTacMoving);
}

// What a frame shows of the battle: phase, clock, walk and every unit.
std::string TacHostFrameTrace(const Game2DTacticsHost::Impl& s) {
  std::ostringstream out;
  out << s.phase << ' ' << s.battleTime << ' ' << s.moveProgress;
  for (const tac::BoardUnit& unit : s.board.Units()) out << ' ' << unit.x << ',' << unit.y << ',' << unit.hp;
  return out.str();
}

// The 2D host polls and draws between its fixed steps as often as the
// machine allows: those frames, with their real time, must not move the
// battle, or two plays of the same frames would draw different pictures.
TEST_F(TacticsHostTest, OnlyFramesWithStepsMoveTheBattleByTheirStepTime) {
  std::vector<std::string> traces[2];
  for (int play = 0; play < 2; ++play) {
    S().ResetTactics();
    rpg::RpgState::Instance().Clear();
    StartSampleBattle();
    S().autoFlags = game2d::kTacAutoPlayer;
    std::vector<std::string> events;
    for (int frame = 0; frame < 20000 && S().phase != game2d::kTacEnded; ++frame) {
      // The second play has up to three frames without a step before each
      // frame that steps, as a busy or an idle machine gives.
      for (int idle = 0; play == 1 && idle < frame % 4; ++idle) {
        EXPECT_EQ(m_set.tactics.StepBatch({}, {}, 0, 1.0f / 60, 0.004, &events), "");
      }
      m_set.tactics.StepBatch({}, {}, 1, 1.0f / 60, play == 0 ? 0.0166 : 0.001, &events);
      traces[play].push_back(TacHostFrameTrace(S()));
    }
    ASSERT_EQ(S().phase, game2d::kTacEnded);
  }
  ASSERT_EQ(traces[0].size(), traces[1].size());
  for (std::size_t i = 0; i < traces[0].size(); ++i) ASSERT_EQ(traces[0][i], traces[1][i]) << "frame " << i;
}

// A click that went down and up in frames without a step selects the unit
// under it in the next frame that steps.
TEST_F(TacticsHostTest, AClickBetweenStepsSelectsInTheNextFrameThatSteps) {
  StartSampleBattle();
  ASSERT_NE(S().screen, nullptr);
  std::vector<std::string> events;
  StepToSelectPhase(&events);
  ASSERT_EQ(S().phase, game2d::kTacSelect);
  m_set.tactics.StepBatch({}, {}, 1, 1.0f / 60, 0.016, &events);
  const std::int32_t hero = S().board.FindUnit("hero");
  const tac::BoardUnit& unit = S().board.Units()[static_cast<std::size_t>(hero)];
  const tac::TacticsBoardGeometry g = S().screen->ScreenGeometry();
  Game2DRawInput input;
  input.Clear();
  input.mouseInside = 1;
  input.mouseX = g.origin_x + (static_cast<float>(unit.x) + 0.5f) * g.cell_width;
  input.mouseY = g.origin_y + (static_cast<float>(unit.y) + 0.5f) * g.cell_height;
  input.keys[1] = 1;
  m_set.tactics.StepBatch({}, input, 0, 1.0f / 60, 0.001, &events);
  input.keys[1] = 0;
  const float hero_x = input.mouseX;
  input.mouseX = 4;  // the pointer has left the board again
  m_set.tactics.StepBatch({}, input, 0, 1.0f / 60, 0.001, &events);
  EXPECT_EQ(S().screen->select.selected_unit, -1) << "frames without a step change nothing";
  m_set.tactics.StepBatch({}, input, 1, 1.0f / 60, 0.001, &events);
  EXPECT_EQ(S().screen->select.selected_unit, hero) << "clicked at x " << hero_x;
}

// While the battle menu is open it alone reads the keys: walking its rows
// leaves the board cursor where it was, and a save chosen from it keeps
// that cell.
TEST_F(TacticsHostTest, BattleMenuKeysLeaveTheBoardCursorAndTheSaveKeepsIt) {
  StartSampleBattle();
  ASSERT_NE(S().screen, nullptr);
  std::vector<std::string> events;
  StepToSelectPhase(&events);
  ASSERT_EQ(S().phase, game2d::kTacSelect);
  constexpr std::uint32_t kUp = 1u << 0, kDown = 1u << 1, kConfirm = 1u << 12, kCancel = 1u << 13,
                          kPause = 1u << 14;
  std::string word;
  // One key pressed for a frame and held for the next, then let go; the
  // menu is given time to open after its key.
  const auto key = [&](std::uint32_t bit, int settle = 1) {
    for (int frame = 0; frame < 2 + settle; ++frame) {
      Game2DActionState state;
      state.held = frame < 2 ? bit : 0;
      state.pressed = frame == 0 ? bit : 0;
      if (frame < 2) state.moveY = bit == kUp ? -1.0f : bit == kDown ? 1.0f : 0.0f;
      const std::string answer = m_set.tactics.StepBatch(state, {}, 1, 1.0f / 60, 0.016, &events);
      if (!answer.empty()) word = answer;
    }
  };
  const std::int32_t hero = S().board.FindUnit("hero");
  const tac::BoardUnit& unit = S().board.Units()[static_cast<std::size_t>(hero)];
  for (const auto& [x, y] : std::vector<std::pair<std::int32_t, std::int32_t>>{{unit.x, unit.y}, {5, 5}}) {
    S().PlaceScreenCursor(x, y);
    key(kPause, 30);
    ASSERT_TRUE(S().screen->ui.menu.active);
    key(kUp);
    key(kUp);
    key(kDown);
    key(kCancel, 30);
    EXPECT_FALSE(S().screen->ui.menu.active);
    EXPECT_EQ(m_set.tactics.CursorX(), x);
    EXPECT_EQ(m_set.tactics.CursorY(), y) << "the menu's keys moved the board cursor";
  }
  key(kPause, 30);
  key(kDown);
  key(kDown);
  key(kConfirm);
  EXPECT_EQ(word, "menu:save");
  EXPECT_EQ(m_set.tactics.CursorX(), 5);
  EXPECT_EQ(m_set.tactics.CursorY(), 5);
  Game2DResumeState record;
  ASSERT_TRUE(m_set.tactics.CaptureResumeState("system/Tactics", &record));
  EXPECT_EQ(S().battleState.cursorX, 5);
  EXPECT_EQ(S().battleState.cursorY, 5) << "the save holds the cell the menu opened over";
}

// The battle screen's texts are the game's terms where its loaded tables
// have them: a renamed end-turn entry shows in the battle menu, the other
// entries keep their built-in texts.
TEST_F(TacticsHostTest, TheBattleMenuShowsTheTermsOfTheLoadedTables) {
  std::string terms;
  ASSERT_TRUE(testing::ReadSampleTableText("table/rpg_term", &terms));
  m_services.files["table/rpg_term"] = terms + "tac_menu_end_turn,ターンを渡す\n";
  StartSampleBattle();
  ASSERT_NE(S().screen, nullptr);
  tac::TacticsBattleMenu& menu = S().screen->ui.menu;
  menu.Open({}, 1, true);
  std::vector<std::string> labels;
  for (const UiMenuItem& item : menu.menu_list.Items()) labels.push_back(item.label);
  EXPECT_EQ(labels, (std::vector<std::string>{"ターンを渡す", "ユニット一覧", "セーブ"}));
}

// The player's battle speed reaches the log at the run's start (each line
// 0.9, 0.55 or 0.3 s; a value out of range is clamped, none keeps the last),
// and a decide press in a frame that steps ends the line on screen and
// shows the next one at once.
TEST_F(TacticsHostTest, TheBattleSpeedTimesTheLogLinesAndADecidePressSkipsALine) {
  StartSampleBattle();
  ASSERT_NE(S().screen, nullptr);
  tac::TacticsBattleLog& log = S().screen->ui.log;
  const struct {
    bool set;
    std::int32_t config;
    float seconds;
  } speeds[] = {{true, 0, 0.9f},  {true, 1, 0.55f}, {true, 2, 0.3f},
                {false, 0, 0.3f}, {true, 5, 0.3f},  {true, -1, 0.9f}};
  for (const auto& c : speeds) {
    m_services.config.erase("config.rpg.battleSpeed");
    if (c.set) m_services.config["config.rpg.battleSpeed"] = c.config;
    m_set.tactics.OnRunStart();
    EXPECT_FLOAT_EQ(log.LineSeconds(), c.seconds) << c.set << " " << c.config;
  }

  m_services.config["config.rpg.battleSpeed"] = 2;
  m_set.tactics.OnRunStart();
  std::vector<std::string> events;
  Game2DRawInput raw;
  raw.Clear();
  for (int i = 0; i < 600 && (S().phase != game2d::kTacSelect || S().ui->BannerBusy()); ++i) {
    m_set.tactics.StepBatch({}, raw, 1, 1.0f / 60, 0.016, &events);
  }
  ASSERT_EQ(S().phase, game2d::kTacSelect);
  ASSERT_TRUE(log.IsIdle());
  tac::TacticsCombatEvent damage;
  damage.kind = tac::kTacEventDamage;
  damage.actor = "slime1";
  damage.target = "hero";
  damage.value = 3;
  log.AddEvents({damage, damage, damage});
  const std::int32_t shown = log.shown_count;
  Game2DActionState decide;
  decide.pressed = decide.held = 1u << 12;
  m_set.tactics.StepBatch({}, raw, 1, 1.0f / 60, 0.016, &events);
  EXPECT_EQ(log.shown_count, shown + 1);
  m_set.tactics.StepBatch(decide, raw, 1, 1.0f / 60, 0.016, &events);
  EXPECT_EQ(log.shown_count, shown + 2) << "the press ends the first line and shows the second";
  // The second line runs its 0.3 s out by itself.
  for (int frame = 0; frame < 17; ++frame) m_set.tactics.StepBatch({}, raw, 1, 1.0f / 60, 0.016, &events);
  EXPECT_EQ(log.shown_count, shown + 2);
  for (int frame = 0; frame < 2; ++frame) m_set.tactics.StepBatch({}, raw, 1, 1.0f / 60, 0.016, &events);
  EXPECT_EQ(log.shown_count, shown + 3);
}

// The first enemy phase of a 40-unit battle on the test clock (20 slimes
// that charge three rows away from the hero and 19 soldiers, both sides
// fight by themselves), in seconds of the battle's clock: at the slow
// speed, at the fast one, and at the fast one with decide pressed every
// other frame. The fast speed must shorten the phase, and the presses
// more. The figures go to the test's record (--gtest_output=xml).
TEST_F(TacticsHostTest, AFortyUnitEnemyPhaseIsShorterAtTheFastSpeedAndShorterStillWithDecide) {
  std::string map = "tmap 1\nsize 16 12 tile 16 16\n[collision]\ndata chars\n";
  for (int row = 0; row < 12; ++row) map += std::string(16, '.') + "\n";
  map += "end\n[objects]\ndeploy \"\" 16 176 order=\"1\"\n";
  for (int i = 0; i < 20; ++i) {
    map += "unit slime" + std::to_string(i) + " " + std::to_string(16 * (3 + i % 10)) + " " +
           std::to_string(16 * (4 + i / 10)) + " unit=\"slime\"\n";
  }
  for (int i = 0; i < 19; ++i) {
    map += "unit soldier" + std::to_string(i) + " " + std::to_string(16 * (3 + i % 10)) + " " +
           std::to_string(16 * (7 + i / 10)) + " unit=\"soldier\"\n";
  }
  m_services.files["game2d/map/tac_b1"] = map + "end\n";
  const auto enemy_phase_seconds = [this](int speed, bool decide) {
    S().ResetTactics();
    rpg::RpgState::Instance().Clear();
    m_services.config["config.rpg.battleSpeed"] = speed;
    m_set.tactics.OnRunStart();
    StartSampleBattle();
    EXPECT_EQ(S().board.Units().size(), 40u);
    S().autoFlags = game2d::kTacAutoPlayer;
    Game2DRawInput raw;
    raw.Clear();
    std::vector<std::string> events;
    float seconds = 0;
    bool began = false;
    for (int frame = 0; frame < 60 * 600; ++frame) {
      Game2DActionState actions;
      if (decide && frame % 2 == 0) actions.pressed = 1u << 12;
      const bool enemy = S().board.Phase() == 1 && S().phase != game2d::kTacEnded;
      if (began && !enemy) break;
      began = began || enemy;
      m_set.tactics.StepBatch(actions, raw, 1, 1.0f / 60, 0.016, &events);
      if (enemy) seconds += 1.0f / 60;
    }
    EXPECT_TRUE(began);
    return seconds;
  };
  const float slow = enemy_phase_seconds(0, false);
  const float fast = enemy_phase_seconds(2, false);
  const float skipped = enemy_phase_seconds(2, true);
  RecordProperty("enemy_phase_seconds_speed0", std::to_string(slow));
  RecordProperty("enemy_phase_seconds_speed2", std::to_string(fast));
  RecordProperty("enemy_phase_seconds_speed2_decide", std::to_string(skipped));
  EXPECT_LT(fast, slow * 0.8f) << slow << " s at speed 0";
  EXPECT_LT(skipped, fast) << fast << " s at speed 2";
}

// The battle log's lines show the names the player knows, not the ids.
TEST_F(TacticsHostTest, TheBattleLogNamesUnitsAndActionsByTheirDisplayNames) {
  StartSampleBattle();
  ASSERT_NE(S().screen, nullptr);
  for (const auto& [target, name] : std::vector<std::pair<std::string, std::string>>{{"hero", "ユウ"},
                                                                                     {"slime1", "スライム"}}) {
    tac::TacticsCombatEvent hit;
    hit.kind = tac::kTacEventDamage;
    hit.target = target;
    hit.value = 16;
    EXPECT_EQ(S().screen->ui.log.LineText(hit), name + " に 16 のダメージ！");
  }
}

// The unit panel under the cursor lists the states the battle put on the
// unit, by the state records' names, and nothing for a unit without any.
TEST_F(TacticsHostTest, TheUnitPanelNamesTheStatesTheUnitIsIn) {
  StartSampleBattle();
  ASSERT_NE(S().screen, nullptr);
  std::vector<std::string> events;
  StepToSelectPhase(&events);
  m_set.tactics.StepBatch({}, {}, 1, 1.0f / 60, 0.016, &events);
  ASSERT_EQ(S().phase, game2d::kTacSelect);
  const std::int32_t snapshot = S().battleState.FindUnit("slime1");
  ASSERT_GE(snapshot, 0);
  S().battleState.units[static_cast<std::size_t>(snapshot)].states = {{"poison", 3}, {"sleep", -1}};
  S().screen->select.show_info = true;  // as the player's info toggle leaves it
  for (const auto& [unit, last] : std::vector<std::pair<std::string, std::string>>{{"slime1", "毒 眠り"},
                                                                                   {"hero", ""}}) {
    const tac::BoardUnit& u = S().board.Units()[static_cast<std::size_t>(S().board.FindUnit(unit))];
    S().screen->ui.cursor.SetCell(u.x, u.y);
    S().screen->select.UpdateHoverPanels();
    ASSERT_TRUE(S().screen->ui.unit_panel.shown) << unit;
    const std::vector<std::string> lines = S().screen->ui.unit_panel.Lines();
    if (last.empty()) {
      const std::string move = tac::TacticsUiText("tac_move", S().screen->ui.unit_panel.model);
      EXPECT_EQ(lines.back().rfind(move + " ", 0), 0u) << unit << ": " << lines.back();
    } else {
      EXPECT_EQ(lines.back(), last) << unit;
    }
  }
}

// A command menu the test answers: open for one frame, then the choice.
class AnsweringUi final : public game2d::ITacticsHostUi {
 public:
  explicit AnsweringUi(std::int32_t choice) : m_choice(choice) {}
  std::int32_t MenuInput() override { return m_frames++ == 0 ? -2 : m_choice; }

 private:
  std::int32_t m_choice;
  std::int32_t m_frames = 0;
};

TEST_F(TacticsHostTest, AMovedUnitCancelledFromTheMenuGoesBackToItsCell) {
  StartSampleBattle();
  S().ui = std::make_unique<AnsweringUi>(-1);
  std::vector<std::string> events;
  while (S().phase != game2d::kTacSelect) S().StepAndMark(1, 0.1f, false, &events);
  const std::int32_t hero = S().board.FindUnit("hero");
  const tac::BoardUnit start = S().board.Units()[static_cast<std::size_t>(hero)];
  const std::int32_t w = S().board.Width();
  S().originCol = start.x;
  S().originRow = start.y;
  S().StartMoveAnimation(hero, {start.y * w + start.x, (start.y - 1) * w + start.x}, false);
  events.clear();
  while (S().phase == game2d::kTacMoving) S().StepAndMark(1, 0.1f, false, &events);
  EXPECT_EQ(S().board.Units()[static_cast<std::size_t>(hero)].y, start.y - 1);
  EXPECT_EQ(events, std::vector<std::string>{"move:hero"});
  for (int i = 0; i < 3 && S().phase != game2d::kTacSelect; ++i) S().StepAndMark(1, 0.1f, false, &events);
  EXPECT_EQ(S().phase, game2d::kTacSelect);
  const tac::BoardUnit& back = S().board.Units()[static_cast<std::size_t>(hero)];
  EXPECT_EQ(back.x * 100 + back.y, start.x * 100 + start.y);
  EXPECT_EQ(S().selectedUnit, hero);
  EXPECT_EQ(S().actingUnit, -1);
}

TEST_F(TacticsHostTest, IdleAutomaticUnitsEndTheirTurnUnmovedAndAMoveWithoutTargetDoesNotAttack) {
  StartSampleBattle();
  S().autoFlags = game2d::kTacAutoIdle;
  const std::int32_t slime = S().board.FindUnit("slime1");
  ASSERT_GE(slime, 0);
  const tac::BoardUnit before = S().board.Units()[static_cast<std::size_t>(slime)];
  S().board.NextPhase();
  ASSERT_EQ(S().board.Phase(), 1);
  S().StartAi();
  S().actingUnit = S().board.FindUnit("hero");  // left from the player's turn
  std::vector<std::string> events;
  EXPECT_FALSE(S().AiStep(&events));
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(S().actingUnit, -1);
  EXPECT_EQ(S().board.Units()[static_cast<std::size_t>(slime)].done, 1);
  EXPECT_EQ(S().board.Units()[static_cast<std::size_t>(slime)].x, before.x);

  // A decision to stay without a target: the walk of its own cell, no attack.
  S().board.SetDone(slime, 0);
  S().aiUnit = slime;
  S().aiDecision = tac::TacAiDecision{};
  S().aiDecision.x = before.x;
  S().aiDecision.y = before.y;
  S().StartMoveAnimation(slime, {before.y * S().board.Width() + before.x}, true);
  events.clear();
  S().StepAndMark(1, 0.016f, false, &events);
  EXPECT_TRUE(std::none_of(events.begin(), events.end(), [](const std::string& e) { return e.rfind("attack:", 0) == 0; }));
  EXPECT_EQ(S().phase, game2d::kTacAfterAction);
  EXPECT_EQ(S().board.Units()[static_cast<std::size_t>(slime)].done, 1);
  EXPECT_TRUE(std::find(m_services.sounds.begin(), m_services.sounds.end(), "attack") == m_services.sounds.end());

  // With a target the blow is told and heard, whatever the rules make of it.
  S().board.SetDone(slime, 0);
  S().aiUnit = slime;
  S().aiDecision.target = S().board.FindUnit("hero");
  S().StartMoveAnimation(slime, {before.y * S().board.Width() + before.x}, true);
  events.clear();
  S().StepAndMark(1, 0.016f, false, &events);
  EXPECT_TRUE(std::find(events.begin(), events.end(), "attack:slime1:hero") != events.end());
  EXPECT_TRUE(std::find(m_services.sounds.begin(), m_services.sounds.end(), "attack") != m_services.sounds.end());
}

TEST_F(TacticsHostTest, ASkillDearerThanTheUnitsMpIsListedDisabled) {
  GiveTheHeroFireAndHeal();
  StartSampleBattle();
  const std::int32_t hero = S().board.FindUnit("hero");
  S().actingUnit = hero;
  S().board.Units()[static_cast<std::size_t>(hero)].mp = 3;
  const auto list = S().BuildActionList(0);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].id, "fire");
  EXPECT_FALSE(list[0].enabled);
  EXPECT_EQ(list[0].reason, "tac_pick_no_mp") << "fire costs 4";
  EXPECT_EQ(list[0].description, "炎で 敵 1 体を 焼く");
  EXPECT_EQ(list[1].id, "heal");
  EXPECT_TRUE(list[1].onAllies);
  EXPECT_FALSE(list[1].enabled);
  EXPECT_EQ(list[1].reason, "tac_pick_no_target") << "heal costs 3 but no friend stands next to the hero";
}

// The item list is the party's items with their counts, reaching the user
// and the friends next to it: a field-only item is greyed as not usable
// here, and one that only restores (no state added or removed) is greyed
// while nobody it reaches is hurt.
TEST_F(TacticsHostTest, TheItemListGreysAFieldOnlyItemAndARestorerNobodyItReachesNeeds) {
  StartSampleBattle();
  ASSERT_TRUE(rpg::RpgState::Instance().AddItem("tent", 1));
  const std::int32_t hero = S().board.FindUnit("hero");
  S().actingUnit = hero;
  std::string error;
  ASSERT_TRUE(m_set.tactics.Spawn("soldier", 3, 6, "ally", &error)) << error;
  const std::int32_t soldier = S().board.FindUnit("soldier_1");
  ASSERT_GE(soldier, 0);
  auto& units = S().board.Units();
  const auto unit = [&](std::int32_t i) -> tac::BoardUnit& { return units[static_cast<std::size_t>(i)]; };

  auto list = S().BuildActionList(1);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].id, "potion");
  EXPECT_EQ(list[0].name, "ポーション");
  EXPECT_EQ(list[0].description, "体力を 50 ほど 回復する");
  EXPECT_EQ(list[0].count, 3);
  EXPECT_EQ(list[0].cost, -1);
  EXPECT_EQ(list[0].rangeMin, 0);
  EXPECT_EQ(list[0].rangeMax, 1);
  EXPECT_TRUE(list[0].onAllies);
  EXPECT_TRUE(list[0].enabled) << "it cures poison, so it is of use at full hp";
  EXPECT_EQ(list[2].id, "tent");
  EXPECT_FALSE(list[2].enabled);
  EXPECT_EQ(list[2].reason, "tac_pick_not_here");

  struct Case {
    const char* what;
    std::int32_t soldier_x;
    bool soldier_hurt, hero_hurt, ether_usable;
  };
  const Case cases[] = {
      {"everyone at full hp", 3, false, false, false},
      {"a hurt friend two cells away", 3, true, false, false},
      {"a hurt friend next to the user", 2, true, false, true},
      {"the user hurt", 3, false, true, true},
  };
  for (const Case& c : cases) {
    if (unit(soldier).x != c.soldier_x) ASSERT_TRUE(S().board.MoveUnit(soldier, c.soldier_x, 6));
    unit(soldier).hp = unit(soldier).maxHp - (c.soldier_hurt ? 5 : 0);
    unit(hero).hp = unit(hero).maxHp - (c.hero_hurt ? 5 : 0);
    list = S().BuildActionList(1);
    ASSERT_EQ(list.size(), 3u) << c.what;
    EXPECT_EQ(list[1].id, "ether");
    EXPECT_EQ(list[1].enabled, c.ether_usable) << c.what;
    EXPECT_EQ(list[1].reason, c.ether_usable ? "" : "tac_pick_no_target") << c.what;
    EXPECT_EQ(list[2].reason, "tac_pick_not_here") << c.what;
  }
}

// An item aims at its user first, hurt or not; an action that reaches
// nobody buzzes and goes back to where it was chosen: the list, or the
// command menu.
TEST_F(TacticsHostTest, AnItemAimsAtItsUserAndAnActionWithoutTargetsGoesBackToItsList) {
  StartSampleBattle();
  ASSERT_NE(S().screen, nullptr);
  const std::int32_t hero = HeroActsInTheSelectPhase();
  S().BeginTargeting("potion", true, true, true);
  EXPECT_EQ(S().targets, (std::vector<std::int32_t>{hero}));
  EXPECT_EQ(S().phase, game2d::kTacTarget);
  EXPECT_FALSE(S().screen->ui.overlay.support_cells.empty()) << "the cells at distance 0 to 1";

  S().OpenActionList(0);
  S().screen->ui.pick_window.Close();
  S().BeginTargeting("fire", false, false, true);
  EXPECT_TRUE(S().targets.empty()) << "the slime is far away";
  EXPECT_EQ(S().phase, game2d::kTacActionList);
  EXPECT_TRUE(S().screen->ui.pick_window.active) << "the skill list again";
  S().BeginTargeting("", false, false, false);
  EXPECT_EQ(S().phase, game2d::kTacMenu);
}

// The press that confirms a target is heard once, as the action carried out
// sounds: "decide" for an item or a support skill, "attack" for a blow.
TEST_F(TacticsHostTest, TheConfirmingPressPlaysTheActionsOneSound) {
  GiveTheHeroFireAndHeal();
  StartSampleBattle();
  ASSERT_NE(S().screen, nullptr);
  const std::int32_t hero = HeroActsInTheSelectPhase();
  ASSERT_GE(hero, 0);
  // The cell is copied: a spawn may move the board's units elsewhere.
  const tac::BoardUnit self = S().board.Units()[static_cast<std::size_t>(hero)];
  std::string error;
  ASSERT_TRUE(m_set.tactics.Spawn("slime", self.x + 1, self.y, "enemy", &error)) << error;
  ASSERT_TRUE(m_set.tactics.Spawn("soldier", self.x, self.y - 1, "ally", &error)) << error;
  const std::int32_t soldier = S().board.FindUnit("soldier_1");
  ASSERT_GE(soldier, 0);
  S().board.Units()[static_cast<std::size_t>(soldier)].hp = 1;  // hurt, so the heal reaches him
  struct Case {
    const char* what;
    const char* action;
    bool on_allies, is_item;
    const char* sound;
  };
  const Case cases[] = {
      {"an item on the user", "potion", true, true, "decide"},
      {"a support skill on the friend next to the user", "heal", true, false, "decide"},
      {"a blow at the slime next to the user", "", false, false, "attack"},
  };
  for (const Case& c : cases) {
    S().actingUnit = hero;
    S().board.Units()[static_cast<std::size_t>(hero)].hp = 1;
    S().BeginTargeting(c.action, c.on_allies, c.is_item, false);
    ASSERT_EQ(S().phase, game2d::kTacTarget) << c.what;
    ASSERT_FALSE(S().targets.empty()) << c.what;
    m_services.draw.sounds.clear();
    S().screen->nav = UiInputState{};
    S().screen->nav.triggers = kUiNavConfirm;
    std::vector<std::string> events;
    S().TargetStep(&events);
    EXPECT_EQ(S().phase, game2d::kTacAfterAction) << c.what;
    EXPECT_EQ(m_services.draw.sounds, (std::vector<std::string>{c.sound})) << c.what;
  }
}

// The skill list shows on the board the cells the highlighted skill reaches
// (a skill on friends in the friends' colour) and opens again on the skill
// it was left on.
TEST_F(TacticsHostTest, TheSkillListShowsTheHighlightedSkillsRangeAndOpensOnTheLastSkill) {
  GiveTheHeroFireAndHeal();
  StartSampleBattle();
  ASSERT_NE(S().screen, nullptr);
  const std::int32_t hero = HeroActsInTheSelectPhase();
  S().OpenActionList(0);
  tac::TacticsPickWindow& list = S().screen->ui.pick_window;
  ASSERT_TRUE(list.active);
  ASSERT_EQ(list.entries.size(), 2u);
  const tac::TacticsBoardOverlay& overlay = S().screen->ui.overlay;
  const auto step = [&](std::uint32_t triggers) {
    S().screen->nav = UiInputState{};
    S().screen->nav.triggers = triggers;
    S().screen->frame_dt = 1.0f;  // the window is fully open
    S().ActionListStep();
  };
  const auto reach = [&](const tac::TacticsPickEntry& entry) {
    return tac::TacticsCellsInRange(S().ActionSources(), hero, entry.range_min, entry.range_max);
  };
  step(0);
  ASSERT_FALSE(reach(list.entries[0]).empty());
  EXPECT_EQ(overlay.attack_cells, reach(list.entries[0])) << "fire";
  EXPECT_TRUE(overlay.support_cells.empty());
  step(kUiNavDown);
  EXPECT_TRUE(overlay.attack_cells.empty());
  EXPECT_EQ(overlay.support_cells, reach(list.entries[1])) << "heal, on friends";
  step(kUiNavCancel);
  EXPECT_FALSE(list.active);
  EXPECT_TRUE(overlay.support_cells.empty()) << "the preview ends with the list";
  S().OpenActionList(0);
  EXPECT_EQ(list.list.Cursor(), 1);
}

// A load of a save of the battle on the board while the hero's command
// window, its item list and the battle menu are open (as a quick load finds
// them): every window is off the board at once, with no closing left for
// frames that the story's line over the rebuilt board does not step, and
// the board takes the player's input again.
TEST_F(TacticsHostTest, AResumeRecordTakesEveryWindowOffTheBoardAtOnce) {
  StartSampleBattle();
  ASSERT_NE(S().screen, nullptr);
  ASSERT_GE(HeroActsInTheSelectPhase(), 0);
  Game2DResumeState record;
  ASSERT_TRUE(m_set.tactics.CaptureResumeState("system/Tactics", &record));
  tac::TacticsUi& ui = S().screen->ui;
  S().OpenCommandMenu();
  S().OpenActionList(1);
  ui.menu.Open({}, 1, true);
  ui.log.ShowPhase(2, 0, 1.2f);
  UiWindow* const windows[] = {&ui.command_window.window, &ui.pick_window.window, &ui.menu.menu_window};
  for (UiWindow* window : windows) window->Animate(1.0f);
  ASSERT_TRUE(ui.command_window.active && ui.pick_window.active && ui.menu.active);
  std::string error;
  ASSERT_TRUE(m_set.tactics.RestoreResumeState(record, &error)) << error;
  EXPECT_EQ(S().phase, game2d::kTacSelect);
  EXPECT_FALSE(ui.command_window.active);
  EXPECT_FALSE(ui.pick_window.active);
  EXPECT_FALSE(ui.menu.active);
  for (UiWindow* window : windows) EXPECT_EQ(window->Openness(), 0.0f) << "drawn over the rebuilt board";
  EXPECT_TRUE(ui.log.IsIdle()) << "the banner of the play before the load";
  // The board reads the player's keys again: decide on the hero selects it.
  const std::int32_t hero = S().board.FindUnit("hero");
  const tac::BoardUnit& unit = S().board.Units()[static_cast<std::size_t>(hero)];
  S().PlaceScreenCursor(unit.x, unit.y);
  Game2DRawInput raw;
  raw.Clear();
  Game2DActionState decide;
  decide.pressed = decide.held = 1u << 12;
  std::vector<std::string> events;
  m_set.tactics.StepBatch(decide, raw, 1, 1.0f / 60, 0.016, &events);
  EXPECT_EQ(S().screen->select.selected_unit, hero);
}

// The B key opens the list only while the 2D host's key configuration
// leaves it unbound; bound to an action, the key is that action's.
TEST_F(TacticsHostTest, TheBKeyFollowsTheHostsKeyConfiguration) {
  StartSampleBattle();
  ASSERT_NE(S().screen, nullptr);
  Game2DKeyConfig& config = Game2DHost::Instance().KeyConfig();
  const Game2DKeyConfig saved = config;
  Game2DRawInput raw;
  raw.Clear();
  const auto press_b = [&] {
    raw.keys[66] = 0;
    S().screen->ReadInput(Game2DActionState{}, raw, 1.0f / 60, false);
    raw.keys[66] = 1;
    S().screen->ReadInput(Game2DActionState{}, raw, 1.0f / 60, false);
    return (S().screen->actions.pressed & (1u << (8 - 4))) != 0;
  };
  EXPECT_TRUE(press_b()) << "an unbound B opens the list";
  SetBinding(config, 9, kGame2DSlotKey2, 66);
  EXPECT_FALSE(press_b()) << "B bound to an action is left to it";
  config = saved;
}

// A load puts the camera on the restored cursor, as a battle just loaded
// does, wherever the play before it had scrolled the board.
TEST_F(TacticsHostTest, AResumeRecordPutsTheCameraOnTheRestoredCursor) {
  StartSampleBattle();
  ASSERT_NE(S().screen, nullptr);
  S().viewWidth = S().viewHeight = 48;  // smaller than the board, so the camera's place shows
  Game2DResumeState record;
  ASSERT_TRUE(m_set.tactics.CaptureResumeState("system/Tactics", &record));
  // Without an edge margin a camera that follows the cursor only keeps it in
  // view, so one left where it was shows.
  S().screen->ui.cursor.edgeMargin = 0;
  tac::TacticsBoardCamera& camera = S().screen->camera;
  camera.view_width = camera.view_height = 48;
  camera.placed = true;
  camera.camera_x = camera.camera_y = 1e6f;  // scrolled to the far corner
  camera.Clamp();
  std::string error;
  ASSERT_TRUE(m_set.tactics.RestoreResumeState(record, &error)) << error;
  float x = 0, y = 0;
  ASSERT_TRUE(m_set.tactics.ViewScroll(1.0f, 0, &x, &y));
  // Where a camera that has not been placed yet puts the restored cursor.
  tac::TacticsBoardCamera fresh;
  fresh.view_width = fresh.view_height = 48;
  fresh.SetMap(S().board.Width(), S().board.Height(), S().map.tileWidth, S().map.tileHeight);
  const tac::TacticsCursor& cursor = S().screen->ui.cursor;
  const vk2d::SpriteView2D view = fresh.Frame(1, 1.0f, 0, 0, cursor.X(), cursor.Y(), cursor.edgeMargin);
  EXPECT_FLOAT_EQ(x, view.scrollX);
  EXPECT_FLOAT_EQ(y, view.scrollY);
}

TEST_F(TacticsHostTest, AResumeRecordOfTheLoadedBattleOnlyResetsTheFlowAndAHostMidBattleGoesAway) {
  StartSampleBattle();
  Game2DResumeState record;
  EXPECT_FALSE(m_set.tactics.CaptureResumeState("", &record)) << "a save needs its label";
  ASSERT_TRUE(m_set.tactics.CaptureResumeState("system/Tactics", &record));
  EXPECT_EQ(record.mode, 3);
  EXPECT_EQ(record.mapName, "tac_b1");
  EXPECT_EQ(record.place, "b1");
  EXPECT_EQ(record.randomState, S().rules.random.state);

  S().pendingEvents.push_back({"late", 0, "", {}});
  S().actingUnit = 0;
  record.elapsedSeconds = 12.5;
  const std::size_t loads = CountLines("戦い b1（");
  std::string error;
  ASSERT_TRUE(m_set.tactics.RestoreResumeState(record, &error)) << error;
  EXPECT_EQ(CountLines("戦い b1（"), loads) << "the loaded battle is not loaded again";
  EXPECT_TRUE(S().pendingEvents.empty());
  EXPECT_EQ(S().actingUnit, -1);
  EXPECT_EQ(S().phase, game2d::kTacSelect);
  EXPECT_FLOAT_EQ(S().battleTime, 12.5f);

  record.mode = 2;
  EXPECT_FALSE(m_set.tactics.RestoreResumeState(record, &error));
  EXPECT_EQ(error, "戦略のブロックではありません");
  record.mode = 3;
  S().battleState.Reset();
  S().battleId.clear();
  EXPECT_FALSE(m_set.tactics.RestoreResumeState(record, &error));
  EXPECT_EQ(error, "ブロック TAC1 がありません（戦いの中の様子が無い）");

  // A host let go of mid-battle frees its combat, judge and screen once
  // (the sanitizer builds check it).
  {
    GenreHostSet other;
    other.rpg.SetServices(&m_services);
    other.tactics.SetServices(&m_services);
    ASSERT_EQ(other.tactics.LoadDatabase("tac"), 0);
    ASSERT_TRUE(other.tactics.State().LoadBattle("b1", false, &error)) << error;
    std::vector<std::string> events;
    other.tactics.State().StepAndMark(1, 0.1f, false, &events);
    EXPECT_NE(other.tactics.State().judge, nullptr);
  }
}

TEST_F(TacticsHostTest, UnreadableConditionsAreFalseAndLoggedOnceUpToTwoHundredFiftySix) {
  std::set<std::string> reported;
  EXPECT_TRUE(game2d::EvaluateStrategyCondition("  ", &reported));
  GameState::Instance().SetInteger("flag", 2);
  EXPECT_TRUE(game2d::EvaluateStrategyCondition("flag == 2", &reported));
  EXPECT_FALSE(game2d::EvaluateStrategyCondition("flag ==", &reported));
  EXPECT_FALSE(game2d::EvaluateStrategyCondition("flag ==", &reported));
  EXPECT_EQ(CountLines("戦略の式を読めません（偽として扱います）: flag =="), 1u);
  for (int i = 1; i < 256; ++i) game2d::EvaluateStrategyCondition("x" + std::to_string(i) + " +", &reported);
  EXPECT_EQ(CountLines("戦略の式を読めません"), 256u);
  EXPECT_FALSE(game2d::EvaluateStrategyCondition("one more +", &reported));
  EXPECT_EQ(CountLines("戦略の式を読めません"), 256u) << "the 257th is silent";

  std::string error;
  EXPECT_EQ(m_set.tactics.EvalExpression(" flag ", &error), 2.0);
  EXPECT_EQ(m_set.tactics.EvalExpression("nobody.here", &error), 0.0);
  EXPECT_TRUE(error.empty());
  EXPECT_EQ(m_set.tactics.EvalExpression("-flag <", &error), 0.0);
  EXPECT_FALSE(error.empty()) << "a leading minus goes to the evaluator";
}

}  // namespace
}  // namespace torvex
