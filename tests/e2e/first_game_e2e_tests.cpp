// The tutorial's game (examples/first-game, docs/making-a-game.md) played by
// the real torvex program from its title to its end: the story with its
// quick save and load and its choice, the 2D stage, the RPG town with its
// shop and battle, the tactics battle, the sim week, the 3D view and a walk
// in it, the sunset kept for the gallery and the save into slot 1; then the
// title's つづきから from that slot, its gallery and its 終了. Once
// with synthetic steps and once each with real X input without and under
// openbox (tests/data/e2e/first_game/steps.txt); the frames of each run are
// compared with their goldens. The tutorial's own shell commands lay the
// game out and play those steps as the tutorial writes them. The tutorial's
// broken reference (an actor whose class the class table lacks) is shown to
// give the message the tutorial quotes, and a misspelt column is noted. And
// the tutorial shows every file of the game whole or names it, so it cannot
// drift from the game it describes. Its settings screen, with synthetic
// steps, with real clicks and by the tutorial's commands, raises a step that
// the next start finds kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "e2e/e2e_support.h"
#include "e2e/x11_input_driver.h"
#include "image/image_test_util.h"
#include "platform/files.h"

namespace torvex {
namespace {

namespace fs = std::filesystem;

const std::string kSteps = std::string(TORVEX_E2E_DATA_DIR) + "/first_game/steps.txt";
// The top row of the choice's second band (720 x 56 at x 280), in design pixels.
constexpr int kSecondBandTop = 264;

// A fresh copy of the tutorial's game with the program beside it, under the
// work folder of this name; the work folder.
fs::path LayOutFirstGame(const std::string& name) {
  const fs::path work = fs::path(TORVEX_E2E_WORK_DIR) / name;
  fs::remove_all(work);
  fs::create_directories(work / "captures");
  fs::copy(TORVEX_FIRST_GAME_DIR, work / "game", fs::copy_options::recursive);
  e2e::PlaceProgram(work / "game");
  return work;
}

// The tutorial's fenced block of the language (```sh, ```txt) that holds
// `text`; empty when none does.
std::string TutorialBlock(const std::string& language, const std::string& text) {
  std::string tutorial;
  EXPECT_TRUE(ReadWholeFileText(TORVEX_TUTORIAL_FILE, &tutorial));
  const std::string fence = "```" + language + "\n";
  for (std::size_t open = tutorial.find(fence); open != std::string::npos; open = tutorial.find(fence, open + 1)) {
    const std::size_t start = open + fence.size();
    const std::size_t close = tutorial.find("```", start);
    if (close == std::string::npos) break;
    const std::string block = tutorial.substr(start, close - start);
    if (block.find(text) != std::string::npos) return block;
  }
  ADD_FAILURE() << "the tutorial has no " << language << " block with " << text;
  return {};
}

std::string TutorialShellBlock(const std::string& text) { return TutorialBlock("sh", text); }

// Plays the game laid out under `work` with the test steps of the file
// `steps` (and the program arguments `args`) to its end with code 0; its
// output.
std::string PlaySteps(const fs::path& work, const std::string& steps, std::vector<std::string> args = {}) {
  e2e::ProgramRun run;
  run.program = (work / "game" / "torvex").string();
  run.args = std::move(args);
  run.extra_env = e2e::TestRunEnvironment(work, steps, work / "captures");
  run.output = (work / "output.txt").string();
  run.seconds = 120;
  EXPECT_EQ(e2e::RunProgram(run), 0) << e2e::TailOf((work / "game" / "torvex_diag.log").string(), 4000);
  std::string output;
  EXPECT_TRUE(ReadWholeFileText(run.output, &output));
  return output;
}

// Steps that start the story from the title and quit at its first click
// wait, written into `work`; the steps file.
std::string FirstLineSteps(const fs::path& work) {
  const std::string steps = (work / "steps.txt").string();
  EXPECT_TRUE(WriteWholeFile(steps,
                             "wait-log [Title] Show() 開始\n"
                             "click 640 430\n"
                             "wait-log ShowText 結果=成功、クリック待ち\n"
                             "quit\n"));
  return steps;
}

// Steps that start the story from the title, click its first line away and
// quit once the log shows `line`, written into `work`; the steps file.
std::string PastTheFirstLineSteps(const fs::path& work, const std::string& line) {
  const std::string steps = (work / "steps.txt").string();
  EXPECT_TRUE(WriteWholeFile(steps,
                             "wait-log [Title] Show() 開始\n"
                             "click 640 430\n"
                             "wait-log ShowText 結果=成功、クリック待ち\n"
                             "wait-text\n"
                             "click 640 640\n"
                             "wait-log " + line + "\n"
                             "quit\n"));
  return steps;
}

// The story's branch on the game variable its save script set (end.txt's
// gs_if, which went on at *saved): a value handed from a system script to
// the scenario, whose own variables the script's System.setVarInt does not
// reach.
const char* const kSavedBranch = "gs_if (行 13)\n[シナリオ] コマンド[11] *saved (行 16)\n";

// What every play of the steps shows in the program's output, in order;
// the sounds the game has none of are told once a 2D run, never tried.
void ExpectTheGamePlayed(const std::string& output) {
  e2e::ExpectInOrder(output, {"表示: \"こんにちは。", "[QuickSave] SaveState", "表示: \"ベルが鳴りました。\"",
                              "表示: \"こんにちは。", "表示: \"左へ行きました。\"", "[Game2D] begin 320x180",
                              "[Script] stage over: stage_clear", "表示: \"扉に着きました！\"",
                              "[Script] town ready at 3,3", "[Script] town over: talk:elder at 3,2",
                              "[Script] town shop trades: 1", "[Game2D] 戦闘: pair（逃げられる）",
                              "[Script] town battle over: win", "[Game2D] g2d_run system/Town → win (3)",
                              "表示: \"よく来たね。二匹とも追い払ってくれたか。\"",
                              "[Game2D] 戦い b1（はじめての戦い）",
                              "[Game2D] 戦い b1: 勝ち（ターン 1）", "表示: \"勝ちました！\"", "[Sim] 第 1 週: 予定 lesson",
                              "[Sim] 結末: scholar", "表示: \"よく学んだ一週間でした。\"", "表示: \"これは 3D の景色です。\"",
                              "[3D action] 開始", "[Script] walk over: cancel, moved true", "表示: \"よく歩きました。\"",
                              "表示: \"夕焼けを見ました。", "[Script] slot 1 saved: 1, written 1", kSavedBranch,
                              "表示: \"ここまでをスロット 1 にセーブしました。\"", "表示: \"おしまい。\"",
                              "[Title] Show() 開始", "[Script] slot 1 kept: the play goes on from it", kSavedBranch,
                              "表示: \"ここまでをスロット 1 にセーブしました。\"", "表示: \"おしまい。\"",
                              "[Title] Show() 開始", "[Script] slot 1 kept: the play goes on from it", kSavedBranch,
                              "表示: \"ここまでをスロット 1 にセーブしました。\"", "表示: \"おしまい。\"",
                              "[Title] Show() 開始", "[Script] gallery: sunset",
                              "[Script] gallery closed"});
  // The game's one line of the genre plug-in, which docs/diagnostics.md
  // explains: once a run, at the first scenario's start.
  const std::string plugin = "[Game2D] kasgenre2d.dll（2D のジャンルのプラグイン）を読めません。";
  EXPECT_EQ(e2e::CountOf(output, plugin), 1u);
  e2e::ExpectInOrder(output, {"[シナリオ実行] 解析完了: ", plugin, "表示: \"こんにちは。"});
  std::string diagnostics;
  const fs::path diagnostics_file = fs::path(TORVEX_TUTORIAL_FILE).parent_path() / "diagnostics.md";
  EXPECT_TRUE(ReadWholeFileText(diagnostics_file.string(), &diagnostics));
  EXPECT_NE(diagnostics.find(plugin), std::string::npos) << "the diagnostics quote the line";
  // So they do the lines of what the game has not asked for: the music's
  // loop script, the macro folder, the saved settings read afresh.
  for (const std::string& line :
       {std::string("[ExecFile] エラー: ファイルを開けません system/BgmLoopData.txt"),
        std::string("[BGM] system/BgmLoopData が無いか読めませんでした（ループの位置は曲のタグか曲全体）"),
        std::string("[マクロ] macro ファイルが見つかりませんでした"),
        std::string("[SystemSave] LoadGameConfigVars 有=1 読=1 中身=0 0件 path=\""),
        // and the lines every run gives of its picture loader, its window
        // and the end of each scenario file's run.
        std::string("[LoadImage] checkpoint: EnsureGdiplus"), std::string("[HostWindow::Get] hwnd=0x"),
        std::string("[シナリオ実行] ループ終了 インデックス=")}) {
    EXPECT_NE(output.find(line), std::string::npos) << line;
    EXPECT_NE(diagnostics.find(line), std::string::npos) << "the diagnostics quote " << line;
  }
  EXPECT_EQ(output.find("[Script] town tables:"), std::string::npos) << "the tables have problems";
  EXPECT_EQ(output.find("[MissingResource]"), std::string::npos) << "a file the game names is missing";
  const std::string absent = "[Game2D] この作品に無い音は鳴らしません: ";
  e2e::ExpectInOrder(output, {"[Script] stage ready", absent + "\"land\"（", "[Script] stage over: stage_clear",
                              "[Script] town ready", absent + "\"step\", \"bump\", \"talk\"（", "[Script] town over:",
                              absent + "\"decide\", \"shop\", \"cancel\"（", "[Script] town shop trades:",
                              absent + "\"encounter\"（", "[Script] town battle over:", "[Script] battle ready",
                              absent + "\"decide\", \"attack\"（", "[Script] battle over: clear"});
  EXPECT_EQ(e2e::CountOf(output, absent), 5u);
  // The two loads of slot 1 went on at its save script, which left the slot
  // as the first play wrote it.
  EXPECT_EQ(e2e::CountOf(output, "[シナリオ] SaveSlot.loadState リクエスト: scenario/end.txt"), 2u);
  EXPECT_EQ(e2e::CountOf(output, "[Script] slot 1 saved:"), 1u);
  EXPECT_EQ(e2e::CountOf(output, kSavedBranch), 3u);
  EXPECT_EQ(output.find("スロット 1 にセーブできませんでした"), std::string::npos);
  EXPECT_EQ(e2e::CountOf(output, "書込 save002.dat "), 1u);
  EXPECT_EQ(output.find("[Sound::SE] Quavena play failed"), std::string::npos) << "a sound the game lacks was tried";
}

// The checkpoints of a play against their goldens (first_game/NAME.png for
// synthetic steps, first_game/x11-NAME.png with a little room for real
// input); the same frames moved by a pixel or changed must not match.
void ExpectCheckpoints(const std::string& steps, const fs::path& work, bool real) {
  const std::string prefix = real ? "first_game/x11-" : "first_game/";
  const GoldenTolerance tolerance = real ? GoldenTolerance{2, 0.001} : GoldenTolerance{};
  EXPECT_EQ(e2e::ExpectCheckpointsMatch(steps, work / "captures", work.filename().string(), prefix, tolerance), 14);
  e2e::ExpectAlteredCopiesFail(steps, work / "captures", work / "altered", prefix, tolerance);
  // What the keys light shows: Up lit the choice's second band, Down the
  // gallery's tile (its pale rim, 6 pixels wide around 320 x 180).
  const fs::path captures = work / "captures";
  EXPECT_GT(e2e::CountUnlikePixelsIn(e2e::LoadCapture(captures, "choice"), e2e::LoadCapture(captures, "choice-keys"),
                                     {280, kSecondBandTop, 1000, kSecondBandTop + 56}, 8),
            20000);
  EXPECT_GT(e2e::CountUnlikePixelsIn(e2e::LoadCapture(captures, "gallery-tiles"),
                                     e2e::LoadCapture(captures, "gallery-lit"), {480, 200, 800, 380}, 8),
            5000);
}

// The settings screen of the tutorial's section 14: a step raised there is
// applied at once, kept in the system save and applied and shown again at
// the next start; the screen before and after the change against goldens,
// the next start's screen the same as the changed one.
void ExpectSettingsKept(const fs::path& captures, const std::string& first_output, const std::string& next_output,
                        const std::string& form, bool real = false) {
  const std::string prefix = real ? "first_game/x11-" : "first_game/";
  const GoldenTolerance tolerance = real ? GoldenTolerance{2, 0.001} : GoldenTolerance{};
  e2e::ExpectInOrder(first_output, {"[Script] settings: text 5, auto 5, music 10, sound 10", "[Title] Show() 開始",
                                    "[Script] settings: text 6, auto 5, music 10, sound 10",
                                    "[Script] settings closed"});
  EXPECT_EQ(next_output.find("[Script] settings: text 5"), std::string::npos) << "the first values came back";
  e2e::ExpectInOrder(next_output, {"[Script] settings: text 6, auto 5, music 10, sound 10", "[Title] Show() 開始",
                                   "[Script] settings closed"});
  const std::string first_steps = std::string(TORVEX_E2E_DATA_DIR) + "/first_game/settings_steps.txt";
  const std::string next_steps = std::string(TORVEX_E2E_DATA_DIR) + "/first_game/settings_kept_steps.txt";
  EXPECT_EQ(e2e::ExpectCheckpointsMatch(first_steps, captures, form, prefix, tolerance), 3);
  EXPECT_EQ(e2e::ExpectCheckpointsMatch(next_steps, captures, form, prefix, tolerance), 1);
  e2e::ExpectAlteredCopiesFail(next_steps, captures, fs::path(TORVEX_E2E_WORK_DIR) / ("altered-" + form), prefix,
                               tolerance);
  // The text speed's step (470, 214, 80 x 40) shows 5, then 6, and 6 again.
  const ImageBgra before = e2e::LoadCapture(captures, "settings");
  const ImageBgra changed = e2e::LoadCapture(captures, "settings-changed");
  const ImageBgra kept = e2e::LoadCapture(captures, "settings-kept");
  EXPECT_GT(e2e::CountUnlikePixelsIn(before, changed, {470, 214, 550, 254}, 8), 50);
  EXPECT_EQ(e2e::CountUnlikePixelsIn(before, changed, {0, 300, 1280, 720}, 8), 0) << "only the first row changed";
  EXPECT_EQ(e2e::CountUnlikePixels(changed, kept, 720, 8), 0);
}

// The synthetic steps answer the exit question, a window of their own, in
// its place: the Yes ends the program.
TEST(FirstGame, SyntheticStepsPlayItFromTheTitleToItsEnd) {
  const fs::path work = LayOutFirstGame("first-game-steps");
  e2e::ProgramRun run;
  run.program = (work / "game" / "torvex").string();
  run.extra_env = e2e::TestRunEnvironment(work, kSteps, work / "captures");
  run.output = (work / "output.txt").string();
  run.seconds = 240;
  ASSERT_EQ(e2e::RunProgram(run), 0) << e2e::TailOf((work / "game" / "torvex_diag.log").string(), 4000);
  std::string output;
  ASSERT_TRUE(ReadWholeFileText(run.output, &output));
  ExpectTheGamePlayed(output);
  EXPECT_NE(output.find("[TestSteps] 問いの窓「終了確認」にはいで答えます"), std::string::npos);
  ExpectCheckpoints(kSteps, work, false);
}

// The tutorial's own commands, as it writes them, from a folder laid out as
// the engine's checkout after `bash setup.sh run` (examples/, tests/ and
// build/bin/ with the program, the four run-time libraries and a library
// of the tests) with a home of the test's: the copies put the game, the
// program and only the libraries a game needs into ~/first-game, and the
// test run plays the game's steps from the title to the Yes of 終了確認 on
// the real clock, with no switch the tutorial does not name.
TEST(FirstGame, TheTutorialsCommandsLayTheGameOutAndPlayItsStepsToTheEnd) {
  const fs::path work = fs::path(TORVEX_E2E_WORK_DIR) / "first-game-tutorial";
  fs::remove_all(work);
  const fs::path checkout = work / "checkout";
  fs::create_directories(checkout / "build" / "bin");
  fs::create_directory_symlink(fs::path(TORVEX_FIRST_GAME_DIR).parent_path(), checkout / "examples");
  fs::create_directory_symlink(fs::path(TORVEX_E2E_DATA_DIR).parent_path().parent_path(), checkout / "tests");
  fs::create_symlink(TORVEX_PROGRAM, checkout / "build" / "bin" / "torvex");
  std::set<std::string> libraries;
  const std::string runtime_libraries = TORVEX_RUNTIME_LIBRARIES;
  for (std::size_t start = 0; start < runtime_libraries.size();) {
    const std::size_t end = std::min(runtime_libraries.find('|', start), runtime_libraries.size());
    const fs::path library = runtime_libraries.substr(start, end - start);
    fs::create_symlink(library, checkout / "build" / "bin" / library.filename());
    libraries.insert(library.filename().string());
    start = end + 1;
  }
  ASSERT_EQ(libraries.size(), 4u);
  ASSERT_TRUE(WriteWholeFile((checkout / "build" / "bin" / "libtorvex_test_plugin.so").string(), "a test library"));
  // The machine's part of a test run (home, runtime folder, shader cache);
  // the TORVEX_ switches are the tutorial's.
  std::vector<std::string> environment;
  for (const std::string& entry : e2e::TestRunEnvironment(work, "", work / "captures")) {
    if (!entry.starts_with("TORVEX_")) environment.push_back(entry);
  }
  const auto shell = [&](const std::string& block, const std::string& output, int seconds) {
    e2e::ProgramRun run;
    run.program = "/bin/sh";
    // No switch of the test's own environment reaches the program.
    run.args = {"-e", "-c",
                "for v in $(env | sed -n 's/^\\(TORVEX_[A-Za-z0-9_]*\\)=.*/\\1/p'); do unset \"$v\"; done\ncd '" +
                    checkout.string() + "'\n" + block};
    run.extra_env = environment;
    run.output = (work / output).string();
    run.seconds = seconds;
    return e2e::RunProgram(run);
  };
  ASSERT_EQ(shell(TutorialShellBlock("cp -r examples/first-game"), "layout.txt", 60), 0)
      << e2e::TailOf((work / "layout.txt").string(), 2000);
  const fs::path game = work / "home" / "first-game";
  std::set<std::string> copied;
  for (const fs::directory_entry& entry : fs::directory_iterator(game / "DLL")) {
    copied.insert(entry.path().filename().string());
  }
  EXPECT_EQ(copied, libraries) << "the game's DLL folder holds what the program loads";

  ASSERT_EQ(shell(TutorialShellBlock("TORVEX_TEST_STEPS="), "output.txt", 300), 0)
      << e2e::TailOf((work / "output.txt").string(), 4000);
  std::string output;
  ASSERT_TRUE(ReadWholeFileText((work / "output.txt").string(), &output));
  ExpectTheGamePlayed(output);
  EXPECT_NE(output.find("[TestSteps] 問いの窓「終了確認」にはいで答えます"), std::string::npos);
  EXPECT_EQ(output.find("[TestSteps] 失敗"), std::string::npos);
  EXPECT_TRUE(fs::exists(game / "title-back.png")) << "the checkpoints are left beside the program";

  // Section 14's commands: the settings screen raises a step, and the next
  // start finds it kept.
  ASSERT_EQ(shell(TutorialShellBlock("TORVEX_TEST_STEPS=settings_steps.txt"), "settings.txt", 300), 0)
      << e2e::TailOf((work / "settings.txt").string(), 4000);
  std::string settings;
  ASSERT_TRUE(ReadWholeFileText((work / "settings.txt").string(), &settings));
  const std::string closed = "[Script] settings closed";
  const std::size_t first_end = settings.find(closed);
  ASSERT_NE(first_end, std::string::npos) << e2e::TailOf((work / "settings.txt").string(), 4000);
  EXPECT_EQ(settings.find("[TestSteps] 失敗"), std::string::npos);
  ExpectSettingsKept(game, settings.substr(0, first_end + closed.size()), settings.substr(first_end + closed.size()),
                     "first-game-tutorial");
  fs::remove(game / "torvex");  // a copy, not a link as the other plays' programs are
}

TEST(FirstGame, TheSettingsScreenKeepsARaisedStepForTheNextStart) {
  const fs::path work = LayOutFirstGame("first-game-settings");
  const std::string first = PlaySteps(work, std::string(TORVEX_E2E_DATA_DIR) + "/first_game/settings_steps.txt");
  const std::string next = PlaySteps(work, std::string(TORVEX_E2E_DATA_DIR) + "/first_game/settings_kept_steps.txt");
  ExpectSettingsKept(work / "captures", first, next, "first-game-settings");
}

// The save and load screens the tutorial shows for a game of one's own
// (section 15), in its game with a save and a load button added to the
// message window: the first save into slot 1 asks nothing, the second asks
// 上書き確認 (the type the screen gives its question, which is none until
// set) and writes the slot over on the yes, and the load screen goes on
// from the slot.
TEST(FirstGame, TheTutorialsSaveScreenAsksBeforeItWritesOverASlot) {
  const fs::path work = LayOutFirstGame("first-game-save-screens");
  const fs::path system = work / "game" / "script" / "system";
  ASSERT_TRUE(WriteWholeFile((system / "SaveMenu.txt").string(), TutorialBlock("txt", "Confirm.showSlot(")));
  ASSERT_TRUE(WriteWholeFile((system / "LoadMenu.txt").string(), TutorialBlock("txt", "Screen.clear(\"load\")")));
  // The window's buttons at 880 and 960 of its top edge (design 916, 538
  // and 996, 538), beside the quick save and load.
  e2e::InsertAfter(system / "MessageWindow.txt", "\"image/qload_on\", \"image/qload_on\", \"\");\n",
                   "System.messageWindow.addButton(\"save\", 880, 4, \"image/qsave\", \"image/qsave_on\", "
                   "\"image/qsave_on\", \"\");\nSystem.messageWindow.addButton(\"load\", 960, 4, \"image/qload\", "
                   "\"image/qload_on\", \"image/qload_on\", \"\");\n");
  const std::string steps = (work / "steps.txt").string();
  ASSERT_TRUE(WriteWholeFile(steps,
                             "wait-log [Title] Show() 開始\n"
                             "click 640 430\n"
                             "wait-log ShowText 結果=成功、クリック待ち\n"
                             "wait-text\n"
                             "click 916 538\n"
                             "wait-log [Screen] 開き終わり: save\n"
                             "click 640 250\n"
                             "wait-log [Script] saved into slot 1\n"
                             "wait-frames 90\n"
                             "click 916 538\n"
                             "wait-log [Screen] 開き終わり: save\n"
                             "confirm 640 250 上書き確認 yes\n"
                             "wait-log [Script] saved into slot 1\n"
                             "wait-frames 90\n"
                             "click 996 538\n"
                             "wait-log [Screen] 開き終わり: load\n"
                             "click 640 250\n"
                             "wait-log [シナリオ実行] QuickResume ジャンプ: コマンドインデックス 6 へ\n"
                             "wait-log ShowText 結果=成功、クリック待ち\n"
                             "quit\n"));
  const std::string output = PlaySteps(work, steps);
  const std::string asked = "[Dialog] kind=overwrite key=overwrite enabled=1 type=1";
  e2e::ExpectInOrder(output, {"[Script] saved into slot 1", asked,
                              "[TestSteps] 問いの窓「上書き確認」にはいで答えます", "[Script] saved into slot 1",
                              "[Screen] Show 終了: load -> \"slot:1\"",
                              "[シナリオ実行] QuickResume ジャンプ: コマンドインデックス 6 へ"});
  EXPECT_EQ(e2e::CountOf(output, "[Script] saved into slot 1"), 2u);
  EXPECT_EQ(e2e::CountOf(output, asked), 1u) << "the first save, into an empty slot, asked";
  EXPECT_EQ(output.find("[TestSteps] 失敗"), std::string::npos);
}

class FirstGameRealInputTest : public ::testing::TestWithParam<bool> {};

TEST_P(FirstGameRealInputTest, RealClicksAndKeysPlayItFromTheTitleToTheExitQuestion) {
  for (const char* tool : {"Xvfb", "xdotool", "xprop", GetParam() ? "openbox" : "xdotool"}) {
    if (!e2e::OnPath(tool)) GTEST_SKIP() << tool << " is not installed";
  }
  const bool window_manager = GetParam();
  const fs::path work = LayOutFirstGame(window_manager ? "first-game-openbox" : "first-game-real");
  e2e::XServer x;
  std::string why;
  ASSERT_TRUE(x.Start(work / "home", window_manager, &why)) << why;
  e2e::XInputDriver driver(x, window_manager);
  const e2e::ProgramRun run = e2e::RealInputRun(work, kSteps, x, driver, 240);
  // The Yes to the exit question ends the program with exit code 0.
  ASSERT_EQ(e2e::RunProgram(run), 0) << e2e::TailOf((work / "game" / "torvex_diag.log").string(), 4000);
  EXPECT_TRUE(driver.failures().empty());
  EXPECT_EQ(driver.answers(), std::vector<std::string>{"終了確認 yes"});
  std::string output;
  ASSERT_TRUE(ReadWholeFileText(run.output, &output));
  ExpectTheGamePlayed(output);
  ExpectCheckpoints(kSteps, work, true);
}

// The settings screen with real clicks: the raised step is kept for a
// second start, played with real clicks too.
TEST_P(FirstGameRealInputTest, RealClicksRaiseASettingThatTheNextStartKeeps) {
  for (const char* tool : {"Xvfb", "xdotool", "xprop", GetParam() ? "openbox" : "xdotool"}) {
    if (!e2e::OnPath(tool)) GTEST_SKIP() << tool << " is not installed";
  }
  const bool window_manager = GetParam();
  const fs::path work = LayOutFirstGame(window_manager ? "first-game-settings-openbox" : "first-game-settings-real");
  std::vector<std::string> outputs;
  for (const char* steps : {"settings_steps.txt", "settings_kept_steps.txt"}) {
    e2e::XServer x;
    std::string why;
    ASSERT_TRUE(x.Start(work / "home", window_manager, &why)) << why;
    e2e::XInputDriver driver(x, window_manager);
    const e2e::ProgramRun run =
        e2e::RealInputRun(work, std::string(TORVEX_E2E_DATA_DIR) + "/first_game/" + steps, x, driver, 120);
    ASSERT_EQ(e2e::RunProgram(run), 0) << steps << e2e::TailOf((work / "game" / "torvex_diag.log").string(), 4000);
    EXPECT_TRUE(driver.failures().empty()) << steps;
    EXPECT_EQ(driver.answers(), std::vector<std::string>{"終了確認 yes"}) << steps;
    std::string output;
    ASSERT_TRUE(ReadWholeFileText(run.output, &output));
    outputs.push_back(output);
  }
  ExpectSettingsKept(work / "captures", outputs[0], outputs[1], work.filename().string(), true);
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, FirstGameRealInputTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("Openbox") : std::string("NoWindowManager");
                         });

// The tutorial's broken reference: the hero's class renamed to one the
// class table lacks, and a map column misspelt. The database check names
// the table, the line, the column and the missing row, and the town's
// script logs it too; the misspelt column draws a note of its own.
TEST(FirstGame, AMissingClassAndAMisspeltColumnGiveTheTutorialsMessages) {
  const fs::path work = LayOutFirstGame("first-game-broken");
  const fs::path actors = work / "game/script/table/rpg_actor.txt";
  std::string table;
  ASSERT_TRUE(ReadWholeFileText(actors.string(), &table));
  const std::size_t at = table.find("hero,ユウ,fighter,");
  ASSERT_NE(at, std::string::npos);
  table.replace(at, std::string("hero,ユウ,fighter,").size(), "hero,ユウ,knight,");
  ASSERT_TRUE(WriteWholeFile(actors.string(), table));
  // A misspelt optional column beside it is ignored, with a note.
  const fs::path maps = work / "game/script/table/rpg_map.txt";
  ASSERT_TRUE(ReadWholeFileText(maps.string(), &table));
  ASSERT_NE(table.find(",steps:"), std::string::npos);
  table.replace(table.find(",steps:"), std::string(",steps:").size(), ",stepz:");
  ASSERT_TRUE(WriteWholeFile(maps.string(), table));
  // The title's start goes straight to the town.
  e2e::InsertAfter(work / "game/script/scenario/start.txt", "*start\n", "jump town *start\n");
  const std::string steps = PastTheFirstLineSteps(work, "[Script] town tables:");
  e2e::ProgramRun run;
  run.program = (work / "game" / "torvex").string();
  run.extra_env = e2e::TestRunEnvironment(work, steps, work / "captures");
  run.output = (work / "output.txt").string();
  run.seconds = 120;
  ASSERT_EQ(e2e::RunProgram(run), 0) << e2e::TailOf((work / "game" / "torvex_diag.log").string(), 4000);
  std::string output;
  ASSERT_TRUE(ReadWholeFileText(run.output, &output));
  const std::string message = "rpg_actor.txt 3 行目 class 列: 参照先の行がありません（rpg_class に 'knight' が無い）";
  e2e::ExpectInOrder(output, {"[Game2D] 表の間違い: " + message, "[Script] town tables: " + message});
  const std::string note =
      "[Game2D] 表の注意: rpg_map.txt 2 行目: 読むところのない列が 1 列あります: \"stepz\"（列の名前の綴りを確かめてください）";
  EXPECT_NE(output.find(note), std::string::npos);
  // The tutorial quotes the same message.
  std::string tutorial;
  ASSERT_TRUE(ReadWholeFileText(TORVEX_TUTORIAL_FILE, &tutorial));
  EXPECT_NE(tutorial.find(message), std::string::npos);
  EXPECT_NE(tutorial.find(note), std::string::npos);
}

// The tutorial's battle with a second fixed actor that the party lacks: the
// RPG game started (the party of the tables, the hero alone), the mage of
// deploy_fixed is left off the board, and the line the tutorial quotes says
// so; the hero stands alone on the player's side.
TEST(FirstGame, AFixedActorOutsideThePartyIsLeftOffTheBoardAndTold) {
  const fs::path work = LayOutFirstGame("first-game-fixed");
  const fs::path game = work / "game";
  e2e::InsertAfter(game / "script/table/rpg_actor.txt", "hero,ユウ,fighter,1,,,hero,\n", "mage,ミラ,fighter,1,,,hero,\n");
  const fs::path battles = game / "script/table/tac_battle.txt";
  std::string table;
  ASSERT_TRUE(ReadWholeFileText(battles.string(), &table));
  const std::string row = "b1,field,はじめての戦い,rout,,leader,,3,1,hero,";
  ASSERT_NE(table.find(row), std::string::npos);
  table.replace(table.find(row), row.size(), "b1,field,はじめての戦い,rout,,leader,,3,0,hero;mage,");
  ASSERT_TRUE(WriteWholeFile(battles.string(), table));
  ASSERT_TRUE(WriteWholeFile((game / "script/system/Party.txt").string(),
                             "// @torvex\n"
                             "Game2D.begin(320, 180, 60, \"rpg\");\n"
                             "Rpg.loadDatabase(\"rpg\");\n"
                             "System.log(\"party started \" + Rpg.newGame() + \", \" + Rpg.partySize());\n"
                             "Game2D.end();\n"));
  e2e::InsertAfter(game / "script/scenario/battle.txt", "*start\n", "sysscript Party\n");
  const std::string steps = PastTheFirstLineSteps(work, "[Script] battle ready");
  const std::string output = PlaySteps(work, steps, e2e::StartAt("scenario/battle.txt", "start"));
  const std::string told = "[Game2D] 戦い b1: deploy_fixed の仲間 mage は出撃しません（パーティーに居ない）";
  e2e::ExpectInOrder(output, {"[Script] party started 1, 1", "[Game2D] 戦い b1（はじめての戦い）: マップ field 6x4・ユニット 2・",
                              told, "[Script] battle ready"});
  EXPECT_EQ(output.find("の仲間 hero は出撃しません"), std::string::npos);
  std::string tutorial;
  ASSERT_TRUE(ReadWholeFileText(TORVEX_TUTORIAL_FILE, &tutorial));
  EXPECT_NE(tutorial.find(told), std::string::npos) << "the tutorial quotes the line";
}

// An author's mistakes in the story and in a system script are told when
// they happen, with the file and the line, on the terminal and on the debug
// notice: a misspelt command, a jump to a missing label, a line of a plain
// system script that does not parse. The story goes on past them.
TEST(FirstGame, MistakesAreToldWithTheirFileAndLine) {
  const fs::path work = LayOutFirstGame("first-game-mistakes");
  std::string initialize;
  ASSERT_TRUE(ReadWholeFileText((work / "game/script/system/Initialize.txt").string(), &initialize));
  ASSERT_TRUE(WriteWholeFile((work / "game/script/system/Initialize.txt").string(), initialize + "System.(1)\n"));
  e2e::InsertAfter(work / "game/script/scenario/start.txt", "*start\n", "chara_shwo 1 image/girl\njump *nowhere\n");
  const std::string output = PlaySteps(work, FirstLineSteps(work));
  e2e::ExpectInOrder(output, {"[Script] 構文エラー: system/Initialize.txt 3 行目: ",
                              "[System.notify] [Debug] 構文エラー: system/Initialize.txt 3 行目: ",
                              "[シナリオ] 未知のシナリオコマンド: chara_shwo（scenario/start",
                              "[System.notify] [Debug] 未知のシナリオコマンド: chara_shwo\n（scenario/start",
                              "[シナリオ] jump failed: label not found: nowhere（scenario/start",
                              "[System.notify] [Debug] jump failed: label not found: nowhere\n（scenario/start",
                              "表示: \"こんにちは。"});
}

// Files the story names that are not there or cannot be used are told as
// the author wrote them, with the cause: pictures too large to draw, at
// the scenario line that shows them (a background, a character, an event
// picture); a misspelt sound and music file, under a channel folder that
// the lookup puts before the name, through the missing-resource notice;
// a model that is not there and one the reader refuses, with its reason.
// Each command keeps its answer and the story goes on.
TEST(FirstGame, UnusableFilesAreToldAsWrittenWithTheirCause) {
  const fs::path work = LayOutFirstGame("first-game-unusable");
  const fs::path game = work / "game";
  for (const auto& [name, w, h] : {std::tuple{"wide", 20000u, 300u}, std::tuple{"huge", 30000u, 30000u},
                                   std::tuple{"many", 8000u, 8000u}}) {
    const std::vector<std::uint8_t> png = testing::TinyPng(w, h);
    ASSERT_TRUE(WriteWholeFile((game / "image" / (std::string(name) + ".png")).string(), png.data(), png.size()));
  }
  fs::create_directories(game / "model");
  ASSERT_TRUE(WriteWholeFile((game / "model/nouri.gltf").string(),
                             R"({"asset":{"version":"2.0"},"buffers":[{"byteLength":12}]})"));
  ASSERT_TRUE(WriteWholeFile((game / "script/system/ModelCheck.txt").string(),
                             "// @torvex\n"
                             "Scene3D.begin(320, 180);\n"
                             "var none = Scene3D.loadModel(\"model/none.glb\");\n"
                             "var refused = Scene3D.loadModel(\"model/nouri.gltf\");\n"
                             "System.log(\"models \" + none + \" \" + refused);\n"
                             "Scene3D.end();\n"));
  std::string config;
  ASSERT_TRUE(ReadWholeFileText((game / "script/system/Config.txt").string(), &config));
  ASSERT_TRUE(WriteWholeFile((game / "script/system/Config.txt").string(),
                             config + "System.setFolder(\"se\", \"sound/se\");\n"
                                      "System.setFolder(\"bgm\", \"sound/bgm\");\n"));
  e2e::InsertAfter(game / "script/scenario/start.txt", "*start\n",
                   "bg 0 image/wide\nchara_show 1 image/huge center 0\nevcg_show image/many 0\n"
                   "se sound/se/bel.wav\nbgm sound/bgm/them.wav\nsysscript ModelCheck\n");
  const std::string output = PlaySteps(work, FirstLineSteps(work));
  std::string debug_log, diag_log;
  ASSERT_TRUE(ReadWholeFileText((game / "torvex_debug.log").string(), &debug_log));
  ASSERT_TRUE(ReadWholeFileText((game / "torvex_diag.log").string(), &diag_log));
  const std::string wide = "[シナリオ] 画像が大きすぎます: 20000x300（一辺は 16384 まで）: image/wide.png（scenario/start.txt 行 4。";
  const std::string huge = "[シナリオ] 画像が大きすぎます: 30000x30000（一辺は 16384 まで）: image/huge.png（scenario/start.txt 行 5。";
  const std::string many =
      "[シナリオ] 画像が大きすぎます: 8000x8000 は 64000000 画素（44739242 画素まで）: image/many.png（scenario/start.txt 行 6。";
  const std::string bell = "[MissingResource] 見つかりません: sound/se/bel.wav";
  const std::string theme = "[MissingResource] 見つかりません: sound/bgm/them.wav";
  const std::string model = "[MissingResource] 見つかりません: model/none.glb";
  const std::string reason = "[3D] モデルを読めない: model/nouri.gltf（uri の無い buffer だが GLB の BIN が無い）";
  e2e::ExpectInOrder(output, {wide, "[System.notify] [Debug] 画像が大きすぎます: 20000x300", "[Scenario] image load failed: ",
                              huge, "[System.notify] [Debug] 画像が大きすぎます: 30000x30000", many,
                              "[System.notify] [Debug] 画像が大きすぎます: 8000x8000", bell,
                              "[System.notify] [Debug] 素材が見つかりません: sound/se/bel.wav",
                              "[Sound::SE] Quavena play failed (no such file): \"sound/se/bel.wav\"", theme,
                              "[System.notify] [Debug] 素材が見つかりません: sound/bgm/them.wav",
                              "[Sound::BGM] Quavena play failed (no such file): \"sound/bgm/them.wav\"", model,
                              "[System.notify] [Debug] 素材が見つかりません: model/none.glb", reason, "[Script] models 0 0",
                              "表示: \"こんにちは。"});
  e2e::ExpectInOrder(output, {"[Line 4] bg failed: image/wide", "[Line 7] se failed: sound/se/bel.wav",
                              "[Line 8] bgm failed: sound/bgm/them.wav"});
  // Each line where docs/diagnostics.md says it goes.
  for (const std::string& line : {wide, huge, many, bell, theme, model, reason}) {
    EXPECT_NE(debug_log.find(line), std::string::npos) << line;
  }
  const std::string cause = "[Sound::SE] Quavena play failed (no such file): \"sound/se/bel.wav\"";
  for (const std::string& line : {bell, theme, model, cause}) {
    EXPECT_NE(diag_log.find(line), std::string::npos) << line;
  }
  EXPECT_EQ(debug_log.find(cause), std::string::npos);
  EXPECT_EQ(diag_log.find("大きすぎます"), std::string::npos);
  EXPECT_EQ(diag_log.find(reason), std::string::npos);
}

// The top right corner of the design surface, where a notice card stands.
ImageBgra NoticeCorner(const ImageBgra& frame) {
  ImageBgra crop;
  crop.width = 580;
  crop.height = 120;
  crop.stride = crop.width * 4;
  crop.pixels.resize(static_cast<std::size_t>(crop.stride) * crop.height);
  for (int y = 0; y < crop.height && y < frame.height; ++y) {
    std::copy_n(&frame.pixels[static_cast<std::size_t>(y) * frame.stride + (frame.width - crop.width) * 4],
                crop.stride, &crop.pixels[static_cast<std::size_t>(y) * crop.stride]);
  }
  return crop;
}

// Three mistakes in a row queue three debug notices: the card shows each in
// turn, every one with its file and line on a line of its own (a card cuts
// a long line at its width). The same misspelling on two lines gives two
// cards that differ by their line only. Each card, drawn over the black of
// an empty scene, is compared at full size with its golden.
TEST(FirstGame, QueuedNoticesAreDrawnInTurnWithTheirFileAndLine) {
  const fs::path work = LayOutFirstGame("first-game-notices");
  ASSERT_TRUE(WriteWholeFile((work / "game/script/scenario/notices.txt").string(),
                             "*start\n"
                             "chara_shwo 1 image/girl center 20\n"
                             "jump *nowhere\n"
                             "chara_shwo 1 image/girl center 20\n"
                             "wait 30000\n"));
  // Each card stays about 400 frames of the test clock (16 ms a frame),
  // fading in over the first 13: each capture comes some 55 frames into
  // its card.
  const std::string steps = (work / "steps.txt").string();
  ASSERT_TRUE(WriteWholeFile(steps,
                             "wait-log [Title] Show() 開始\n"
                             "click 640 430\n"
                             "wait-log コマンド[4] wait\n"
                             "wait-frames 60\n"
                             "checkpoint notice-1\n"
                             "wait-frames 400\n"
                             "checkpoint notice-2\n"
                             "wait-frames 440\n"
                             "checkpoint notice-3\n"
                             "quit\n"));
  const std::string output = PlaySteps(work, steps, e2e::StartAt("scenario/notices.txt", "start"));
  e2e::ExpectInOrder(output, {"[System.notify] [Debug] 未知のシナリオコマンド: chara_shwo\n（scenario/notices.txt 行 2）",
                              "[System.notify] [Debug] jump failed: label not found: nowhere\n（scenario/notices.txt 行 3）",
                              "[System.notify] [Debug] 未知のシナリオコマンド: chara_shwo\n（scenario/notices.txt 行 4）",
                              "[TestSteps] 終わりまで進みました"});
  const std::string diffs = std::string(TORVEX_E2E_WORK_DIR) + "/diff_first-game-notices";
  for (const char* name : {"notice-1", "notice-2", "notice-3"}) {
    const ImageBgra frame = e2e::LoadCapture(work / "captures", name);
    ASSERT_EQ(frame.width, 1280) << name;
    const ImageBgra card = NoticeCorner(frame);
    EXPECT_TRUE(MatchesGoldenIn(card, TORVEX_E2E_DATA_DIR, diffs, std::string("first_game/") + name)) << name;
    if (std::getenv("TORVEX_UPDATE_GOLDEN") == nullptr) {
      EXPECT_FALSE(MatchesGoldenIn(MovedRightByOnePixel(card), TORVEX_E2E_DATA_DIR, diffs + "/altered",
                                   std::string("first_game/") + name))
          << name << " moved";
    }
  }
}

// A jump into another file whose label that file lacks: the run's own line
// stays as it was, a line beside it names the jump's file and line, and the
// notice a missing file gets shows them on the screen (compared with its
// golden, the card in the top right corner); the other file runs from its
// top.
TEST(FirstGame, AJumpToALabelAnotherFileLacksIsToldAtTheJump) {
  const fs::path work = LayOutFirstGame("first-game-jump-label");
  ASSERT_TRUE(WriteWholeFile((work / "game/script/scenario/jumps.txt").string(),
                             "*start\nsetvar x 1\njump other.txt *nolabel\n"));
  ASSERT_TRUE(WriteWholeFile((work / "game/script/scenario/other.txt").string(), "wait 30000\n*real\nwait 30000\n"));
  const std::string steps = (work / "steps.txt").string();
  ASSERT_TRUE(WriteWholeFile(steps,
                             "wait-log [Title] Show() 開始\n"
                             "click 640 430\n"
                             "wait-log コマンド[0] wait\n"
                             "wait-frames 60\n"
                             "checkpoint jump-label\n"
                             "quit\n"));
  const std::string output = PlaySteps(work, steps, e2e::StartAt("scenario/jumps.txt", "start"));
  e2e::ExpectInOrder(output,
                     {"[シナリオ] コマンド[2] jump (行 3)",
                      "[シナリオ実行] QuickResume ジャンプ失敗: ラベル \"nolabel\" が見つかりません\n",
                      "[シナリオ] jump failed: label not found: nolabel（scenario/jumps.txt 行 3。"
                      "scenario/other.txt を先頭から始めます）\n",
                      "[System.notify] [Debug] jump failed: label not found: nolabel\n（scenario/jumps.txt 行 3）",
                      "[シナリオ] コマンド[0] wait (行 1)", "[TestSteps] 終わりまで進みました"});
  const ImageBgra frame = e2e::LoadCapture(work / "captures", "jump-label");
  ASSERT_EQ(frame.width, 1280);
  const ImageBgra card = NoticeCorner(frame);
  const std::string diffs = std::string(TORVEX_E2E_WORK_DIR) + "/diff_first-game-jump-label";
  EXPECT_TRUE(MatchesGoldenIn(card, TORVEX_E2E_DATA_DIR, diffs, "first_game/jump-label"));
  if (std::getenv("TORVEX_UPDATE_GOLDEN") == nullptr) {
    EXPECT_FALSE(MatchesGoldenIn(MovedRightByOnePixel(card), TORVEX_E2E_DATA_DIR, diffs + "/altered",
                                 "first_game/jump-label"));
  }
}

// Every fenced code block of the tutorial that names a game file after its
// language (```txt script/startup.txt) is that whole file; blocks that name
// none show commands or folders. Every other file of the game (a picture, a
// sound) is named by its path in backticks, so a reader who types the
// blocks and copies the named files has the whole game.
TEST(FirstGame, TheTutorialShowsEveryFileOfTheGameWholeOrNamesIt) {
  std::string tutorial;
  ASSERT_TRUE(ReadWholeFileText(TORVEX_TUTORIAL_FILE, &tutorial));
  std::istringstream in(tutorial);
  std::string line, block, file, prose;
  std::set<std::string> shown;
  bool inside = false;
  while (std::getline(in, line)) {
    if (line.rfind("```", 0) != 0) {
      (inside ? block : prose) += line + "\n";
      continue;
    }
    if (!inside) {
      inside = true;
      block.clear();
      const std::size_t space = line.find(' ');
      file = space == std::string::npos ? std::string() : line.substr(space + 1);
      continue;
    }
    inside = false;
    if (file.empty()) continue;
    shown.insert(file);
    std::string text;
    ASSERT_TRUE(ReadWholeFileText((fs::path(TORVEX_FIRST_GAME_DIR) / file).string(), &text)) << file;
    EXPECT_EQ(block, text) << "the block of " << file << " is not the whole file";
  }
  EXPECT_FALSE(inside) << "an unclosed code block";
  EXPECT_GE(shown.size(), 40u);
  int named = 0;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(TORVEX_FIRST_GAME_DIR)) {
    if (!entry.is_regular_file()) continue;
    const std::string path = entry.path().lexically_relative(TORVEX_FIRST_GAME_DIR).generic_string();
    if (shown.count(path) != 0) continue;
    ++named;
    EXPECT_NE(prose.find("`" + path + "`"), std::string::npos) << path << " is neither shown nor named";
  }
  EXPECT_GE(named, 20);
}

}  // namespace
}  // namespace torvex
