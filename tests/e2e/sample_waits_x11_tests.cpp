// The sample's 3D walk and RPG battle ended by a quit or a load, with real
// input only, on a private X server: SIGTERM (without a window manager) or
// the close box (openbox's Alt+F4) during the walk or the battle, and the
// next start resumes at the same wait, whole. The steps are in
// tests/data/e2e/waits/, the goldens of the resumed screens there as
// x11-NAME.png.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "e2e/e2e_support.h"
#include "e2e/x11_input_driver.h"
#include "platform/files.h"
#include "text/golden_image.h"

namespace torvex {
namespace {

namespace fs = std::filesystem;

const fs::path kWaitsData = fs::path(TORVEX_E2E_DATA_DIR) / "waits";
// Real input lands a frame late now and then: 0.1 % of the pixels may be
// more than 2 steps off, as in the other real-input plays.
const GoldenTolerance kRealInput{2, 0.001};

// A wait of the story as the first start reaches it, the checkpoint the
// quit comes after, what the next start shows of it (in order) and the
// golden of that start's checkpoint.
struct ResumePlay {
  const char* name;
  const char* steps;
  std::vector<std::string> args;
  const char* quit_after;
  const char* goes_on;  // in the first start only when the quit answered for the player
  const char* resumed_steps;
  std::vector<std::string> resumed;
  const char* golden;
};

const ResumePlay kResumePlays[] = {
    {"Walk3D", "walk3d_steps.txt", e2e::StartAtHillWalk(), "walk3d-playing", "表示: \"また今度、ゆっくり歩きましょう。\"",
     "walk3d_resumed_steps.txt",
     {"[QuickResume] LoadState: scriptPath=scenario/chapter3.txt label=hillwalk ",
      "[Script] ExecFile 開始: system/HillWalk.txt", "[3D action] 開始", "[TestSteps] チェックポイント walk3d-resumed",
      "[3D action] 終了: cancel", "[Script] Scene3D.runAction -> cancel", "表示: \"また今度、ゆっくり歩きましょう。\""},
     "walk3d-resumed"},
    // The battle meets the hero on cell 2,2 (the seed is fixed).
    {"RpgBattle", "rpg_battle_steps.txt", e2e::StartAt("scenario/rpgtown.txt", "start"), "rpg-battle", "表示: \"町の外に出ました。\"",
     "rpg_resumed_steps.txt",
     {"[QuickResume] LoadState: scriptPath=scenario/rpgtown.txt ", "[Script] RpgTown restored on field at 2,2\n"},
     "rpg-resumed"},
};

enum class Quit { kSigterm, kCloseBox };

void PrintTo(Quit quit, std::ostream* out) { *out << (quit == Quit::kCloseBox ? "close box" : "SIGTERM"); }

// The first start's steps: the play's, then the quit's own line.
std::string FirstSteps(const fs::path& work, const ResumePlay& play, Quit quit) {
  std::string text;
  EXPECT_TRUE(ReadWholeFileText((kWaitsData / play.steps).string(), &text));
  text += quit == Quit::kCloseBox ? "close\n" : "wait-frames 36000\nquit\n";
  const fs::path steps = work / "first_steps.txt";
  EXPECT_TRUE(WriteWholeFile(steps.string(), text));
  return steps.string();
}

// A real-input run of the game laid out in `work` (a fresh driver on the X
// server each time), its terminal output in `output`; `poll` runs beside the
// driver's. The exit code.
int RunWithRealInput(const fs::path& work, const e2e::XServer& x, bool window_manager, const std::string& steps,
                     const std::vector<std::string>& args, const fs::path& output,
                     const std::function<void(pid_t pid)>& poll = nullptr) {
  e2e::XInputDriver driver(x, window_manager);
  e2e::ProgramRun run = e2e::RealInputRun(work, steps, x, driver, 300);
  run.extra_env.push_back("TORVEX_G2D_TEST_INPUT=1");
  run.args = args;
  run.output = output.string();
  if (poll) {
    run.poll = [&driver, poll](pid_t pid) {
      driver.Poll(pid);
      poll(pid);
    };
  }
  const int code = e2e::RunPlay(work, run);
  EXPECT_TRUE(driver.failures().empty()) << driver.failures().front();
  return code;
}

// The resumed screen against its golden, which must reject the frame moved
// by a pixel and a golden changed in its middle.
void ExpectResumedScreen(const fs::path& work, const std::string& name) {
  const ImageBgra frame = e2e::LoadCapture(work / "captures", name);
  if (::testing::Test::HasFatalFailure()) return;
  const std::string golden = "waits/x11-" + name;
  EXPECT_TRUE(MatchesGoldenIn(e2e::ScaleDesignArea(frame), TORVEX_E2E_DATA_DIR, (work / "diff").string(), golden,
                              kRealInput));
  e2e::ExpectGoldenRejectsAlteredCopies(frame, golden, work / "altered", kRealInput);
}

class SampleWaitResumeRealInputTest : public ::testing::TestWithParam<std::tuple<int, Quit>> {};

TEST_P(SampleWaitResumeRealInputTest, AQuitDuringTheWaitResumesThereWholeAtTheNextStart) {
  const ResumePlay& play = kResumePlays[std::get<0>(GetParam())];
  const Quit quit = std::get<1>(GetParam());
  const bool window_manager = quit == Quit::kCloseBox;  // the close box is the window manager's
  if (const char* tool = e2e::MissingRealInputTool(window_manager)) GTEST_SKIP() << tool << " is not installed";
  const fs::path work = fs::path(TORVEX_E2E_WORK_DIR) /
                        (std::string("Resume") + play.name + (quit == Quit::kCloseBox ? "CloseBox" : "Sigterm"));
  e2e::LayOutSampleGame(work);
  fs::create_directories(work / "captures");
  e2e::XServer x;
  std::string why;
  ASSERT_TRUE(x.Start(work / "home", window_manager, &why)) << why;

  // SIGTERM goes a little after the checkpoint, while the wait goes on.
  bool sent = false;
  std::optional<std::chrono::steady_clock::time_point> seen;
  const fs::path first = work / "first.txt";
  const auto signal_at_the_wait = [&](pid_t pid) {
    if (sent || !e2e::PastLineBy(first, std::string("[TestSteps] チェックポイント ") + play.quit_after,
                                 std::chrono::milliseconds(250), &seen)) {
      return;
    }
    sent = kill(pid, SIGTERM) == 0;
  };
  ASSERT_EQ(RunWithRealInput(work, x, window_manager, FirstSteps(work, play, quit), play.args, first,
                             quit == Quit::kSigterm ? std::function<void(pid_t)>(signal_at_the_wait) : nullptr),
            0)
      << e2e::TailOf((work / "game" / "torvex_diag.log").string(), 4000);
  std::string log;
  ASSERT_TRUE(ReadWholeFileText(first.string(), &log));
  e2e::ExpectInOrder(log, {std::string("[TestSteps] チェックポイント ") + play.quit_after,
                           quit == Quit::kCloseBox ? "[MainWindow] 閉じる操作を受けました" : "[Shutdown] 完了"});
  EXPECT_EQ(log.find(play.goes_on), std::string::npos) << "the quit answered for the player";

  const fs::path second = work / "second.txt";
  ASSERT_EQ(RunWithRealInput(work, x, window_manager, (kWaitsData / play.resumed_steps).string(), {}, second), 0)
      << e2e::TailOf((work / "game" / "torvex_diag.log").string(), 4000);
  ASSERT_TRUE(ReadWholeFileText(second.string(), &log));
  e2e::ExpectInOrder(log, play.resumed);
  ExpectResumedScreen(work, play.golden);
}

std::string ResumeCaseName(const ::testing::TestParamInfo<std::tuple<int, Quit>>& info) {
  return std::string(kResumePlays[std::get<0>(info.param)].name) +
         (std::get<1>(info.param) == Quit::kCloseBox ? "CloseBoxOpenbox" : "Sigterm");
}

INSTANTIATE_TEST_SUITE_P(Waits, SampleWaitResumeRealInputTest,
                         ::testing::Combine(::testing::Range(0, static_cast<int>(std::size(kResumePlays))),
                                            ::testing::Values(Quit::kSigterm, Quit::kCloseBox)),
                         ResumeCaseName);

}  // namespace
}  // namespace torvex
