// The AutoSkip object and the auto/skip state: answer texts, the turbo
// delay, the auto button's cycle and scene skip.
#include <gtest/gtest.h>

#include "api/api_test_util.h"
#include "runtime/api/host/auto_skip.h"
#include "runtime/api/scenario_host_services.h"
#include "runtime/text/message_window_services.h"

namespace torvex::testing {
namespace {

// The auto/skip state is shared by the whole process, so it is reset before each test and again
// afterwards, leaving nothing for the next one.
class AutoSkipTest : public ApiTest {
 protected:
  void SetUp() override {
    ApiTest::SetUp();
    GetAutoSkipState() = AutoSkipState{};
  }
  void TearDown() override {
    GetAutoSkipState() = AutoSkipState{};
    ApiTest::TearDown();
  }
  std::string Ok(const std::string& method, std::vector<ScriptArg> args = {}) {
    EXPECT_TRUE(Call("AutoSkip", method, std::move(args))) << method << ": " << m_result;
    // Cuts off the line prefix, so the tests compare only the answer itself.
    return m_result.substr(std::string("[Line 1] ").size());
  }
};

TEST_F(AutoSkipTest, RowsAnswerTheValuePassedAndClampTheirNumbers) {
  EXPECT_EQ(Ok("setAutoMode"), "automode on");
  EXPECT_EQ(Ok("setAutoMode", {Arg("maybe")}), "automode off");  // unreadable: off
  EXPECT_EQ(Ok("setSkipMode", {Arg("1")}), "skipmode on");
  EXPECT_EQ(Ok("getSkipMode"), "1");
  // Without an argument this row switches off, whereas setAutoMode above switches on.
  EXPECT_EQ(Ok("setAutoTurboEnabled"), "turbo off");
  EXPECT_EQ(Ok("setAutoDelay", {Arg("-5")}), "AutoSkip.setAutoDelay ok");
  EXPECT_EQ(Ok("getAutoDelay"), "0");
  EXPECT_EQ(Ok("setAutoMaxSpeed", {Arg("1")}), "AutoSkip.setAutoMaxSpeed ok");
  // The highest speed is held to at least 2, so the 1 passed is raised.
  EXPECT_EQ(Ok("getAutoMaxSpeed"), "2");
  EXPECT_EQ(Ok("setSkipDelay", {Arg("-1")}), "AutoSkip.setSkipDelay ok");
  // Read from the state directly, because scripts have no getter for it, as the next call shows.
  EXPECT_EQ(GetAutoSkipState().skipDelayMs, 0);
  EXPECT_FALSE(Call("AutoSkip", "getSkipDelay"));
  EXPECT_EQ(m_result, "[Line 1] Unknown AutoSkip method: getSkipDelay");
}

TEST_F(AutoSkipTest, TurboCycleDividesTheDelayThenSwitchesOff) {
  Ok("setAutoDelay", {Arg("3000")});
  Ok("setAutoTurboEnabled", {Arg("true")});
  Ok("setAutoMaxSpeed", {Arg("3")});
  // The first step only switches auto mode on; the level rises from the second step, so the delay
  // is still 3000 / 1.
  CycleAutoMode();  // on, level 1
  EXPECT_EQ(Ok("getAutoDelay"), "3000");
  CycleAutoMode();
  CycleAutoMode();
  EXPECT_EQ(Ok("getAutoSpeedLevel"), "3");
  // The delay is divided by the level: 3000 / 3 = 1000.
  EXPECT_EQ(Ok("getAutoDelay"), "1000");
  CycleAutoMode();  // past the highest level: off
  EXPECT_EQ(Ok("getAutoMode"), "0");
  EXPECT_EQ(Ok("getAutoSpeedLevel"), "1");
}

TEST_F(AutoSkipTest, SceneSkipCountsLinesAndIsTheScenesFastForward) {
  EXPECT_FALSE(IsSceneFastForward());
  SetSceneSkip(true);
  CountSceneSkipLine();
  CountSceneSkipLine();
  EXPECT_TRUE(IsSceneFastForward());
  EXPECT_EQ(GetAutoSkipState().sceneSkipLines, 2);
  SetSceneSkip(false);
  EXPECT_FALSE(IsSceneFastForward());
  // A line counted while scene skip is off is ignored, and switching it off keeps the old count,
  // so this stays at 2.
  CountSceneSkipLine();
  EXPECT_EQ(GetAutoSkipState().sceneSkipLines, 2);
}

}  // namespace
}  // namespace torvex::testing
