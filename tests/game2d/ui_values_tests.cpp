// The values gauges read by name: "g2d:" keys by mode, game variables.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "runtime/game2d/host/game2d_host.h"
#include "runtime/game2d/state/game_state.h"
#include "runtime/game2d/ui/ui_values.h"

namespace torvex {
namespace {

// One key to read and what must come back. Each row with found false expects 0 as its value, so a
// miss has to write the output too.
struct UiValueCase {
  const char* key;
  bool found;
  float value;
};

// Reads each key against the same variables and facts. The label and the key go into the failure
// text, because one test calls this for several modes.
void ExpectUiValues(const GameState& variables, const Game2DUiFacts& facts, std::initializer_list<UiValueCase> cases,
                    const char* what) {
  for (const UiValueCase& c : cases) {
    // Neither 0 nor a value in the tables, so a reader that leaves the output alone on a miss
    // fails the comparison with 0.
    float value = -99;
    EXPECT_EQ(ReadGame2DUiValue(c.key, variables, facts, &value), c.found) << what << " " << c.key;
    EXPECT_FLOAT_EQ(value, c.value) << what << " " << c.key;
  }
}

TEST(Game2DUiValues, HostKeysFollowTheModeOfTheBegunGame) {
  GameState variables;
  variables.SetInteger("coins", 7);
  Game2DUiFacts facts;
  facts.shmupScore = 100, facts.shmupLives = 3, facts.shmupBombs = 2, facts.shmupGraze = 40, facts.shmupElapsed = 9;
  facts.platformScore = 200, facts.platformLives = 4, facts.platformHp = 5, facts.platformMaxHp = 6;
  facts.platformElapsed = 12, facts.freeScore = 300, facts.freeElapsed = 1.5;
  facts.timeScale = 0.5, facts.bgmPosition = -1;

  // The facts already hold scores and lives, but with begun still false score, lives and elapsed
  // are found as 0. The time scale and music position come through even now.
  ExpectUiValues(variables, facts,
                 {{"g2d:score", true, 0}, {"g2d:lives", true, 0}, {"g2d:elapsed", true, 0}, {"g2d:bombs", false, 0},
                  {"g2d:hp", false, 0}, {"g2d:coins", false, 0}, {"g2d:timescale", true, 0.5f},
                  {"g2d:bgmpos", true, -1}, {"g2d:nothing", false, 0}, {"", false, 0}},
                 "before begin");
  facts.begun = true;
  // From here on the mode picks which group of facts answers. "Score" and "LIVES" show that the
  // part after the prefix ignores case.
  facts.mode = 0;
  ExpectUiValues(variables, facts,
                 {{"g2d:Score", true, 100}, {"g2d:LIVES", true, 3}, {"g2d:bombs", true, 2}, {"g2d:graze", true, 40},
                  {"g2d:elapsed", true, 9}, {"g2d:hp", false, 0}},
                 "shmup");
  // The coins have no field in the facts: the 7 is the game variable "coins" set at the top.
  facts.mode = 1;
  ExpectUiValues(variables, facts,
                 {{"g2d:score", true, 200}, {"g2d:lives", true, 4}, {"g2d:hp", true, 5}, {"g2d:maxhp", true, 6},
                  {"g2d:coins", true, 7}, {"g2d:elapsed", true, 12}, {"g2d:bombs", false, 0}},
                 "platform");
  // The common keys stay known in this mode but read 0; none of the other modes' scores leaks in.
  facts.mode = 2;
  ExpectUiValues(variables, facts, {{"g2d:score", true, 0}, {"g2d:elapsed", true, 0}, {"g2d:lives", true, 0}}, "rpg");
  facts.mode = 4;
  ExpectUiValues(variables, facts, {{"g2d:score", true, 300}, {"g2d:elapsed", true, 1.5f}, {"g2d:lives", true, 0}},
                 "free");
}

TEST(Game2DUiValues, OtherNamesAreGameVariablesReadAsNumbers) {
  GameState variables;
  variables.SetString("ratio", "12.5");
  variables.SetString("word", "abc");
  variables.SetInteger("q1", 3);
  // A value that is not finite counts as missing, unlike "word", whose text is no number but which
  // is found as 0.
  variables.SetNumber("huge", std::numeric_limits<double>::infinity());
  variables.SetInteger("G2D:score", 8);
  ExpectUiValues(variables, Game2DUiFacts{},
                 {{"ratio", true, 12.5f}, {"word", true, 0}, {"q1", true, 3}, {"absent", false, 0},
                  {"huge", false, 0},
                  // The prefix itself is exact: in capitals the whole key is a variable name.
                  {"G2D:score", true, 8}, {"G2D:lives", false, 0}},
                 "variables");
}

TEST(Game2DUiValues, HostAnswersThroughItsValueInterface) {
  Game2DHost& host = Game2DHost::Instance();
  // The host is one shared instance. The expected 0 for the score and the miss for "g2d:hp" hold
  // only while no game is running, so stop here otherwise.
  ASSERT_FALSE(host.IsActive());
  host.GameVariables().SetString("ui_values_probe", "12.5");
  float value = -1;
  EXPECT_TRUE(host.UiValues().Value("ui_values_probe", &value));
  EXPECT_FLOAT_EQ(value, 12.5f);
  EXPECT_TRUE(host.UiValues().Value("g2d:score", &value));
  EXPECT_FLOAT_EQ(value, 0);
  EXPECT_FALSE(host.UiValues().Value("g2d:hp", &value));
  EXPECT_TRUE(host.UiValues().Value("g2d:timescale", &value));
  EXPECT_FLOAT_EQ(value, 1);
  // The variables outlive this test with the shared host, so the probe must not stay for later
  // ones.
  host.GameVariables().Remove("ui_values_probe");
}

}  // namespace
}  // namespace torvex
