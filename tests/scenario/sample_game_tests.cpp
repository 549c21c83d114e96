#include <gtest/gtest.h>

#include <string>

#include "runtime/core/core_test_hooks.h"
#include "runtime/media/media_folders.h"
#include "runtime/scenario/scenario_engine.h"
#include "runtime/scenario/scenario_macros.h"
#include "runtime/script/system_script_engine.h"
#include "runtime/script/system_script_files.h"

namespace torvex {
namespace {

// The sample game's opening runs through both of its files to the end
// (without a pump the click waits return at once and no choice is picked).
TEST(SampleGame, OpeningScenarioRunsToItsEnd) {
  ResetMacrosForTesting();
  SetDistributionBuildForTests(false);
  ResetMediaFolders();
  ClearQuitRequest();
  SetScriptExeDirectoryForTesting(TORVEX_SAMPLE_GAME_DIR);
  {
    ScenarioScriptEngine scenario;
    SystemScriptEngine system;
    system.SetScenarioEngine(&scenario);
    std::string result;
    EXPECT_TRUE(system.ExecuteString("System.loadScenario(\"scenario/opening\")", result)) << result;
    auto var = [&scenario](const char* name) {
      auto it = scenario.variables.find(name);
      return it == scenario.variables.end() ? -1 : it->second;
    };
    EXPECT_EQ(var("__opening_seen"), 1);
    EXPECT_EQ(var("visits"), 2);
    EXPECT_EQ(var("steps"), 3);
    EXPECT_EQ(var("onward"), 1) << "nothing picked: the run goes on after the choice";
    EXPECT_EQ(scenario.scriptPath, "") << "the end of chapter 1 returned to the title";
    EXPECT_NE(FindMacro("greet"), nullptr);
  }
  SetScriptExeDirectoryForTesting("");
  SetDistributionBuildForTests(std::nullopt);
  ResetMacrosForTesting();
}

}  // namespace
}  // namespace torvex
