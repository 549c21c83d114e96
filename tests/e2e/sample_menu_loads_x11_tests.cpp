// Loads the player asks from the menus with real input only, on a private X
// server (xdotool), without a window manager and under openbox: the ゲーム
// menu's クイックロード by keys while the stars game runs ends the game and
// brings the quick save's choice back. The steps are in
// tests/data/e2e/menu_loads/ (the road to the stars game is the stage quits'
// play's, ../waits/stages/), the goldens there as x11-NAME.png.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "e2e/x11_input_driver.h"
#include "platform/files.h"
#include "text/golden_image.h"

namespace torvex {
namespace {

namespace fs = std::filesystem;

const fs::path kData = TORVEX_E2E_DATA_DIR;
// Real input lands a frame late now and then, as in the other real-input
// plays.
const GoldenTolerance kRealInput{2, 0.001};

// The steps files under tests/data/e2e/, played in order as one steps file
// written into `work`; its path.
std::string JoinSteps(const fs::path& work, const std::vector<const char*>& files) {
  std::string text;
  for (const char* file : files) {
    std::string part;
    EXPECT_TRUE(ReadWholeFileText((kData / file).string(), &part)) << file;
    text += part;
  }
  const fs::path steps = work / "steps.txt";
  EXPECT_TRUE(WriteWholeFile(steps.string(), text));
  return steps.string();
}

class SampleStarsQuickLoadRealInputTest : public ::testing::TestWithParam<bool> {};

TEST_P(SampleStarsQuickLoadRealInputTest, TheMenuKeysLoadTheQuickSaveDuringTheGame) {
  const bool window_manager = GetParam();
  if (const char* tool = e2e::MissingRealInputTool(window_manager)) GTEST_SKIP() << tool << " is not installed";
  const fs::path work = fs::path(TORVEX_E2E_WORK_DIR) / (window_manager ? "StarsQLoadOpenbox" : "StarsQLoadBare");
  const fs::path game = e2e::LayOutSampleGame(work), output = work / "output.txt";
  fs::create_directories(work / "captures");
  const std::string steps = JoinSteps(
      work, {"quit_waits/1-chapter1-choice.txt", "waits/stages/1-title-to-stars.txt", "menu_loads/stars-qload.txt"});
  e2e::XServer x;
  std::string why;
  ASSERT_TRUE(x.Start(work / "home", window_manager, &why)) << why;
  e2e::XInputDriver driver(x, window_manager);
  e2e::ProgramRun run = e2e::RealInputRun(work, steps, x, driver, 240);
  run.extra_env.push_back("TORVEX_G2D_TEST_INPUT=1");
  ASSERT_EQ(e2e::RunPlay(work, run), 0) << e2e::TailOf((game / "torvex_diag.log").string(), 4000);
  EXPECT_TRUE(driver.failures().empty());
  std::string log;
  ASSERT_TRUE(ReadWholeFileText(output.string(), &log));
  ASSERT_NE(e2e::ExpectInOrder(log, {"[QuickSave] SaveState", "[Script] stars fly", "[QuickSave] LoadState",
                                     "[選択肢] 選ぶのを待つ（7 個）", "[TestSteps] チェックポイント stars-qload"}),
            std::string::npos)
      << e2e::TailOf(output.string(), 6000);
  EXPECT_EQ(log.find("[TestSteps] 失敗"), std::string::npos);
  const std::string data_steps = (kData / "menu_loads/stars-qload.txt").string();
  e2e::ExpectCheckpointsMatch(data_steps, work / "captures", window_manager ? "StarsQLoadOpenbox" : "StarsQLoadBare",
                              "menu_loads/x11-", kRealInput);
  e2e::ExpectAlteredCopiesFail(data_steps, work / "captures", work / "altered", "menu_loads/x11-", kRealInput);
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, SampleStarsQuickLoadRealInputTest, ::testing::Bool(),
                         e2e::WindowManagerCaseName);

}  // namespace
}  // namespace torvex
