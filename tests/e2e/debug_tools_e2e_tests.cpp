// The torvex program with the test debug-tools library beside it: in the
// debug run mode Debug.open in the start-up scripts of a test game of its
// own (tests/data/e2e/debug_tools_game) loads and initialises it, and it
// hears the story's scenario begin and its commands; in a release run the
// same script loads nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "platform/files.h"
#include "platform/module.h"

namespace torvex {
namespace {

namespace fs = std::filesystem;

struct DebugToolsRun {
  std::string output;   // what the program printed (its debug output)
  std::string journal;  // what the test library heard
};

DebugToolsRun RunWithDebugTools(const std::string& name, bool debug_mode) {
  const fs::path work = fs::path(TORVEX_E2E_WORK_DIR) / name;
  const fs::path game = e2e::LayOutStoryTestGame(work, fs::path(TORVEX_E2E_DATA_DIR) / "debug_tools_game");
  const fs::path journal = work / "debug_tools_journal.txt";
  fs::copy_file(TORVEX_DEBUG_TOOLS_STUB, game / MapLibraryFileName("TorvexDebugTools.dll"));
  const fs::path captures = work / "captures";
  fs::create_directories(captures);
  e2e::ProgramRun run;
  run.program = (game / "torvex").string();
  // A release run writes no log lines to wait for: it shows the title for a
  // while and ends.
  const std::string steps = debug_mode ? "/debug_tools_steps.txt" : "/steam_steps.txt";
  run.extra_env = e2e::TestRunEnvironment(work, std::string(TORVEX_E2E_DATA_DIR) + steps, captures);
  if (!debug_mode) {
    for (std::string& entry : run.extra_env) {
      if (entry.rfind("TORVEX_RUNMODE=", 0) == 0) entry = "TORVEX_RUNMODE=0";
    }
  }
  run.extra_env.push_back("DEBUG_TOOLS_STUB_JOURNAL=" + journal.string());
  run.output = (work / "run.txt").string();
  run.seconds = 120;
  EXPECT_EQ(e2e::RunPlay(work, run), 0) << e2e::TailOf(run.output, 4000);
  DebugToolsRun result;
  ReadWholeFileText(run.output, &result.output);
  ReadWholeFileText(journal.string(), &result.journal);
  return result;
}

TEST(DebugToolsE2E, DebugRunOpensTheToolsAndTheyHearTheStory) {
  const DebugToolsRun run = RunWithDebugTools("debug-tools", true);
  EXPECT_NE(run.output.find("[DebugTools] TorvexDebugTools.dll resolved successfully"), std::string::npos)
      << e2e::TailOf(TORVEX_E2E_WORK_DIR "/debug-tools/run.txt", 6000);
  EXPECT_NE(run.output.find("[DebugTools] 手で開きました"), std::string::npos);
  e2e::ExpectInOrder(run.journal, {"initialize\n", "begin ", "command "});
  EXPECT_EQ(e2e::CountOf(run.journal, "initialize\n"), 1u) << run.journal.substr(0, 2000);
  EXPECT_NE(run.journal.find("frame begin\n"), std::string::npos);
}

TEST(DebugToolsE2E, ReleaseRunLoadsNothing) {
  const DebugToolsRun run = RunWithDebugTools("debug-tools-release", false);
  EXPECT_EQ(run.journal, "");
  EXPECT_EQ(run.output.find("[DebugTools]"), std::string::npos) << run.output.substr(0, 2000);
}

}  // namespace
}  // namespace torvex
