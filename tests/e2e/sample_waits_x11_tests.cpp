// The sample's 3D walk, RPG battle and 2D stages ended by a quit, with real
// input only, on a private X server: SIGTERM (without a window manager) or
// the close box (openbox's Alt+F4). One play from the title in three starts:
// it quits during the walk, the next start finds the walk whole, plays on,
// loads the quick save from the ゲーム menu to go to the RPG town and quits in
// its battle, and the third start finds the field with the hero on the
// battle's cell. Another in four starts quits in the stars game; the next
// start finds the stars game and wins it, loads the quick save made at
// chapter 2's choice on the win line and quits in the shoot-'em-up; the third
// finds the shoot-'em-up started afresh, loads the quick save again on its
// line and quits in the platform stage's first run; the fourth finds that
// run, without the second run's snow, and plays it to its half-way line. The
// steps are in tests/data/e2e/waits/ and waits/stages/ (the road to chapter
// 1's choice is the quit-waits play's, ../quit_waits/), the goldens of the
// resumed screens there as x11-NAME.png.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <span>
#include <ostream>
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
// Real input lands a frame late now and then: 0.1 % of the pixels may be
// more than 2 steps off, as in the other real-input plays.
const GoldenTolerance kRealInput{2, 0.001};

// One start of the play: its steps (files under tests/data/e2e/, in order),
// what its log must show in order, the golden of the resumed wait it finds
// (none in the first start), where it quits the checkpoint the quit comes
// after, and the lines that must not show (the quit answered for the player,
// or a save refused).
struct Start {
  std::vector<const char*> steps;
  std::vector<std::string> marks;
  const char* golden;
  const char* quit_after;
  std::vector<std::string> never;
};

const Start kStarts[] = {
    {{"quit_waits/1-chapter1-choice.txt", "waits/1-title-to-walk.txt"},
     {"[QuickSave] SaveState", "[3D action] 開始", "[TestSteps] チェックポイント walk3d-playing"},
     nullptr,
     "walk3d-playing",
     {"表示: \"また今度、ゆっくり歩きましょう。\""}},
    // The battle meets the hero on cell 2,2 (the seed is fixed).
    {{"waits/2-walk-resumed-to-town.txt", "waits/rpg_battle_steps.txt"},
     {"[QuickResume] LoadState: scriptPath=scenario/chapter3.txt label=hillwalk ",
      "[Script] ExecFile 開始: system/HillWalk.txt", "[3D action] 開始", "[TestSteps] チェックポイント walk3d-resumed",
      "[3D action] 終了: cancel", "[Script] Scene3D.runAction -> cancel", "表示: \"また今度、ゆっくり歩きましょう。\"",
      "[QuickSave] LoadState", "[Game2D] 戦闘: slime_pair", "[TestSteps] チェックポイント rpg-battle"},
     "walk3d-resumed",
     "rpg-battle",
     {"表示: \"町の外に出ました。\""}},
    {{"waits/rpg_resumed_steps.txt"},
     {"[QuickResume] LoadState: scriptPath=scenario/rpgtown.txt ", "[Script] RpgTown restored on field at 2,2\n"},
     "rpg-resumed",
     nullptr,
     {}},
};

const std::string kRefused = "ゲームの途中ではセーブできません";

const Start kStageStarts[] = {
    {{"quit_waits/1-chapter1-choice.txt", "waits/stages/1-title-to-stars.txt"},
     {"[QuickSave] SaveState", "[Script] stars fly", "[TestSteps] チェックポイント stars-playing",
      "[QuickResume] SaveState"},
     nullptr,
     "stars-playing",
     {kRefused}},
    {{"waits/stages/2-stars-resumed-to-shooter.txt"},
     {"[QuickResume] LoadState: scriptPath=scenario/pages.txt ", "再構築しました（フリーモード・stars",
      "[TestSteps] チェックポイント stars-resumed", "[Script] stars caught star3 (3)",
      "[Game2D] g2d_run system/stars → clear", "表示: \"三つの星をつかまえました。", "[QuickSave] LoadState",
      "[Script] shooter intro score 0", "[TestSteps] チェックポイント shooter-playing", "[QuickResume] SaveState"},
     "stars-resumed",
     "shooter-playing",
     {kRefused, "星は逃げてしまいました"}},
    {{"waits/stages/3-shooter-resumed-to-platform.txt"},
     {"[QuickResume] LoadState: scriptPath=scenario/shooter.txt ", "[Script] shooter waves",
      "[TestSteps] チェックポイント shooter-resumed", "[Script] shooter intro score 0", "表示: \"来ました！",
      "[QuickSave] LoadState", "[Script] platform map 1", "[TestSteps] チェックポイント platform-playing",
      "[QuickResume] SaveState"},
     "shooter-resumed",
     "platform-playing",
     {kRefused, "やられてしまいました"}},
    {{"waits/stages/4-platform-resumed.txt"},
     {"[QuickResume] LoadState: scriptPath=scenario/platform.txt ", "[Script] platform restored",
      "[TestSteps] チェックポイント platform-resumed", "[Script] platform half score", "表示: \"半分まで来ました。"},
     "platform-resumed",
     nullptr,
     {"天気の粒"}},
};

enum class Quit { kSigterm, kCloseBox };

void PrintTo(Quit quit, std::ostream* out) { *out << (quit == Quit::kCloseBox ? "close box" : "SIGTERM"); }

// A start's steps: its files, then the quit's own line where it quits.
std::string StepsOf(const fs::path& work, const Start& start, Quit quit) {
  std::string text;
  for (const char* file : start.steps) {
    std::string part;
    EXPECT_TRUE(ReadWholeFileText((kData / file).string(), &part)) << file;
    text += part;
  }
  if (start.quit_after) text += quit == Quit::kCloseBox ? "close\n" : "wait-frames 36000\nquit\n";
  const fs::path steps = work / (fs::path(start.steps.back()).stem().string() + "_steps.txt");
  EXPECT_TRUE(WriteWholeFile(steps.string(), text));
  return steps.string();
}

// The resumed screen against its golden (the prefix, then the capture's
// name), which must reject the frame moved by a pixel and a golden changed in
// its middle.
void ExpectResumedScreen(const fs::path& work, const std::string& prefix, const std::string& name) {
  const ImageBgra frame = e2e::LoadCapture(work / "captures", name);
  if (::testing::Test::HasFatalFailure()) return;
  const std::string golden = prefix + name;
  EXPECT_TRUE(MatchesGoldenIn(e2e::ScaleDesignArea(frame), TORVEX_E2E_DATA_DIR, (work / "diff").string(), golden,
                              kRealInput));
  e2e::ExpectGoldenRejectsAlteredCopies(frame, golden, work / "altered", kRealInput);
}

// Plays the starts one after the other in one X server, each quitting
// where it says (SIGTERM a little after its checkpoint, while the wait goes
// on, or the close box), and checks what each log and resumed screen shows.
void PlayStarts(const std::string& name, std::span<const Start> starts, const std::string& goldens, Quit quit) {
  const bool window_manager = quit == Quit::kCloseBox;  // the close box is the window manager's
  if (const char* tool = e2e::MissingRealInputTool(window_manager)) GTEST_SKIP() << tool << " is not installed";
  const fs::path work = fs::path(TORVEX_E2E_WORK_DIR) / (name + (quit == Quit::kCloseBox ? "CloseBox" : "Sigterm"));
  const fs::path game = e2e::LayOutSampleGame(work), output = work / "output.txt";
  fs::create_directories(work / "captures");
  e2e::XServer x;
  std::string why;
  ASSERT_TRUE(x.Start(work / "home", window_manager, &why)) << why;

  for (const Start& start : starts) {
    SCOPED_TRACE(start.steps.back());
    bool sent = false;
    std::optional<std::chrono::steady_clock::time_point> seen;
    const std::string steps = StepsOf(work, start, quit);
    e2e::XInputDriver driver(x, window_manager);
    e2e::ProgramRun run = e2e::RealInputRun(work, steps, x, driver, 300);
    run.extra_env.push_back("TORVEX_G2D_TEST_INPUT=1");
    run.output = output.string();
    run.poll = [&](pid_t pid) {
      driver.Poll(pid);
      if (quit != Quit::kSigterm || !start.quit_after || sent ||
          !e2e::PastLineBy(output, std::string("[TestSteps] チェックポイント ") + start.quit_after,
                           std::chrono::milliseconds(250), &seen)) {
        return;
      }
      sent = kill(pid, SIGTERM) == 0;
    };
    ASSERT_EQ(e2e::RunPlay(work, run), 0) << e2e::TailOf((game / "torvex_diag.log").string(), 4000);
    EXPECT_TRUE(driver.failures().empty()) << driver.failures().front();
    std::string log;
    ASSERT_TRUE(ReadWholeFileText(output.string(), &log));
    ASSERT_NE(e2e::ExpectInOrder(log, start.marks), std::string::npos) << e2e::TailOf(output.string(), 6000);
    EXPECT_EQ(log.find("[TestSteps] 失敗"), std::string::npos);
    if (start.quit_after) {
      e2e::ExpectInOrder(log, {std::string("[TestSteps] チェックポイント ") + start.quit_after,
                               quit == Quit::kCloseBox ? "[MainWindow] 閉じる操作を受けました" : "[Shutdown] 完了"});
    }
    for (const std::string& line : start.never) EXPECT_EQ(log.find(line), std::string::npos) << line;
    if (start.golden) ExpectResumedScreen(work, goldens, start.golden);
  }
}

class SampleWaitResumeRealInputTest : public ::testing::TestWithParam<Quit> {};

TEST_P(SampleWaitResumeRealInputTest, AQuitDuringTheWalkAndTheBattleResumesThereWholeAtTheNextStart) {
  PlayStarts("ResumeWaits", kStarts, "waits/x11-", GetParam());
}

// The stars game, the shoot-'em-up and the platform stage's first run each
// come back at the next start; 2 x about 31 s.
class SampleQuitInStagesRealInputTest : public ::testing::TestWithParam<Quit> {};

TEST_P(SampleQuitInStagesRealInputTest, EachNextStartFindsTheStageTheQuitLeft) {
  PlayStarts("QuitInStages", kStageStarts, "waits/stages/x11-", GetParam());
}

std::string QuitCaseName(const ::testing::TestParamInfo<Quit>& info) {
  return info.param == Quit::kCloseBox ? "CloseBoxUnderOpenbox" : "SigtermWithoutWindowManager";
}

INSTANTIATE_TEST_SUITE_P(Waits, SampleWaitResumeRealInputTest, ::testing::Values(Quit::kSigterm, Quit::kCloseBox),
                         QuitCaseName);
INSTANTIATE_TEST_SUITE_P(Stages, SampleQuitInStagesRealInputTest, ::testing::Values(Quit::kSigterm, Quit::kCloseBox),
                         QuitCaseName);

}  // namespace
}  // namespace torvex
