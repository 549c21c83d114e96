// The sample game and its display: a start with no display to open (the
// platform left to the desktop or forced to xcb) fails as any failed start
// does, and a display that goes away under a running story ends the program
// as SIGTERM does, with an exit code of its own; a slot write in flight then
// lands first. A hangup (SIGHUP) at the same line ends it as SIGTERM does.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "e2e/x11_input_driver.h"
#include "platform/files.h"
#include "runtime/core/exit_codes.h"
#include "runtime/save/slots/quick_resume.h"
#include "runtime/save/slots/save_slot_file.h"

namespace torvex {
namespace {

namespace fs = std::filesystem;

std::string FileText(const fs::path& path) {
  std::string text;
  ReadWholeFileText(path.string(), &text);
  return text;
}

struct NoDisplayCase {
  const char* name;
  const char* platform;  ///< QT_QPA_PLATFORM; empty leaves the choice to the desktop
  const char* reason;
};

const NoDisplayCase kNoDisplayCases[] = {
    {"DesktopsChoice", "", "cannot open a window: no display (DISPLAY and WAYLAND_DISPLAY are not set)"},
    {"ForcedXcb", "xcb", "cannot open a window: no display for the xcb platform (DISPLAY is not set)"},
};

class SampleNoDisplayTest : public ::testing::TestWithParam<NoDisplayCase> {};

// As a player starts it (no run mode, no test switch): the reason on the
// terminal and in torvex_debug.log beside the program, which a build that is
// not a distribution writes for a failed start whatever the mode; no crash.
TEST_P(SampleNoDisplayTest, EndsAsAFailedStartWithItsReasonInTheDebugLog) {
  const NoDisplayCase& c = GetParam();
  const fs::path work = fs::path(TORVEX_E2E_WORK_DIR) / (std::string("no-display-") + c.name);
  const fs::path game = e2e::LayOutSampleGame(work);
  for (const char* folder : {"home", "run", "tmp"}) fs::create_directories(work / folder);
  fs::permissions(work / "run", fs::perms::owner_all, fs::perm_options::replace);
  const std::string home = (work / "home").string();
  e2e::ProgramRun run;
  run.program = (game / "torvex").string();
  run.extra_env = {std::string("QT_QPA_PLATFORM=") + c.platform, "DISPLAY=", "WAYLAND_DISPLAY=", "TORVEX_RUNMODE=",
                   "TMPDIR=" + (work / "tmp").string(), "HOME=" + home, "XDG_CONFIG_HOME=" + home + "/.config",
                   "XDG_DATA_HOME=" + home + "/.local/share", "XDG_CACHE_HOME=" + home + "/.cache",
                   "XDG_RUNTIME_DIR=" + (work / "run").string()};
  run.output = (work / "output.txt").string();
  run.seconds = 60;
  EXPECT_EQ(e2e::RunProgram(run), kExitStartupFailed) << FileText(run.output);
  const std::string terminal = FileText(run.output);
  EXPECT_EQ(terminal, std::string("torvex: ") + c.reason + "\n");
  EXPECT_FALSE(fs::exists(game / "torvex_crash.log")) << FileText(game / "torvex_crash.log");
  EXPECT_NE(FileText(game / "torvex_debug.log").find(std::string("] ") + c.reason + "\n"), std::string::npos)
      << FileText(game / "torvex_debug.log");
}

INSTANTIATE_TEST_SUITE_P(Platforms, SampleNoDisplayTest, ::testing::ValuesIn(kNoDisplayCases),
                         [](const ::testing::TestParamInfo<NoDisplayCase>& info) { return info.param.name; });

struct EndCase {
  const char* name;
  int signal_number;  ///< 0: the display is lost
  bool window_manager;
};

const EndCase kEndCases[] = {
    {"Sigterm", SIGTERM, false},
    {"Sighup", SIGHUP, false},
    {"LostDisplay", 0, false},
    {"LostDisplayUnderOpenbox", 0, true},
};

// What an end of the program left: its exit code, the resume point and the
// terminal's text.
struct EndResult {
  int code = -1;
  ResumeState resume;
  bool resume_loaded = false;
  std::string terminal;
  std::string output;  ///< the file the terminal's text went to
};

// Plays the sample from the title to the opening's second line with real X
// input, then ends it there: a signal, or the X server ended under it.
EndResult PlayAndEnd(const EndCase& c) {
  EndResult result;
  const fs::path work = fs::path(TORVEX_E2E_WORK_DIR) / (std::string("display-end-") + c.name);
  const fs::path game = e2e::LayOutSampleGame(work);
  e2e::XServer x;
  std::string why;
  if (!x.Start(work / "home", c.window_manager, &why)) {
    ADD_FAILURE() << why;
    return result;
  }
  e2e::XInputDriver driver(x, c.window_manager);
  e2e::ProgramRun run =
      e2e::RealInputRun(work, std::string(TORVEX_E2E_DATA_DIR) + "/lost_display/steps.txt", x, driver, 300);
  bool ended = false;
  run.poll = [&](pid_t pid) {
    if (ended) return;
    driver.Poll(pid);
    if (FileText(run.output).find("[TestSteps] チェックポイント held") == std::string::npos) return;
    ended = true;
    if (c.signal_number == 0) {
      x.End();
    } else {
      kill(pid, c.signal_number);
    }
  };
  result.code = e2e::RunProgram(run);
  result.terminal = FileText(run.output);
  result.output = run.output;
  EXPECT_TRUE(ended) << e2e::TailOf(run.output, 3000);
  EXPECT_TRUE(driver.failures().empty()) << driver.failures().front();
  EXPECT_FALSE(fs::exists(game / "torvex_crash.log")) << FileText(game / "torvex_crash.log");
  result.resume_loaded = LoadState((game / "save" / "quickresume.dat").string(), "QuickResume", &result.resume);
  return result;
}

// The display lost under a running story (a session that logs out, a remote
// display that drops) ends the program as SIGTERM does: no crash, the same
// resume point whole on disk, and an exit code that tells the display was
// lost. Played once without a window manager and once under openbox. A
// hangup (the terminal closed, a remote login dropped) is a quit as SIGTERM
// is: the same resume point, the system save and the shutdown's last line,
// and exit code 0.
TEST(SampleDisplayEndTest, ALostDisplayOrAHangupEndsTheStoryAsSigtermDoes) {
  if (const char* tool = e2e::MissingRealInputTool(true)) GTEST_SKIP() << tool << " is not installed";
  const EndResult sigterm = PlayAndEnd(kEndCases[0]);
  ASSERT_EQ(sigterm.code, kExitOk) << e2e::TailOf(sigterm.terminal, 3000);
  ASSERT_TRUE(sigterm.resume_loaded);
  EXPECT_EQ(sigterm.resume.scriptPath, "scenario/opening.txt");
  for (const EndCase& c : {kEndCases[1], kEndCases[2], kEndCases[3]}) {
    SCOPED_TRACE(c.name);
    const EndResult end = PlayAndEnd(c);
    if (c.signal_number != 0) {
      EXPECT_EQ(end.code, kExitOk) << e2e::TailOf(end.output, 3000);
      // The system save is written on the way out, and the shutdown runs to
      // its end.
      e2e::ExpectInOrder(end.terminal, {"[Shutdown] persistent state", "[計測] 書込 systemdata.dat", "[Shutdown] 完了"});
    } else {
      EXPECT_EQ(end.code, kExitDisplayLost) << e2e::TailOf(end.output, 3000);
      EXPECT_NE(end.terminal.find("[Shutdown] 画面との接続が切れたので、終了の求めと同じく保存して終わります"),
                std::string::npos);
    }
    ASSERT_TRUE(end.resume_loaded);
    EXPECT_EQ(end.resume.scriptPath, sigterm.resume.scriptPath);
    EXPECT_EQ(end.resume.label, sigterm.resume.label);
    EXPECT_EQ(end.resume.lineIndex, sigterm.resume.lineIndex);
    EXPECT_EQ(end.resume.variables, sigterm.resume.variables);
    EXPECT_EQ(end.terminal.find("Reinstalling"), std::string::npos);
  }
}

// The display lost while a slot file is written on the look-ahead's worker
// (its flush held until the end waits for it): the program ends with the exit
// code of a lost display, and the slot holds the newer save whole, with no
// temporary file left beside it. A small game of its own, whose start-up
// script saves slot 1 twice; without a window manager and under openbox.
void EndDuringASlotWrite(bool window_manager) {
  const fs::path work =
      fs::path(TORVEX_E2E_WORK_DIR) / (std::string("display-end-slot-write") + (window_manager ? "-openbox" : ""));
  fs::remove_all(work);
  const fs::path game = work / "game", hold = work / "hold";
  fs::create_directories(game / "script" / "system");
  fs::create_directories(hold);
  ASSERT_TRUE(WriteWholeFile((game / "script/system/Config.txt").string(), "// config\n"));
  ASSERT_TRUE(WriteWholeFile((game / "script/startup.txt").string(),
                             "// @torvex\n"
                             "SaveSlot.save(1, \"k\", \"first\");\n"
                             "System.log(\"first saved\");\n"
                             "SaveSlot.save(1, \"k\", \"second\");\n"
                             "System.log(\"second saved\");\n"
                             "while (true) System.wait(100);\n"));
  e2e::PlaceProgram(game);
  e2e::XServer x;
  std::string why;
  ASSERT_TRUE(x.Start(work / "home", window_manager, &why)) << why;
  e2e::ProgramRun run = e2e::RealClockDebugRun(work, game, "xcb");
  const char* asan = std::getenv("ASAN_OPTIONS");
  run.extra_env.insert(run.extra_env.end(),
                       {"DISPLAY=" + x.display(), std::string("LD_PRELOAD=") + TORVEX_E2E_SLOT_FSYNC_HOLD,
                        "TORVEX_E2E_HOLD_FOLDER=" + hold.string(),
                        // A sanitized build whose run-time is a library of its own takes the preload after it.
                        std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") + ":verify_asan_link_order=0"});
  run.seconds = 60;
  bool ended = false, released = false;
  run.poll = [&](pid_t) {
    if (!ended) {
      if (!fs::exists(hold / "held")) return;
      x.End();
      ended = true;
    }
    // The write goes on once the end for the lost display waits for it: an
    // end that does not wait is over before then, and the write with it.
    if (released) return;
    if (FileText(run.output).find("[Shutdown] worker's writes") == std::string::npos) return;
    released = WriteWholeFile((hold / "release").string(), std::string_view());
  };
  const int code = e2e::RunProgram(run);
  const std::string terminal = FileText(run.output);
  ASSERT_TRUE(ended) << e2e::TailOf(run.output, 3000);
  EXPECT_EQ(code, kExitDisplayLost) << e2e::TailOf(run.output, 3000);
  EXPECT_NE(terminal.find("[Script] first saved"), std::string::npos);
  EXPECT_EQ(terminal.find("[Script] second saved"), std::string::npos);
  EXPECT_FALSE(fs::exists(game / "torvex_crash.log")) << FileText(game / "torvex_crash.log");
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(ReadWholeFile((game / "save" / "save002.dat").string(), &bytes));
  SaveBlob blob;
  ASSERT_TRUE(DecodeSaveSlotFile(bytes, &blob));
  std::string kept;
  for (const auto& [key, value] : blob.meta) {
    if (key == "k") kept = value;
  }
  EXPECT_EQ(kept, "second") << e2e::TailOf(run.output, 3000);
  for (const fs::directory_entry& file : fs::directory_iterator(game / "save")) {
    EXPECT_EQ(file.path().filename().string().find(".tmp-"), std::string::npos) << file.path();
  }
}

TEST(SampleDisplayEndTest, ASlotWriteInFlightWhenTheDisplayIsLostLandsBeforeTheEnd) {
  if (const char* tool = e2e::MissingRealInputTool(true)) GTEST_SKIP() << tool << " is not installed";
  for (const bool window_manager : {false, true}) {
    SCOPED_TRACE(window_manager ? "openbox" : "no window manager");
    EndDuringASlotWrite(window_manager);
  }
}

// The display lost during the first quick save of a game, while the new
// save's file is flushed under its temporary name (the fsync held by the
// preloaded library until the program has seen the display go): the save is
// put in place before the end, as a quit leaves it, so quicksave01.dat holds
// it and no staging or temporary file is left. The sample with real X
// input, tests/data/e2e/lost_display/quick_save_steps.txt; without a window
// manager and under openbox.
void EndDuringTheFirstQuickSave(bool window_manager) {
  const fs::path work =
      fs::path(TORVEX_E2E_WORK_DIR) / (std::string("display-end-quick-save") + (window_manager ? "-openbox" : ""));
  const fs::path game = e2e::LayOutSampleGame(work);
  const fs::path hold = work / "hold";
  fs::create_directories(hold);
  e2e::XServer x;
  std::string why;
  ASSERT_TRUE(x.Start(work / "home", window_manager, &why)) << why;
  e2e::XInputDriver driver(x, window_manager);
  e2e::ProgramRun run = e2e::RealInputRun(
      work, std::string(TORVEX_E2E_DATA_DIR) + "/lost_display/quick_save_steps.txt", x, driver, 300);
  // On the real clock, as a player plays: the write draws frames and pumps
  // while it waits, as the frame clock's does not.
  std::erase(run.extra_env, std::string("TORVEX_TEST_CLOCK=16"));
  const char* asan = std::getenv("ASAN_OPTIONS");
  run.extra_env.insert(run.extra_env.end(),
                       {std::string("LD_PRELOAD=") + TORVEX_E2E_SLOT_FSYNC_HOLD,
                        "TORVEX_E2E_HOLD_FOLDER=" + hold.string(), "TORVEX_E2E_HOLD_NAME=quicksave01.dat.tmp-",
                        "TORVEX_E2E_HOLD_AT=1",
                        std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") + ":verify_asan_link_order=0"});
  bool ended = false, released = false;
  run.poll = [&](pid_t pid) {
    if (!ended) {
      driver.Poll(pid);
      if (!fs::exists(hold / "held")) return;
      x.End();
      ended = true;
    }
    if (released) return;
    const std::string terminal = FileText(run.output);
    if (terminal.find("[Shutdown] 画面との接続が切れたので、書いている途中のセーブを終えてから終わります") ==
            std::string::npos &&
        terminal.find("[Shutdown] worker's writes") == std::string::npos) {
      return;
    }
    released = WriteWholeFile((hold / "release").string(), std::string_view());
  };
  const int code = e2e::RunProgram(run);
  ASSERT_TRUE(ended) << e2e::TailOf(run.output, 3000);
  EXPECT_EQ(code, kExitDisplayLost) << e2e::TailOf(run.output, 3000);
  EXPECT_FALSE(fs::exists(game / "torvex_crash.log")) << FileText(game / "torvex_crash.log");
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(ReadWholeFile((game / "save" / "quicksave01.dat").string(), &bytes)) << e2e::TailOf(run.output, 3000);
  SaveBlob blob;
  ASSERT_TRUE(DecodeSaveSlotFile(bytes, &blob));
  EXPECT_EQ(blob.scenarioPath, "scenario/opening.txt");
  for (const fs::directory_entry& file : fs::directory_iterator(game / "save")) {
    const std::string name = file.path().filename().string();
    EXPECT_EQ(name.find(".writing"), std::string::npos) << file.path();
    EXPECT_EQ(name.find(".tmp-"), std::string::npos) << file.path();
  }
}

TEST(SampleDisplayEndTest, TheFirstQuickSaveIsInPlaceWhenTheDisplayIsLostDuringItsWrite) {
  if (const char* tool = e2e::MissingRealInputTool(true)) GTEST_SKIP() << tool << " is not installed";
  for (const bool window_manager : {false, true}) {
    SCOPED_TRACE(window_manager ? "openbox" : "no window manager");
    EndDuringTheFirstQuickSave(window_manager);
  }
}

}  // namespace
}  // namespace torvex
