// The torvex program binds a genre plug-in that lies in the game's DLL
// folder when the system scripts start; the plug-in's own lines reach the
// script debug log through the host callback table.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "e2e/e2e_support.h"
#include "platform/files.h"
#include "platform/module.h"

namespace torvex {
namespace {

namespace fs = std::filesystem;

std::string RunSample(const std::string& name, const std::string& steps_name, bool with_plugin) {
  const std::string steps = std::string(TORVEX_E2E_DATA_DIR) + "/" + steps_name;
  const fs::path work = fs::path(TORVEX_E2E_WORK_DIR) / name;
  const fs::path game = e2e::LayOutSampleGame(work);
  if (with_plugin) {
    fs::copy_file(TORVEX_GENRE_TEST_PLUGIN, game / "DLL" / MapLibraryFileName("kasgenre2d.dll"));
    // The game allows the plug-in beside its run-time libraries.
    const std::string config = (game / "script" / "system" / "Config.txt").string();
    std::string text;
    EXPECT_TRUE(ReadWholeFileText(config, &text));
    const std::string allowed = "System.setAllowedPlugins(\"";
    const std::size_t at = text.find(allowed);
    EXPECT_NE(at, std::string::npos);
    if (at != std::string::npos) text.insert(at + allowed.size(), "kasgenre2d, ");
    EXPECT_TRUE(WriteWholeFile(config, text));
  }
  const fs::path captures = work / "captures";
  fs::create_directories(captures);
  e2e::ProgramRun run;
  run.program = (game / "torvex").string();
  run.extra_env = e2e::TestRunEnvironment(work, steps, captures);
  run.output = (work / "output.txt").string();
  run.seconds = 120;
  EXPECT_EQ(e2e::RunProgram(run), 0) << e2e::TailOf(run.output, 4000);
  std::string log;
  ReadWholeFileText((game / "torvex_debug.log").string(), &log);
  return log;
}

TEST(GenrePluginE2E, PluginInTheDllFolderIsBoundAndLogsThroughTheHost) {
  const std::string log = RunSample("genre-plugin", "genre_steps.txt", true);
  EXPECT_NE(log.find("[Game2D] kasgenre2d.dll を読みました（テスト）"), std::string::npos) << log.substr(0, 4000);
  EXPECT_NE(log.find("[Game2D] genre test plug-in ready"), std::string::npos);
}

TEST(GenrePluginE2E, SampleWithoutThePluginBindsNothing) {
  const std::string log = RunSample("genre-absent", "genre_absent_steps.txt", false);
  EXPECT_FALSE(log.empty());
  // Only the one note that the plug-in cannot be read.
  EXPECT_EQ(log.find("kasgenre2d.dll を読みました"), std::string::npos);
  EXPECT_EQ(log.find("genre test plug-in"), std::string::npos);
}

}  // namespace
}  // namespace torvex
