// Loads the player asks from the menus with real input only, on a private X
// server (xdotool), without a window manager and under openbox: the ゲーム
// menu's クイックロード by keys while the stars game runs fades the game out
// over frames, ends it and brings the quick save's choice back; つづきから in the moment the title
// shows before a resume point is loaded lists the slots on disk, and the
// resume lands once the load screen is closed, or the slot chosen there
// goes on in its place. The steps are in tests/data/e2e/menu_loads/ (the
// roads from the title are the quit plays', ../quit_waits/ and
// ../waits/stages/), the goldens there as x11-NAME.png.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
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
  // The load's fade, taken in the game's poll, is drawn over frames: at least
  // half of the 62 its 500 ms and 500 ms black take at 16 ms a frame.
  const std::string fade_frames = "[ロード] 暗転の間に描いた画面 ";
  const std::size_t drawn = log.find(fade_frames);
  ASSERT_NE(drawn, std::string::npos);
  EXPECT_GE(std::atoi(log.c_str() + drawn + fade_frames.size()), 31);
  const std::string data_steps = (kData / "menu_loads/stars-qload.txt").string();
  e2e::ExpectCheckpointsMatch(data_steps, work / "captures", window_manager ? "StarsQLoadOpenbox" : "StarsQLoadBare",
                              "menu_loads/x11-", kRealInput);
  e2e::ExpectAlteredCopiesFail(data_steps, work / "captures", work / "altered", "menu_loads/x11-", kRealInput);
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, SampleStarsQuickLoadRealInputTest, ::testing::Bool(),
                         e2e::WindowManagerCaseName);

// One start of the play at the title's moment: its steps after the road
// there, what its log must show in order and what it must not.
struct Start {
  std::vector<const char*> steps;
  std::vector<std::string> marks;
  std::vector<std::string> never;
};

const std::string kResumed = "[QuickResume] LoadState: scriptPath=scenario/chapter1.txt ";

const Start kStarts[] = {
    {{"quit_waits/1-chapter1-choice.txt", "menu_loads/1-slot-then-quit.txt"},
     {"[Screen] Show 終了: slots -> \"slot:1\"", "表示: \"夕焼けの丘に着きました。\""},
     {}},
    {{"menu_loads/2-load-screen-then-close.txt"},
     {"[Title] Show() 開始", "[Screen] 開き終わり: slots", "[Screen] Show 終了: slots",
      "[PumpWaitMs] end totalMs=1500", kResumed, "表示: \"夕焼けの丘に着きました。\""},
     {"表示: \"先へ進みます。\""}},
    {{"menu_loads/3-load-screen-then-slot.txt"},
     {"[Title] Show() 開始", "[Screen] 開き終わり: slots", "[Screen] Show 終了: slots -> \"slot:1\"",
      "表示: \"先へ進みます。\""},
     {kResumed, "表示: \"夕焼けの丘に着きました。\""}},
};

// A player who left a resume point and a slot opens つづきから in the moment
// the title shows before the resume lands: the load screen lists the slot
// as saved; closed, it leaves the resume to land at once; a slot chosen
// there is what goes on. The first start quits by SIGTERM, or by the close
// box under openbox.
class SampleLoadScreenBeforeResumeRealInputTest : public ::testing::TestWithParam<bool> {};

TEST_P(SampleLoadScreenBeforeResumeRealInputTest, TheLoadScreenShowsTheSlotsAndTheResumeWaitsForIt) {
  const bool window_manager = GetParam();
  if (const char* tool = e2e::MissingRealInputTool(window_manager)) GTEST_SKIP() << tool << " is not installed";
  const std::string name = window_manager ? "LoadBeforeResumeOpenbox" : "LoadBeforeResumeBare";
  const fs::path work = fs::path(TORVEX_E2E_WORK_DIR) / name;
  const fs::path game = e2e::LayOutSampleGame(work);
  fs::create_directories(work / "captures");
  e2e::XServer x;
  std::string why;
  ASSERT_TRUE(x.Start(work / "home", window_manager, &why)) << why;
  for (const Start& start : kStarts) {
    SCOPED_TRACE(start.steps.back());
    const bool quits = &start == &kStarts[0];
    std::string steps = JoinSteps(work, start.steps);
    if (quits && window_manager) {
      std::string text;
      ASSERT_TRUE(ReadWholeFileText(steps, &text));
      ASSERT_TRUE(WriteWholeFile(steps, text + "close\n"));
    }
    const fs::path quit_here = work / "captures" / "quit-here.png";
    fs::remove(quit_here);
    e2e::XInputDriver driver(x, window_manager);
    e2e::ProgramRun run = e2e::RealInputRun(work, steps, x, driver, 240);
    const fs::path output = work / (fs::path(start.steps.back()).stem().string() + "_output.txt");
    run.output = output.string();
    bool sent = false;
    run.poll = [&](pid_t pid) {
      driver.Poll(pid);
      if (quits && !window_manager && !sent && fs::exists(quit_here)) sent = kill(pid, SIGTERM) == 0;
    };
    ASSERT_EQ(e2e::RunPlay(work, run), 0) << e2e::TailOf((game / "torvex_diag.log").string(), 4000);
    EXPECT_TRUE(driver.failures().empty());
    std::string log;
    ASSERT_TRUE(ReadWholeFileText(output.string(), &log));
    ASSERT_NE(e2e::ExpectInOrder(log, start.marks), std::string::npos) << e2e::TailOf(output.string(), 6000);
    for (const std::string& line : start.never) EXPECT_EQ(log.find(line), std::string::npos) << line;
    EXPECT_EQ(log.find("[TestSteps] 失敗"), std::string::npos);
    if (quits) continue;
    const std::string data_steps = (kData / start.steps.back()).string();
    e2e::ExpectCheckpointsMatch(data_steps, work / "captures", name, "menu_loads/x11-", kRealInput);
    e2e::ExpectAlteredCopiesFail(data_steps, work / "captures", work / "altered", "menu_loads/x11-", kRealInput);
  }
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, SampleLoadScreenBeforeResumeRealInputTest, ::testing::Bool(),
                         e2e::WindowManagerCaseName);

}  // namespace
}  // namespace torvex
