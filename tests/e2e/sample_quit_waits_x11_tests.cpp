// The sample quit at each kind of wait and started again, and quick loads
// asked from everywhere, with real input only (a private X server;
// xdotool): by SIGTERM without a window manager, and by the close box
// (Alt+F4) under openbox. One play from the title (tests/data/e2e/quit_waits/,
// a steps file for each start) quits at chapter 1's choice, at the click wait
// of the line after it, at chapter 2's choice of seven entries, at the timed
// choice 3 seconds into its 8 and at the sim planner: each next start finds
// the same wait, and nothing after it ran. On the way, the ゲーム menu's
// クイックロード by keys and by the mouse at chapter 2's choice, by keys at
// the timed choice, at the planner and with the backlog open, and the
// message window's Qロード button, load the quick save at once, and the play
// goes on from there. A start at the title then asks the same load at the
// title, in its settings and at its gallery, which changes nothing, and
// during the gallery's replay, which loads the story as a story: its third
// line is where the next start finds it. Every resumed wait and every
// screen after a load is compared with its golden, the same for both ways
// out (x11-NAME.png there).
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "e2e/x11_input_driver.h"
#include "platform/files.h"
#include "runtime/save/system/system_save.h"
#include "runtime/screens/gallery_services.h"
#include "text/golden_image.h"

namespace torvex {
namespace {

namespace fs = std::filesystem;

// Real input lands a frame late now and then, as in the other real-input
// plays.
const GoldenTolerance kRealInput{2, 0.001};

// One start of the play: its steps file, what its log must show in order,
// what it must not show (a quit that answered for the player), how many
// quick loads it makes, and whether it starts at the title (below).
struct Start {
  const char* steps;
  std::vector<std::string> marks;
  std::vector<std::string> never;
  std::size_t loads = 0;
  bool at_title = false;
};

// The game as a player has it who saw the second ending (the gallery's night
// unlocked in the system save) and whose last story came to an end (no
// resume point): the next start waits at the title.
void AtTheTitleWithTheNightSeen(const fs::path& game) {
  fs::remove(game / "save" / "quickresume.dat");
  const std::string file = (game / "save" / "systemdata.dat").string();
  SystemSaveData system;
  ASSERT_TRUE(LoadSystemDataFile(file, &system));
  ReadGalleryBlob(system.GalleryBlob);
  PutReplayScene("starnight", "星を見た夜", "*ending_b", "scenario/chapter3.txt", true);
  system.GalleryBlob = BuildGalleryBlob();
  ASSERT_TRUE(WriteSystemDataFile(file, system, GetSystemSaveWriteMode()));
}

const std::string kRunLeft = "[シナリオ実行] 終了要求を検出、実行ループを終了";
const std::string kLoaded = "[QuickSave] LoadState";

// The steps wait for each wait they meet (a start that lands elsewhere
// fails there); the log adds what the quit left behind.
const Start kStarts[] = {
    {"1-chapter1-choice.txt", {"[選択肢] 抜ける: \"\"", kRunLeft}, {"表示: \"先へ進みます。\""}},
    {"2-click-wait.txt", {"表示: \"先へ進みます。\"", kRunLeft}, {"表示: \"夕焼けの丘に着きました。\""}},
    {"3-chapter2-choice.txt", {"[選択肢] 抜ける: \"\"", kRunLeft}, {"[Game2D] begin"}},
    {"4-timed-choice.txt",
     {"[シナリオ] 選択肢の制限時間 8000ms", "[選択肢] 抜ける: \"\"", kRunLeft},
     {"[Game2D] begin", "時間切れ", "町の灯りの中へ歩いていきます。"},
     2},
    {"5-sim-planner.txt",
     {"[シナリオ] 選択肢の制限時間 8000ms", "[Sim] 設定を読んだ", "[BacklogUI] Closed", kRunLeft},
     {"時間切れ", "町の灯りの中へ歩いていきます。", "予定表を出せませんでした", "[Sim] 第 1 週", "週が終わりました"},
     3},
    {"6-sim-again.txt",
     {kLoaded, "[Sim] 第 1 週: 予定 lesson"},
     {"予定表を出せませんでした", "週が終わりました", "[Sim] 第 2 週"},
     1},
    // The title, its settings and its gallery load nothing: the one load is
    // the replay's, after both screens closed.
    {"7-title-gallery.txt",
     {"[Screen] Show 終了: settings", "[Screen] Show 終了: gallery", kLoaded, kRunLeft},
     {"回想の場面を見終えた"},
     1,
     true},
    {"8-pages-again.txt", {"[QuickResume] LoadState: scriptPath=scenario/pages.txt "}, {}},
};

class SampleQuitAtWaitsRealInputTest : public ::testing::TestWithParam<bool> {};

TEST_P(SampleQuitAtWaitsRealInputTest, EachNextStartFindsTheWaitTheQuitLeft) {
  const bool close_box = GetParam();
  if (const char* tool = e2e::MissingRealInputTool(close_box)) GTEST_SKIP() << tool << " is not installed";
  const fs::path work = fs::path(TORVEX_E2E_WORK_DIR) / (close_box ? "QuitAtWaitsCloseBox" : "QuitAtWaitsSigterm");
  const fs::path game = e2e::LayOutSampleGame(work), output = work / "output.txt";
  fs::create_directories(work / "captures");
  const fs::path data = fs::path(TORVEX_E2E_DATA_DIR) / "quit_waits";
  for (const Start& start : kStarts) {
    SCOPED_TRACE(start.steps);
    // Every start but the last ends with the quit: the close box, or SIGTERM
    // once the steps are through (their last step's capture is written).
    const fs::path quit_here = work / "captures" / "quit-here.png";
    fs::remove(quit_here);
    std::string steps;
    ASSERT_TRUE(ReadWholeFileText((data / start.steps).string(), &steps));
    const bool quits = steps.find("\nquit\n") == std::string::npos;
    if (quits) steps += close_box ? "close\n" : "checkpoint quit-here\n";
    if (start.at_title) AtTheTitleWithTheNightSeen(game);
    if (HasFatalFailure()) return;
    const fs::path steps_file = work / start.steps;
    ASSERT_TRUE(WriteWholeFile(steps_file.string(), steps));

    e2e::XServer x;
    std::string why;
    ASSERT_TRUE(x.Start(work / "home", close_box, &why)) << why;
    e2e::XInputDriver driver(x, close_box);
    e2e::ProgramRun run = e2e::RealInputRun(work, steps_file.string(), x, driver, 300);
    bool sent = false;
    run.poll = [&](pid_t pid) {
      driver.Poll(pid);
      if (!close_box && quits && !sent && fs::exists(quit_here)) sent = kill(pid, SIGTERM) == 0;
    };
    ASSERT_EQ(e2e::RunPlay(work, run), 0) << e2e::TailOf((game / "torvex_diag.log").string(), 4000);
    EXPECT_TRUE(driver.failures().empty());
    std::string log;
    ASSERT_TRUE(ReadWholeFileText(output.string(), &log));
    ASSERT_NE(e2e::ExpectInOrder(log, start.marks), std::string::npos) << e2e::TailOf(output.string(), 6000);
    for (const std::string& line : start.never) EXPECT_EQ(log.find(line), std::string::npos) << line;
    EXPECT_EQ(e2e::CountOf(log, kLoaded), start.loads);
    EXPECT_EQ(log.find("[TestSteps] 失敗"), std::string::npos);
    const std::string data_steps = (data / start.steps).string();
    e2e::ExpectCheckpointsMatch(data_steps, work / "captures", close_box ? "QuitAtWaitsCloseBox" : "QuitAtWaitsSigterm",
                                "quit_waits/x11-", kRealInput);
    e2e::ExpectAlteredCopiesFail(data_steps, work / "captures", work / "altered", "quit_waits/x11-", kRealInput);
  }
}

INSTANTIATE_TEST_SUITE_P(QuitBy, SampleQuitAtWaitsRealInputTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "CloseBoxUnderOpenbox" : "SigtermWithoutWindowManager";
                         });

}  // namespace
}  // namespace torvex
