// The Tactics script object called through the 2D function registry over a
// tactics host with services in memory (the sample's tables and battle):
// the mode guard of loadBattle and the once-only reports, argument texts,
// the Game2D map answers in the tactics mode, and failures logged with the
// full method name.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/game2d/game2d_log.h"
#include "runtime/game2d/host/game2d_host.h"
#include "runtime/game2d/save_policy.h"
#include "runtime/game2d/state/game_state.h"
#include "runtime/genres/genre_host_set.h"
#include "runtime/genres/rpg/rpg_script_handlers.h"
#include "runtime/genres/rpg/rpg_state.h"
#include "runtime/genres/tactics/game2d_tactics_host_impl.h"
#include "runtime/genres/tactics/tactics_script_methods.h"
#include "tests/game2d/call_by_full_name.h"
#include "tests/genres/rpg_host_test_services.h"
#include "tests/genres/tactics_sample_battle.h"

namespace torvex {
namespace {

using Value = Game2DScriptBinding::Value;

// Runs the script functions by their full names against real hosts with in-memory services. The
// log, the game state, the installed hooks and the attached hosts are shared by the whole process,
// so SetUp starts them clean and TearDown puts them back.
class TacticsScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rpg::RpgState::Instance().Clear();
    GameState::Instance().Clear();
    ResetGame2DLogForTest();
    testing::CaptureTacticsLog();
    // The previous hooks must be fetched before the new ones are installed, since TearDown gives
    // them back to later tests.
    m_before = Game2DScriptBinding::InstalledFamilyHooks();
    Game2DScriptBinding::FamilyHooks hooks;
    hooks.rpgRows = &game2d::RegisterRpgScriptFunctions;
    hooks.rpgBegin = &game2d::StartRpgMode;
    hooks.rpgForward = &game2d::DispatchRpgSharedFunction;
    hooks.tacticsRows = &tac::RegisterTacticsMethods;
    hooks.tacticsBegin = &tac::StartTacticsMode;
    hooks.tacticsForward = &tac::TacticsMapAnswer;
    Game2DScriptBinding::InstallFamilyHooks(hooks);
    m_services.files["game2d/map/tac_b1"] = testing::SampleTacticsBattleMap();
    Game2DHost::Instance().AttachGenreHosts(&m_set.rpg, &m_set.tactics);
    m_set.rpg.SetServices(&m_services);
    m_set.tactics.SetServices(&m_services);
    // Lets expressions look up battle values such as tac.turn; without it the eval checks would
    // have no source for that name.
    m_set.tactics.InstallResolvers(&GameState::Instance());
  }
  void TearDown() override {
    // The resolver and the attached hosts come from members of this fixture, so both are removed
    // before the members are destroyed. End runs while the hosts are still attached.
    GameState::Instance().SetResolver({});
    Game2DHost::Instance().End();
    Game2DHost::Instance().AttachGenreHosts(nullptr, nullptr);
    Game2DScriptBinding::InstallFamilyHooks(m_before);
    SetGame2DLogSink(nullptr);
    ResetGame2DLogForTest();
    rpg::RpgState::Instance().Clear();
    GameState::Instance().Clear();
  }
  // The called flag separates a function that answered 0 or an empty text from a name that was not
  // found, so a misspelt name fails the test.
  Value Call(const std::string& fullName, const std::vector<Game2DTestArg>& args = {}) {
    bool called = false;
    Value out = CallWithScriptArgs(fullName, args, &called);
    EXPECT_TRUE(called) << fullName;
    return out;
  }
  // Copies the lines and empties the log, so that each check sees just what was logged since the
  // previous one.
  std::vector<std::string> TakeLines() {
    std::vector<std::string> lines = testing::TacticsLogLines();
    testing::TacticsLogLines().clear();
    return lines;
  }
  // The tactics mode with the sample battle b1 loaded by script.
  void BeginBattle() {
    // The order matters: the mode has to be begun before loadBattle, which is refused outside it.
    // Success is 0 for loadDatabase but 1 for loadBattle. The log is emptied at the end, so later
    // checks see the test's own lines. A fatal check here leaves the helper, not the calling test.
    std::string error;
    ASSERT_TRUE(m_set.rpg.NewGame(&error)) << error;
    ASSERT_EQ(Call("Game2D.begin", {640, 360, 60, "tactics"}).number, 1);
    ASSERT_EQ(Call("Tactics.loadDatabase", {" "}).number, 0);
    ASSERT_EQ(Call("Tactics.loadBattle", {"b1"}).number, 1) << ::testing::PrintToString(testing::TacticsLogLines());
    testing::TacticsLogLines().clear();
  }

  // Declared before the hosts, so it is destroyed after them; they are given a pointer to it.
  game2d::rpghost_test::FakeRpgServices m_services;
  GenreHostSet m_set;
  Game2DScriptBinding::FamilyHooks m_before;
};

TEST_F(TacticsScriptTest, LoadBattleOutsideTheModeIsRefusedAndToldOnce) {
  ASSERT_EQ(Call("Tactics.loadDatabase").number, 0);
  // The threadsafe style runs this test again from its start in the child process. Lines from
  // loading the tables must be dropped there as well, or the count of one line below would be
  // wrong.
  TakeLines();
  // Told once a process: the calls run in a process of their own, where
  // nothing was told yet.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child ends with code 0 when all three calls were refused and one line was logged. It
  // prints the lines to stderr, where gtest matches the expected text, and _Exit leaves without
  // running TearDown.
  EXPECT_EXIT(
      {
        int refused = 0;
        for (int i = 0; i < 3; ++i) refused += Call("Tactics.loadBattle", {"b1"}).number == 0 ? 1 : 0;
        const std::vector<std::string> lines = TakeLines();
        for (const std::string& line : lines) std::fprintf(stderr, "line: %s\n", line.c_str());
        std::_Exit(refused == 3 && lines.size() == 1 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "line: Tactics.loadBattle: 戦略のモード（Game2D.begin の 4 つ目に \"tactics\"）の中で使います");
  // Nothing else looks at the mode: an empty board answers 0 and empty texts.
  EXPECT_EQ(Call("Tactics.turn").number, 0);
  EXPECT_EQ(Call("Tactics.unitCount").number, 0);
  EXPECT_EQ(Call("Tactics.unitAt", {0, 0}).text, "");
  EXPECT_EQ(Call("Tactics.problem").text, "");
  EXPECT_EQ(Call("Tactics.problemCount").number, 0);
}

TEST_F(TacticsScriptTest, TheBattleThroughTheObject) {
  // The answer is the text stored under tac_next, and it is available before any mode is begun.
  GameState::Instance().SetString("tac_next", "b1");
  EXPECT_EQ(Call("Tactics.nextBattle").text, "b1");
  BeginBattle();
  EXPECT_EQ(Call("Tactics.turn").number, 1);
  EXPECT_EQ(Call("Tactics.eval", {"tac.turn"}).number, 1);
  EXPECT_EQ(Call("Tactics.phase").number, 0);
  EXPECT_EQ(Call("Tactics.unitAt", {8, 2}).text, "slime1");
  EXPECT_EQ(Call("Tactics.unitInfo", {"slime1", "HP"}).text, Call("Tactics.unitInfo", {"slime1", "hp"}).text);
  // Two empty answers would also be equal, so the comparison of "HP" with "hp" proves something
  // only together with this check.
  EXPECT_NE(Call("Tactics.unitInfo", {"slime1", "hp"}).text, "");

  // No name is given, so the unit is named after its type with a number: slime_1.
  EXPECT_EQ(Call("Tactics.spawn", {"slime", 4, 4, "enemy"}).number, 1);
  EXPECT_EQ(Call("Tactics.unitCount").number, 3);
  // Moves the unit from (4, 4) to (5, 4), the start of the path asked for next. The path text
  // includes both the start and the goal.
  EXPECT_EQ(Call("Tactics.setUnit", {"slime_1", "x", 5}).number, 1);
  EXPECT_EQ(Call("Tactics.path", {5, 4, 5, 2, "fly"}).text, "5,4 5,3 5,2");
  EXPECT_EQ(Call("Tactics.removeUnit", {"slime_1"}).number, 1);
  EXPECT_EQ(Call("Tactics.removeUnit", {"slime_1"}).number, 1) << "a removed unit stays on the list";
  EXPECT_EQ(Call("Tactics.removeUnit", {"nobody"}).number, 0);
  EXPECT_TRUE(TakeLines().empty());

  EXPECT_EQ(Call("Tactics.spawn", {"dragon", 1, 1}).number, 0);
  // A number has to be readable to its end; "12abc" is refused as a whole and not taken as 12.
  EXPECT_EQ(Call("Tactics.setUnit", {"slime1", "hp", "12abc"}).number, 0);
  EXPECT_EQ(TakeLines(), (std::vector<std::string>{"Tactics.spawn: ユニットの型が表にありません: dragon",
                                                   "Tactics.setUnit: 知らない key か値です: hp=12abc"}));

  // The cursor is clamped to the map and the call still answers 1: row 99 becomes 7, the last of 8
  // rows.
  EXPECT_EQ(Call("Tactics.setCursor", {3, 99}).number, 1);
  EXPECT_EQ(Call("Tactics.cursorX").number, 3);
  EXPECT_EQ(Call("Tactics.cursorY").number, 7);

  // The Game2D map questions answer from the tactics map.
  EXPECT_EQ(Call("Game2D.mapWidth").number, 10);
  EXPECT_EQ(Call("Game2D.mapHeight").number, 8);
  EXPECT_EQ(Call("Game2D.tileWidth").number, 16);
  EXPECT_EQ(Call("Game2D.mapName").text, m_set.tactics.MapName());
  SavePolicy checkpoint = 0;
  ASSERT_TRUE(ParseSavePolicy("checkpoint", &checkpoint));
  // Makes sure the policy is not "checkpoint" already, otherwise the call below could do nothing
  // and still pass.
  ASSERT_NE(checkpoint, m_set.tactics.SavePolicy());
  EXPECT_EQ(Call("Game2D.setSavePolicy", {"checkpoint"}).number, 1);
  EXPECT_EQ(m_set.tactics.SavePolicy(), checkpoint);
}

TEST_F(TacticsScriptTest, ArgumentTextsOfTheScreenMethods) {
  BeginBattle();
  // Items are split at semicolons, trimmed of blanks and tabs, and dropped when empty. Several
  // arguments add to one list, with a number taken as its text. If nothing is left, the default
  // items return.
  EXPECT_EQ(Call("Tactics.setMenuItems", {" attack; item; ;wait "}).number, 1);
  EXPECT_EQ(m_set.tactics.State().menuItems, (std::vector<std::string>{"attack", "item", "wait"}));
  EXPECT_EQ(Call("Tactics.setMenuItems", {"a", "\tb ;", 7}).number, 1);
  EXPECT_EQ(m_set.tactics.State().menuItems, (std::vector<std::string>{"a", "b", "7"}));
  Call("Tactics.setMenuItems", {" ; "});
  EXPECT_EQ(m_set.tactics.State().menuItems, tac::TacticsDefaultMenuItems());

  // The 5 is stored as 1, not as given, and a call without an argument turns the flag off.
  EXPECT_EQ(Call("Tactics.setAutoBattle", {5}).number, 1);
  EXPECT_EQ(m_set.tactics.State().autoFlags, 1u);
  Call("Tactics.setAutoBattle");
  EXPECT_EQ(m_set.tactics.State().autoFlags, 0u);

  TakeLines();
  EXPECT_EQ(Call("Tactics.eval", {"(1"}).number, 0);
  const std::vector<std::string> lines = TakeLines();
  ASSERT_EQ(lines.size(), 1u);
  // Checks just the beginning of the line, since the reason that follows the expression is left
  // open.
  EXPECT_EQ(lines[0].rfind("Tactics.eval: 式を読めません: (1 ", 0), 0u) << lines[0];
  EXPECT_EQ(Call("Tactics.eval", {" tac.turn == 1 "}).number, 1);
  EXPECT_EQ(Call("Tactics.eval", {"1+2"}).number, 3) << "the value, not only whether it holds";
  EXPECT_EQ(Call("Tactics.eval", {"7/2"}).number, 3);
  // The result is -3; rounding -3.5 down would give -4.
  EXPECT_EQ(Call("Tactics.eval", {"0-7/2"}).number, -3);
  // An unknown name counts as 0 and is not logged, unlike an expression that cannot be read.
  EXPECT_EQ(Call("Tactics.eval", {"no_such_name"}).number, 0);
  EXPECT_TRUE(TakeLines().empty());

  // An unknown name is told once a process: each run gives one of its own.
  static int runs = 0;
  // The counter is static, so repeating the tests in one process gives nosuch1, then nosuch2. A
  // fixed name would be logged in the first run alone, and the check for one line would fail
  // afterwards.
  const std::string unknown = "nosuch" + std::to_string(++runs);
  EXPECT_EQ(Call("Tactics.setUiParam", {unknown.c_str(), " 1"}).number, 0);
  EXPECT_EQ(Call("Tactics.setUiParam", {unknown.c_str(), " 1"}).number, 0);
  EXPECT_EQ(TakeLines(), std::vector<std::string>{"Tactics.setUiParam: 知らない名前か読めない値です（enemy_speed "
                                                  "move_speed show_grid font_size）: " + unknown + "= 1"});
  EXPECT_EQ(Call("Tactics.setUiParam", {"font_size", "32"}).number, 1);
  EXPECT_EQ(Call("Tactics.setWindowSkin", {" skin.png "}).number, 1);
  // The file name is stored without the blanks around it.
  EXPECT_EQ(m_set.tactics.State().screen->ui.window_skin, "skin.png");
}

}  // namespace
}  // namespace torvex
