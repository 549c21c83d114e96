// The sample quit at each kind of wait and started again, and quick loads
// asked from everywhere, with real input only (a private X server;
// xdotool): by SIGTERM without a window manager, and by the close box
// (Alt+F4) under openbox. Three plays from the title, each in starts of its
// own steps (a start's files under tests/data/e2e/, in order), every start
// but the last of a play ending with the quit:
// - The choices and screens (quit_waits/): the play quits at chapter 1's
//   choice, at the click wait of the line after it, at chapter 2's choice of
//   seven entries, at the timed choice 3 seconds into its 8 and at the sim
//   planner: each next start finds the same wait, and nothing after it ran.
//   On the way, the ゲーム menu's クイックロード by keys and by the mouse at
//   chapter 2's choice, by keys at the timed choice, at the planner and with
//   the backlog open, and the message window's Qロード button, load the
//   quick save at once, and the play goes on from there. A start at the
//   title then asks the same load at the title, in its settings and at its
//   gallery, which changes nothing, and during the gallery's replay, which
//   loads the story as a story: its third line is where the next start
//   finds it.
// - The 3D walk and the RPG battle (waits/): the play quits during the
//   walk; the next start finds the walk whole, plays on, loads the quick
//   save by keys on the walk's last line to go to the RPG town and quits in
//   its battle; the third start finds the field with the hero on the
//   battle's cell and the mage behind him (her box against the golden's,
//   which the frame's tolerance alone would miss), walks him into the next battle
//   and loads the quick save by keys there: chapter 2's choice comes back
//   as on the walk's line (the resume point is then put back). Without a
//   window manager a fourth start, made as a player makes it (no test switches, no click),
//   walks the resumed hero by keys into the grass's next battle.
// - The 2D stages (waits/stages/): the play quits in the stars game; the
//   next start finds it and wins it, loads the quick save made at chapter
//   2's choice by keys on the win line and quits in the shoot-'em-up; the
//   third finds the shoot-'em-up started afresh, loads by the mouse on its
//   line over the open game and quits in the platform stage's first run,
//   past the checkpoint's flag and short of the half-way trigger; the
//   fourth finds that run at the flag, without the second run's snow (two
//   frames apart show nothing moved), plays it to its half-way line, still
//   without snow, and loads there by the Qロード button.
// Every resumed wait and every screen after a load is a checkpoint of the
// steps, compared with its golden (x11-NAME.png beside the steps), the same
// for both ways out.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "e2e/e2e_support.h"
#include "e2e/x11_input_driver.h"
#include "e2e/x11_window_manager.h"
#include "platform/files.h"
#include "runtime/save/slots/quick_resume.h"
#include "runtime/save/system/system_save.h"
#include "runtime/save/visual/visual_state.h"
#include "runtime/screens/gallery_services.h"
#include "save/fake_visual_host.h"
#include "text/golden_image.h"

namespace torvex {
namespace {

namespace fs = std::filesystem;

// Real input lands a frame late now and then, as in the other real-input
// plays.
const GoldenTolerance kRealInput{2, 0.001};

// A figure of a checkpoint's frame too small for the frame's tolerance to
// see: its box (in the golden's pixels) must match the golden's nearly
// pixel for pixel, and a copy of the frame with the box painted over by
// what lies a cell to its right must not.
struct OwnBox {
  const char* checkpoint;
  const char* what;
  e2e::PixelBox box;
  int cell = 16;
};

// One start of a play: its steps files (under tests/data/e2e/, in order),
// what its log must show in order, what it must not show (a quit that
// answered for the player, a save refused), how many quick loads it makes,
// whether it starts at the title (below), whether the next start finds
// the resume point this one found (its load took the story elsewhere, and
// the file is put back), the figures checked box by box and the pairs of
// checkpoints of a running stage between which nothing may move above the
// message window (falling snow would). A start with no steps is made as a player makes it
// (PlayAsAPlayer, below).
struct Start {
  std::vector<const char*> steps;
  std::vector<std::string> marks;
  std::vector<std::string> never;
  std::size_t loads = 0;
  bool at_title = false;
  bool resume_kept = false;
  std::vector<OwnBox> boxes = {};
  std::vector<std::pair<const char*, const char*>> still = {};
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
const Start kWaitStarts[] = {
    {{"quit_waits/1-chapter1-choice.txt"}, {"[選択肢] 抜ける: \"\"", kRunLeft}, {"表示: \"先へ進みます。\""}},
    {{"quit_waits/2-click-wait.txt"}, {"表示: \"先へ進みます。\"", kRunLeft}, {"表示: \"夕焼けの丘に着きました。\""}},
    {{"quit_waits/3-chapter2-choice.txt"}, {"[選択肢] 抜ける: \"\"", kRunLeft}, {"[Game2D] begin"}},
    {{"quit_waits/4-timed-choice.txt"},
     {"[シナリオ] 選択肢の制限時間 8000ms", "[選択肢] 抜ける: \"\"", kRunLeft},
     {"[Game2D] begin", "時間切れ", "町の灯りの中へ歩いていきます。"},
     2},
    {{"quit_waits/5-sim-planner.txt"},
     {"[シナリオ] 選択肢の制限時間 8000ms", "[Sim] 設定を読んだ", "[BacklogUI] Closed", kRunLeft},
     {"時間切れ", "町の灯りの中へ歩いていきます。", "予定表を出せませんでした", "[Sim] 第 1 週", "週が終わりました"},
     3},
    {{"quit_waits/6-sim-again.txt"},
     {kLoaded, "[Sim] 第 1 週: 予定 lesson"},
     {"予定表を出せませんでした", "週が終わりました", "[Sim] 第 2 週"},
     1},
    // The title, its settings and its gallery load nothing: the one load is
    // the replay's, after both screens closed.
    {{"quit_waits/7-title-gallery.txt"},
     {"[Screen] Show 終了: settings", "[Screen] Show 終了: gallery", kLoaded, kRunLeft},
     {"回想の場面を見終えた"},
     1,
     true},
    {{"quit_waits/8-pages-again.txt"}, {"[QuickResume] LoadState: scriptPath=scenario/pages.txt "}, {}},
};

const std::string kRefused = "ゲームの途中ではセーブできません";

const Start kWalkStarts[] = {
    {{"quit_waits/1-chapter1-choice.txt", "waits/1-title-to-walk.txt"},
     {"[QuickSave] SaveState", "[3D action] 開始"},
     {"表示: \"また今度、ゆっくり歩きましょう。\""}},
    // The battle meets the hero on cell 2,2 (the seed is fixed).
    {{"waits/2-walk-resumed-to-town.txt", "waits/rpg_battle_steps.txt"},
     {"[QuickResume] LoadState: scriptPath=scenario/chapter3.txt label=hillwalk ",
      "[Script] ExecFile 開始: system/HillWalk.txt", "[3D action] 開始", "[TestSteps] チェックポイント walk3d-resumed",
      "[3D action] 終了: cancel", "[Script] Scene3D.runAction -> cancel", "表示: \"また今度、ゆっくり歩きましょう。\"",
      kLoaded, "[Game2D] 戦闘: slime_pair"},
     {"表示: \"町の外に出ました。\""},
     1},
    // The resumed field's next battle, ended by the quick load. The mage
    // stands on the cell behind the hero (2,1), above him: the part of her
    // the hero leaves in view.
    {{"waits/rpg_resumed_steps.txt"},
     {"[QuickResume] LoadState: scriptPath=scenario/rpgtown.txt ", "[Script] RpgTown restored on field at 2,2\n",
      "[TestSteps] チェックポイント rpg-resumed", "[Game2D] 戦闘: slime_pair", kLoaded,
      "[選択肢] 選ぶのを待つ（7 個）", "[TestSteps] チェックポイント qload-keys-rpg-battle"},
     {},
     1,
     false,
     true,
     {{"rpg-resumed", "the mage behind the hero", {256, 116, 272, 135}}}},
    // The same field resumed once more, as a player: the keys walk the hero
    // in the grass, with no click, until a battle meets him.
    {{},
     {"[QuickResume] LoadState: scriptPath=scenario/rpgtown.txt ", "[Script] RpgTown restored on field at 2,2\n",
      "[Game2D] 戦闘: slime_pair", "[Shutdown] 完了"},
     {}},
};

const Start kStageStarts[] = {
    {{"quit_waits/1-chapter1-choice.txt", "waits/stages/1-title-to-stars.txt"},
     {"[QuickSave] SaveState", "[Script] stars fly", "[QuickResume] SaveState"},
     {kRefused}},
    {{"waits/stages/2-stars-resumed-to-shooter.txt"},
     {"[QuickResume] LoadState: scriptPath=scenario/pages.txt ", "再構築しました（フリーモード・stars",
      "[TestSteps] チェックポイント stars-resumed", "[Script] stars caught star3 (3)",
      "[Game2D] g2d_run system/stars → clear", "表示: \"三つの星をつかまえました。", kLoaded,
      "[Script] shooter intro score 0", "[QuickResume] SaveState"},
     {kRefused, "星は逃げてしまいました"},
     1},
    {{"waits/stages/3-shooter-resumed-to-platform.txt"},
     {"[QuickResume] LoadState: scriptPath=scenario/shooter.txt ", "[Script] shooter waves",
      "[TestSteps] チェックポイント shooter-resumed", "[Script] shooter intro score 0", "表示: \"来ました！", kLoaded,
      "[Script] platform map 1", "[QuickResume] SaveState"},
     {kRefused, "やられてしまいました"},
     1},
    // Built again at the flag, past the slime (its 100 points and the one
    // thing used up) and short of the trigger: the first run again, with
    // its half-way line and without the second run's snow.
    {{"waits/stages/4-platform-resumed.txt"},
     {"[QuickResume] LoadState: scriptPath=scenario/platform.txt ",
      "再構築しました（アクション・Platform・マップ platform1・チェックポイント mid・点 100・使った物 1）",
      "[Script] platform restored", "[TestSteps] チェックポイント platform-resumed",
      "[Script] platform half score 100", "表示: \"半分まで来ました。", "[TestSteps] チェックポイント platform-resumed-half",
      kLoaded},
     {"天気の粒"},
     1,
     false,
     false,
     {},
     {{"platform-resumed", "platform-resumed-later"}}},
};

// A play: its name, its starts and where its goldens are.
struct Play {
  const char* name;
  std::span<const Start> starts;
  const char* goldens;
};

const Play kPlays[] = {
    {"ChoicesAndScreens", kWaitStarts, "quit_waits/x11-"},
    {"WalkAndBattle", kWalkStarts, "waits/x11-"},
    {"Stages", kStageStarts, "waits/stages/x11-"},
};

// A start as a player makes it, without a window manager: none of the test
// switches (nothing focuses the window for the player, and the 2D game reads
// its keys from the window in front only), no steps, the pointer over the
// place where the window opens. Once the resumed field is up, xdotool taps
// Down and Up every 400 ms, at most 150 times, until a battle meets the
// hero; then SIGTERM ends the program. Keys that wait for a first click
// never start the battle.
void PlayAsAPlayer(const fs::path& work, const Start& start) {
  const fs::path output = work / "output.txt";
  e2e::XServer x;
  std::string why;
  ASSERT_TRUE(x.Start(work / "home", false, &why)) << why;
  ASSERT_EQ(e2e::RunTool({"xdotool", "mousemove", "640", "360"}, x.env()), 0);
  e2e::XInputDriver driver(x, false);
  e2e::ProgramRun run = e2e::RealInputRun(work, "", x, driver, 300);
  run.extra_env.push_back("TORVEX_TEST_NO_ACTIVATE=0");
  int taps = 0;
  bool sent = false;
  auto last = std::chrono::steady_clock::now();
  run.poll = [&](pid_t pid) {
    if (sent || std::chrono::steady_clock::now() - last < std::chrono::milliseconds(400)) return;
    last = std::chrono::steady_clock::now();
    std::string log;
    ReadWholeFileText(output.string(), &log);
    if (log.find("[Game2D] 戦闘") != std::string::npos || taps >= 150) {
      sent = kill(pid, SIGTERM) == 0;
    } else if (log.find("[Script] RpgTown restored on field") != std::string::npos) {
      ++taps;
      e2e::RunTool({"xdotool", "key", "--delay", "120", "Down", "Up"}, x.env());
    }
  };
  ASSERT_EQ(e2e::RunPlay(work, run), 0);
  std::string log;
  ASSERT_TRUE(ReadWholeFileText(output.string(), &log));
  EXPECT_NE(e2e::ExpectInOrder(log, start.marks), std::string::npos)
      << taps << " taps; " << e2e::TailOf(output.string(), 3000);
}

// Each box of the start against its golden, and a copy with the box
// painted over, as if the figure were missing or hidden, against it too.
void ExpectOwnBoxesSeen(const Start& start, const fs::path& captures, const std::string& goldens) {
  // A frame that lands late moves nothing in these boxes; a few pixels of
  // rounding are let through, far fewer than a figure has.
  constexpr int kAllowed = 6;
  for (const OwnBox& own : start.boxes) {
    SCOPED_TRACE(own.what);
    const ImageBgra frame = e2e::ScaleDesignArea(e2e::LoadCapture(captures, own.checkpoint));
    if (std::getenv("TORVEX_UPDATE_GOLDEN") != nullptr) continue;
    const std::string golden_file = std::string(TORVEX_E2E_DATA_DIR) + "/" + goldens + own.checkpoint + ".png";
    ImageBgra golden;
    ASSERT_EQ(DecodeImageFile(golden_file, &golden), ImageCodecStatus::kOk) << golden_file;
    const e2e::PixelBox& b = own.box;
    EXPECT_LE(e2e::CountUnlikePixelsIn(frame, golden, b, 2), kAllowed) << own.checkpoint;
    ImageBgra painted = frame;
    for (int y = b.top; y < b.bottom; ++y) {
      for (int x = b.left; x < b.right; ++x) {
        std::copy_n(&frame.pixels[static_cast<std::size_t>(y) * frame.stride + (x + own.cell) * 4], 4,
                    &painted.pixels[static_cast<std::size_t>(y) * painted.stride + x * 4]);
      }
    }
    EXPECT_GT(e2e::CountUnlikePixelsIn(painted, golden, b, 2), kAllowed) << own.checkpoint << " painted over";
  }
}

// Nothing moved between each pair of the start's checkpoints above the
// message window (500 of the 720 design rows).
void ExpectStillBetween(const Start& start, const fs::path& captures) {
  for (const auto& [first, later] : start.still) {
    const ImageBgra a = e2e::ScaleDesignArea(e2e::LoadCapture(captures, first));
    const ImageBgra b = e2e::ScaleDesignArea(e2e::LoadCapture(captures, later));
    EXPECT_EQ(e2e::CountUnlikePixels(a, b, a.height * 500 / 720, 2), 0) << first << " to " << later;
  }
}

class SampleQuitAtWaitsRealInputTest : public ::testing::TestWithParam<std::tuple<int, bool>> {};

TEST_P(SampleQuitAtWaitsRealInputTest, EachNextStartFindsTheWaitTheQuitLeft) {
  const Play& play = kPlays[std::get<0>(GetParam())];
  const bool close_box = std::get<1>(GetParam());
  if (const char* tool = e2e::MissingRealInputTool(close_box)) GTEST_SKIP() << tool << " is not installed";
  const std::string name = std::string(play.name) + (close_box ? "CloseBox" : "Sigterm");
  const fs::path work = fs::path(TORVEX_E2E_WORK_DIR) / ("QuitAt" + name);
  const fs::path game = e2e::LayOutSampleGame(work), output = work / "output.txt";
  fs::create_directories(work / "captures");
  const fs::path data = TORVEX_E2E_DATA_DIR;
  for (const Start& start : play.starts) {
    if (start.steps.empty()) {
      // Under a window manager the manager hands the window the keyboard.
      SCOPED_TRACE("as a player");
      if (!close_box) PlayAsAPlayer(work, start);
      continue;
    }
    SCOPED_TRACE(start.steps.back());
    // Every start but the last ends with the quit: the close box, or SIGTERM
    // once the steps are through (their last step's capture is written).
    const fs::path quit_here = work / "captures" / "quit-here.png";
    fs::remove(quit_here);
    std::string steps;
    for (const char* file : start.steps) {
      std::string part;
      ASSERT_TRUE(ReadWholeFileText((data / file).string(), &part)) << file;
      steps += part;
    }
    const bool quits = steps.find("\nquit\n") == std::string::npos;
    if (quits) steps += close_box ? "close\n" : "checkpoint quit-here\n";
    if (start.at_title) AtTheTitleWithTheNightSeen(game);
    if (HasFatalFailure()) return;
    const fs::path resume = game / "save" / "quickresume.dat", resume_found = work / "quickresume-found.dat";
    if (start.resume_kept) fs::copy_file(resume, resume_found, fs::copy_options::overwrite_existing);
    const fs::path steps_file = work / fs::path(start.steps.back()).filename();
    ASSERT_TRUE(WriteWholeFile(steps_file.string(), steps));

    e2e::XServer x;
    std::string why;
    ASSERT_TRUE(x.Start(work / "home", close_box, &why)) << why;
    e2e::XInputDriver driver(x, close_box);
    e2e::ProgramRun run = e2e::RealInputRun(work, steps_file.string(), x, driver, 300);
    run.extra_env.push_back("TORVEX_G2D_TEST_INPUT=1");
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
    if (quits && close_box) e2e::ExpectInOrder(log, {"[MainWindow] 閉じる操作を受けました"});
    if (quits && !close_box) e2e::ExpectInOrder(log, {"[TestSteps] チェックポイント quit-here", "[Shutdown] 完了"});
    for (const std::string& line : start.never) EXPECT_EQ(log.find(line), std::string::npos) << line;
    EXPECT_EQ(e2e::CountOf(log, kLoaded), start.loads);
    EXPECT_EQ(log.find("[TestSteps] 失敗"), std::string::npos);
    if (start.resume_kept) fs::copy_file(resume_found, resume, fs::copy_options::overwrite_existing);
    for (const char* file : start.steps) {
      const std::string data_steps = (data / file).string();
      e2e::ExpectCheckpointsMatch(data_steps, work / "captures", "QuitAt" + name, play.goldens, kRealInput);
      e2e::ExpectAlteredCopiesFail(data_steps, work / "captures", work / "altered", play.goldens, kRealInput);
    }
    ExpectOwnBoxesSeen(start, work / "captures", play.goldens);
    ExpectStillBetween(start, work / "captures");
  }
}

INSTANTIATE_TEST_SUITE_P(QuitBy, SampleQuitAtWaitsRealInputTest,
                         ::testing::Combine(::testing::Range(0, static_cast<int>(std::size(kPlays))), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<int, bool>>& info) {
                           return std::string(kPlays[std::get<0>(info.param)].name) +
                                  (std::get<1>(info.param) ? "_CloseBoxUnderOpenbox" : "_SigtermWithoutWindowManager");
                         });

// The mean of the three channels over a rectangle of the picture.
double MeanLight(const ImageBgra& picture, int x, int y, int w, int h) {
  double sum = 0;
  int count = 0;
  for (int py = y; py < std::min(y + h, picture.height); ++py) {
    for (int px = x; px < std::min(x + w, picture.width); ++px) {
      const std::uint8_t* p = picture.pixels.data() + static_cast<std::size_t>(py) * picture.stride + px * 4;
      sum += (p[0] + p[1] + p[2]) / 3.0;
      ++count;
    }
  }
  return count > 0 ? sum / count : 0;
}

// The pointer left on chapter 1's first band when the game was quit
// (SIGTERM without a window manager, Alt+F4 under openbox): the next start,
// made as a player makes it, resumes at the choice and places the pointer
// on that band, where it already is. The band lights all the same, as the
// window's pixels on the X server show, and the pointer stayed where it was.
class SampleResumedChoicePointerTest : public ::testing::TestWithParam<bool> {};

TEST_P(SampleResumedChoicePointerTest, ThePlacedPointerLightsTheFirstBand) {
  const bool close_box = GetParam();
  if (const char* tool = e2e::MissingRealInputTool(close_box)) GTEST_SKIP() << tool << " is not installed";
  const fs::path work =
      fs::path(TORVEX_E2E_WORK_DIR) / (close_box ? "ResumedChoicePointerCloseBox" : "ResumedChoicePointerSigterm");
  const fs::path game = e2e::LayOutSampleGame(work), output = work / "output.txt";
  fs::create_directories(work / "captures");
  e2e::XServer x;
  std::string why;
  ASSERT_TRUE(x.Start(work / "home", close_box, &why)) << why;
  std::string steps;
  ASSERT_TRUE(ReadWholeFileText(std::string(TORVEX_E2E_DATA_DIR) + "/quit_waits/pointer-on-band.txt", &steps));
  steps += close_box ? "close\n" : "checkpoint quit-here\n";
  const fs::path steps_file = work / "pointer-on-band.txt";
  ASSERT_TRUE(WriteWholeFile(steps_file.string(), steps));
  {
    e2e::XInputDriver driver(x, close_box);
    e2e::ProgramRun run = e2e::RealInputRun(work, steps_file.string(), x, driver, 300);
    run.args = e2e::StartAt("scenario/chapter1.txt", "begin");
    bool sent = false;
    run.poll = [&](pid_t pid) {
      driver.Poll(pid);
      if (!close_box && !sent && fs::exists(work / "captures" / "quit-here.png")) sent = kill(pid, SIGTERM) == 0;
    };
    ASSERT_EQ(e2e::RunPlay(work, run), 0) << e2e::TailOf(output.string(), 4000);
    EXPECT_TRUE(driver.failures().empty());
    std::string log;
    ASSERT_TRUE(ReadWholeFileText(output.string(), &log));
    ASSERT_NE(e2e::ExpectInOrder(log, {"[選択肢] 選ぶのを待つ（2 個）", "[選択肢] 抜ける: \"\"", kRunLeft}),
              std::string::npos);
  }
  // xdotool's "x:X y:Y screen:S window:W": the place, without the window under it.
  const auto place = [](const std::string& location) { return location.substr(0, location.find(" screen:")); };
  std::string before, after;
  ASSERT_EQ(e2e::RunTool({"xdotool", "getmouselocation"}, x.env(), &before), 0);

  e2e::XInputDriver driver(x, close_box);
  e2e::ProgramRun run = e2e::RealInputRun(work, "", x, driver, 120);
  run.extra_env.push_back("TORVEX_TEST_NO_ACTIVATE=0");
  std::optional<std::chrono::steady_clock::time_point> choice_since;
  double lit = 0, unlit = 0;
  bool read = false, sent = false;
  std::string sizes;
  auto last_look = std::chrono::steady_clock::now();
  run.poll = [&](pid_t pid) {
    if (sent || !e2e::PastLineBy(output, "[選択肢] 選ぶのを待つ（2 個）", std::chrono::milliseconds(500), &choice_since) ||
        std::chrono::steady_clock::now() - last_look < std::chrono::milliseconds(200)) {
      return;
    }
    last_look = std::chrono::steady_clock::now();
    // What the screen shows of the client area (a frame may push part of
    // it off the screen), looked at until the band lights or ten seconds
    // have passed (the placement waits for the list's show animation).
    const ImageBgra shown =
        e2e::ShownClientArea(x, e2e::MainWindowAmong(x.display(), e2e::ShownWindowsOf(pid, x.env())));
    sizes = std::to_string(shown.width) + "x" + std::to_string(shown.height);
    if (shown.width >= 520 && shown.height == 720) {
      // Inside the first band (design 280..1000 x 200..254) and the second
      // (266..320), clear of their labels.
      lit = MeanLight(shown, 300, 205, 200, 40);
      unlit = MeanLight(shown, 300, 271, 200, 40);
      read = true;
    }
    if (!(lit > unlit + 20.0) && std::chrono::steady_clock::now() - *choice_since < std::chrono::seconds(10)) return;
    e2e::RunTool({"xdotool", "getmouselocation"}, x.env(), &after);
    sent = kill(pid, SIGTERM) == 0;
  };
  ASSERT_EQ(e2e::RunPlay(work, run), 0) << e2e::TailOf(output.string(), 4000);
  std::string log;
  ASSERT_TRUE(ReadWholeFileText(output.string(), &log));
  ASSERT_NE(e2e::ExpectInOrder(log, {"[QuickResume] LoadState: scriptPath=scenario/chapter1.txt",
                                     "[選択肢] 選ぶのを待つ（2 個）"}),
            std::string::npos)
      << e2e::TailOf(output.string(), 4000);
  EXPECT_EQ(log.find("[Cursor] カーソルを動かしません"), std::string::npos) << "the placement was refused";
  ASSERT_TRUE(read) << "the client area shown is " << sizes;
  EXPECT_EQ(place(after), place(before)) << "the placement moved the pointer: it was not left on the band";
  EXPECT_GT(lit, unlit + 20.0) << "the first band is not lit";
}

INSTANTIATE_TEST_SUITE_P(QuitBy, SampleResumedChoicePointerTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "CloseBoxUnderOpenbox" : "SigtermWithoutWindowManager");
                         });

// A close of the window at chapter 1's choice while the chapter's theme
// plays (the sample's own sounds, heard): the close box (Alt+F4) under
// openbox, and without a window manager the close message one would send.
// The closing fade stops the theme before the resume point is written, yet
// the next start's choice plays it again, as after SIGTERM, not the title's
// music.
class SampleCloseKeepsTheMusicTest : public ::testing::TestWithParam<bool> {};

TEST_P(SampleCloseKeepsTheMusicTest, TheNextStartPlaysTheMusicPlayingAtTheClose) {
  const bool window_manager = GetParam();
  if (const char* tool = e2e::MissingRealInputTool(window_manager)) GTEST_SKIP() << tool << " is not installed";
  const fs::path work = fs::path(TORVEX_E2E_WORK_DIR) / (window_manager ? "CloseMusicOpenbox" : "CloseMusicBare");
  e2e::LayOutDamagedSampleGame(work, [](const fs::path& folder) { e2e::CopySampleSounds(folder); });
  fs::create_directories(work / "captures");
  const std::string theme = "[Sound::BGM::Play] path=\"sound/bgm/chapter.wav\"";
  std::string steps;
  ASSERT_TRUE(ReadWholeFileText(std::string(TORVEX_E2E_DATA_DIR) + "/quit_waits/1-chapter1-choice.txt", &steps));
  const fs::path close_steps = work / "close-at-choice.txt", next_steps = work / "next-start.txt";
  ASSERT_TRUE(WriteWholeFile(close_steps.string(), steps + "close\n"));
  ASSERT_TRUE(WriteWholeFile(next_steps.string(), "wait-log [選択肢] 選ぶのを待つ（2 個）\nwait-frames 10\nquit\n"));
  e2e::XServer x;
  std::string why;
  ASSERT_TRUE(x.Start(work / "home", window_manager, &why)) << why;
  std::string log;
  {
    e2e::XInputDriver driver(x, window_manager);
    e2e::ProgramRun run = e2e::RealInputRun(work, close_steps.string(), x, driver, 300);
    ASSERT_EQ(e2e::RunPlay(work, run), 0) << e2e::TailOf(run.output, 4000);
    EXPECT_TRUE(driver.failures().empty());
    ASSERT_TRUE(ReadWholeFileText(run.output, &log));
    ASSERT_NE(e2e::ExpectInOrder(log, {theme, "[選択肢] 選ぶのを待つ（2 個）", "[MainWindow] 閉じる操作を受けました",
                                       "[QuickResume] SaveState"}),
              std::string::npos)
        << e2e::TailOf(run.output, 4000);
  }
  e2e::XInputDriver driver(x, window_manager);
  e2e::ProgramRun run = e2e::RealInputRun(work, next_steps.string(), x, driver, 300);
  run.output = (work / "next_output.txt").string();
  ASSERT_EQ(e2e::RunPlay(work, run), 0) << e2e::TailOf(run.output, 4000);
  EXPECT_TRUE(driver.failures().empty());
  ASSERT_TRUE(ReadWholeFileText(run.output, &log));
  EXPECT_EQ(log.find("[TestSteps] 失敗"), std::string::npos) << e2e::TailOf(run.output, 4000);
  EXPECT_NE(e2e::ExpectInOrder(log, {"[QuickResume] LoadState: scriptPath=scenario/chapter1.txt", theme,
                                     "[選択肢] 選ぶのを待つ（2 個）"}),
            std::string::npos)
      << "the resumed choice does not play the music of the close: " << e2e::TailOf(run.output, 4000);
}

INSTANTIATE_TEST_SUITE_P(CloseBy, SampleCloseKeepsTheMusicTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "CloseBoxUnderOpenbox" : "CloseNoticeWithoutWindowManager");
                         });

const std::string kTitleMusic = "sound/bgm/title.ogg";

// The music left playing by a load of the resume file or quick save at
// `path` that starts while the title's music plays: empty when the load
// stops it.
std::string MusicAfterALoadAtTheTitle(const fs::path& path, const std::string& kind) {
  ResumeState state;
  if (!LoadState(path.string(), kind, &state)) {
    ADD_FAILURE() << path << " cannot be read";
    return "(unread)";
  }
  test::FakeVisualHost host;
  host.screen.bgm_name = kTitleMusic;
  EXPECT_TRUE(VisualState::Deserialize(state.visualBlob)) << path;
  return host.screen.bgm_name;
}

// A line that plays no music (the sample's opening, which stops the title's
// music in place of starting its theme), reached from the title as a player
// does, and closed there: by the close box (Alt+F4) under openbox, and without a
// window manager by the close message one would send. At every start after
// it the title plays its music before it loads the resume point, and the
// load stops it; the resume point of the next close names no music, so the
// start after that shows the line in silence, not under the title's music,
// and a quick save made there and loaded is silent as well.
class SampleSilentLineStaysSilentTest : public ::testing::TestWithParam<bool> {};

TEST_P(SampleSilentLineStaysSilentTest, TwoStartsLaterTheTitlesMusicDoesNotPlayOverTheLine) {
  const bool window_manager = GetParam();
  if (const char* tool = e2e::MissingRealInputTool(window_manager)) GTEST_SKIP() << tool << " is not installed";
  const fs::path work = fs::path(TORVEX_E2E_WORK_DIR) / (window_manager ? "SilentLineOpenbox" : "SilentLineBare");
  const fs::path game = e2e::LayOutDamagedSampleGame(work, [](const fs::path& folder) {
    e2e::CopySampleSounds(folder);
    const fs::path opening = folder / "script" / "scenario" / "opening.txt";
    std::string text;
    ASSERT_TRUE(ReadWholeFileText(opening.string(), &text));
    for (const auto& [line, instead] : {std::pair<std::string, std::string>{"bgm sound/bgm/chapter.wav 500\n", "bgm_stop\n"},
                                        {"bgm_play sound/bgm/chapter.wav keep=1\n", ""}}) {
      const std::size_t at = text.find(line);
      ASSERT_NE(at, std::string::npos) << line;
      text.replace(at, line.size(), instead);
    }
    ASSERT_TRUE(WriteWholeFile(opening.string(), text));
  });
  const fs::path audio = work / "audio", resume = game / "save" / "quickresume.dat";
  fs::create_directories(work / "captures");
  fs::create_directories(audio);
  e2e::XServer x;
  std::string why;
  ASSERT_TRUE(x.Start(work / "home", window_manager, &why)) << why;
  const std::string data = std::string(TORVEX_E2E_DATA_DIR) + "/silent_line/";
  const auto start = [&](const std::string& steps, const std::string& output,
                         const std::function<void(e2e::ProgramRun*)>& adjust) {
    e2e::XInputDriver driver(x, window_manager);
    e2e::ProgramRun run = e2e::RealInputRun(work, data + steps, x, driver, 300);
    run.output = (work / output).string();
    if (adjust) adjust(&run);
    EXPECT_EQ(e2e::RunPlay(work, run), 0) << e2e::TailOf(run.output, 4000);
    EXPECT_TRUE(driver.failures().empty());
    std::string log;
    EXPECT_TRUE(ReadWholeFileText(run.output, &log));
    EXPECT_EQ(log.find("[TestSteps] 失敗"), std::string::npos) << e2e::TailOf(run.output, 4000);
    return log;
  };
  const std::string title_plays = "[Sound::BGM::Play] path=\"" + kTitleMusic + "\"";
  const std::string closed = "[MainWindow] 閉じる操作を受けました";
  const std::string resumed = "[QuickResume] LoadState: scriptPath=scenario/opening.txt";

  const std::string first = start("1-title-to-line.txt", "output-1.txt", {});
  e2e::ExpectInOrder(first, {title_plays, "[Title] Show() 開始", closed, "[QuickResume] SaveState"});
  EXPECT_EQ(MusicAfterALoadAtTheTitle(resume, "QuickResume"), "") << "the close at the silent line";

  const std::string second = start("2-resumed-line.txt", "output-2.txt", {});
  e2e::ExpectInOrder(second, {title_plays, resumed, closed, "[QuickResume] SaveState"});
  EXPECT_EQ(MusicAfterALoadAtTheTitle(resume, "QuickResume"), "")
      << "the close of the start that played the title's music";

  // The third start's sound: the title's music on a player of its own, whose
  // capture holds what it played up to the resumed line and must stay
  // silent after it.
  std::uintmax_t captured_at_line = 0;
  bool at_line = false;
  const std::string third = start("3-saved-and-loaded.txt", "output-3.txt", [&](e2e::ProgramRun* run) {
    run->extra_env.push_back("SDL_AUDIODRIVER=disk");
    run->extra_env.push_back("TORVEX_AUDIO_CAPTURE_DIR=" + audio.string());
    run->poll = [&, driven = run->poll, output = run->output](pid_t pid) {
      driven(pid);
      std::string log;
      if (at_line || !ReadWholeFileText(output, &log)) return;
      const std::size_t load = log.find("[QuickResume] LoadState");
      if (load == std::string::npos || log.find("ShowText 結果=成功、クリック待ち", load) == std::string::npos) return;
      const std::vector<fs::path> players = e2e::CapturesOf(audio, "player");
      if (players.empty()) return;
      captured_at_line = fs::file_size(players.front());
      at_line = true;
    };
  });
  e2e::ExpectInOrder(third, {title_plays, resumed, "[QuickSave] SaveState", "[QuickSave] LoadState", closed,
                             "[QuickResume] SaveState"});
  ASSERT_TRUE(at_line) << "the resumed line was not seen with the title's music captured";
  const std::vector<fs::path> players = e2e::CapturesOf(audio, "player");
  ASSERT_FALSE(players.empty());
  const std::vector<float> title = e2e::ReadCapture(players.front());
  const std::size_t line = static_cast<std::size_t>(captured_at_line / 8);
  constexpr std::size_t kLastBuffer = 4800;  // a tenth of a second
  ASSERT_LE(line, title.size());
  EXPECT_GT(e2e::PeakOf(title, 0, line), 0.05f) << "the title's music was not heard before the load";
  EXPECT_LT(e2e::PeakOf(title, line + kLastBuffer, title.size()), 1e-3f)
      << "the title's music plays on over the silent line (" << title.size() - line << " samples after it)";
  EXPECT_EQ(MusicAfterALoadAtTheTitle(game / "save" / "quicksave.dat", "QuickSave"), "") << "the quick save";
  EXPECT_EQ(MusicAfterALoadAtTheTitle(resume, "QuickResume"), "") << "the close after the quick load";
}

INSTANTIATE_TEST_SUITE_P(CloseBy, SampleSilentLineStaysSilentTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "CloseBoxUnderOpenbox" : "CloseNoticeWithoutWindowManager");
                         });


}  // namespace
}  // namespace torvex
