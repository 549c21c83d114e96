#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/core/core_test_hooks.h"
#include "runtime/media/media_folders.h"
#include "runtime/scenario/scenario_engine.h"
#include "runtime/scenario/novel_text.h"
#include "runtime/scenario/scenario_macros.h"
#include "runtime/scenario/scenario_restore.h"
#include "runtime/script/system_script_engine.h"
#include "runtime/script/system_script_files.h"

namespace torvex {
namespace {

// The sample game's story runs through its opening and three chapters to
// the first ending (without a pump the click waits return at once and no
// choice is picked, so each run goes on after its choice).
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
    EXPECT_EQ(var("rested"), 0) << "nothing picked: the run goes on after the choice";
    EXPECT_EQ(var("page_shown"), 2) << "chapter 2's pages";
    EXPECT_EQ(var("ending"), 1);
    EXPECT_EQ(scenario.scriptPath, "") << "the ending returned to the title";
    EXPECT_NE(FindMacro("greet"), nullptr);
  }
  SetScriptExeDirectoryForTesting("");
  SetDistributionBuildForTests(std::nullopt);
  ResetMacrosForTesting();
}

// The opening in the English overlay folder holds the same commands as the
// Japanese one, so a language switch maps it line for line; two texts differ.
TEST(SampleGame, EnglishOpeningMapsOntoTheJapaneseLineForLine) {
  ResetMacrosForTesting();
  SetDistributionBuildForTests(false);
  ResetMediaFolders();
  SetScriptExeDirectoryForTesting(TORVEX_SAMPLE_GAME_DIR);
  std::string ja, en;
  ASSERT_TRUE(ResolveScenarioFile("scenario/opening.txt", "", ja));
  ASSERT_TRUE(ResolveScenarioFile("scenario/opening.txt", "script/lang/en", en));
  const std::vector<TextEntry> base = ScenarioScriptEngine::BuildTextTable(ParseScenarioText(ja));
  const std::vector<TextEntry> english = ScenarioScriptEngine::BuildTextTable(ParseScenarioText(en));
  EXPECT_TRUE(SameCommandKeys(base, english));
  std::vector<std::string> changed;
  for (std::size_t i = 0; i < base.size() && i < english.size(); ++i) {
    if (base[i].text != english[i].text) changed.push_back(english[i].text);
  }
  EXPECT_EQ(changed, (std::vector<std::string>{"Welcome to the Torvex sample.",
                                               "Pleased<emote=heart chara=traveller> to meet you."}));
  SetScriptExeDirectoryForTesting("");
  SetDistributionBuildForTests(std::nullopt);
  ResetMacrosForTesting();
}

}  // namespace
}  // namespace torvex
