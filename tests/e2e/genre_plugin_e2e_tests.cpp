// The torvex program binds a genre plug-in that lies in the game's DLL
// folder when a game first asks for a 2D mode; the plug-in's own lines reach the
// script debug log through the host callback table. A genre's save chunk
// written with the plug-in survives a load and a save in a run without it,
// and the save writers tell the plug-in's Dungeon genre about each save.
// The plays with the plug-in run a test game of their own
// (tests/data/e2e/genre_game), which allows it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "e2e/e2e_support.h"
#include "platform/debug_output.h"
#include "platform/files.h"
#include "platform/module.h"
#include "runtime/save/slots/quick_resume.h"
#include "runtime/save/visual/visual_state.h"
#include "save/fake_visual_host.h"

namespace torvex {
namespace {

namespace fs = std::filesystem;

// The test game genre_game laid out in `work`, which allows the plug-in
// beside its run-time libraries and whose story's first lines deal a Cards
// deck through the script object (the game asks for a 2D mode there), with
// the plug-in in its DLL folder; the game folder.
fs::path LayOutGenreGame(const fs::path& work) {
  const fs::path game = e2e::LayOutStoryTestGame(work, fs::path(TORVEX_E2E_DATA_DIR) / "genre_game");
  fs::copy_file(TORVEX_GENRE_TEST_PLUGIN, game / "DLL" / MapLibraryFileName("kasgenre2d.dll"));
  return game;
}

// Plays the steps, which must leave the game's copy as it was laid out; the
// script debug log of the run.
std::string Play(const fs::path& work, const fs::path& game, const std::string& steps_name,
                 const std::string& run_name) {
  const std::string steps = std::string(TORVEX_E2E_DATA_DIR) + "/" + steps_name;
  const fs::path captures = work / ("captures-" + run_name);
  fs::create_directories(captures);
  e2e::ProgramRun run;
  run.program = (game / "torvex").string();
  run.extra_env = e2e::TestRunEnvironment(work, steps, captures);
  run.output = (work / (run_name + ".txt")).string();
  run.seconds = 120;
  EXPECT_EQ(e2e::RunPlay(work, run), 0) << e2e::TailOf(run.output, 4000);
  std::string log;
  ReadWholeFileText((game / "torvex_debug.log").string(), &log);
  return log;
}

// The test game with the plug-in, or the sample without it, played with the
// steps; the script debug log, and the terminal output when asked.
std::string RunGame(const std::string& name, const std::string& steps_name, bool with_plugin,
                    std::string* terminal = nullptr) {
  const fs::path work = fs::path(TORVEX_E2E_WORK_DIR) / name;
  const fs::path game = with_plugin ? LayOutGenreGame(work) : e2e::LayOutSampleGame(work);
  std::string log = Play(work, game, steps_name, "run");
  if (terminal != nullptr) ReadWholeFileText((work / "run.txt").string(), terminal);
  return log;
}

// The payload of the "CRD1" chunk in a quick-save file, or "(none)": the
// file is read and its visual state walked as a load does, over a recording
// screen that lists the genre chunks it was handed.
std::string CardsChunkOf(const fs::path& file) {
  DebugCapture quiet;
  ResumeState state;
  if (!LoadState(file.string(), "QuickSave", &state)) return "(no file)";
  test::FakeVisualHost screen;
  if (!VisualState::Deserialize(state.visualBlob)) return "(unreadable)";
  const std::string handed = "ReadGenreBlock CRD1 ";
  for (const std::string& call : screen.calls) {
    if (call.rfind(handed, 0) == 0) return call == handed + "none" ? "(none)" : call.substr(handed.size());
  }
  return "(none)";
}

TEST(GenrePluginE2E, PluginInTheDllFolderIsBoundWhenAGameAsksForItAndLogsThroughTheHost) {
  std::string terminal;
  const std::string log = RunGame("genre-plugin", "genre_steps.txt", true, &terminal);
  EXPECT_NE(log.find("[Game2D] kasgenre2d.dll を読みました（テスト）"), std::string::npos) << log.substr(0, 4000);
  EXPECT_NE(log.find("[Game2D] genre test plug-in ready"), std::string::npos);
  const std::size_t title = terminal.find("[Title] Show() 開始");
  ASSERT_NE(title, std::string::npos);
  EXPECT_EQ(terminal.rfind("kasgenre2d.dll を読みました", title), std::string::npos) << "bound only once the game asked";
}

// The sample asks for no 2D mode: its debug run never looks for the genre
// plug-in, so neither its debug log nor the terminal mentions it.
TEST(GenrePluginE2E, SampleWithoutThePluginBindsNothing) {
  std::string terminal;
  const std::string log = RunGame("genre-absent", "genre_absent_steps.txt", false, &terminal);
  EXPECT_FALSE(log.empty());
  EXPECT_FALSE(terminal.empty());
  EXPECT_EQ(log.find("kasgenre2d"), std::string::npos) << log.substr(0, 4000);
  EXPECT_EQ(terminal.find("kasgenre2d"), std::string::npos);
}

TEST(GenrePluginE2E, CardsChunkSurvivesALoadAndSaveWithoutThePlugin) {
  const fs::path work = fs::path(TORVEX_E2E_WORK_DIR) / "genre-chunk";
  const fs::path game = LayOutGenreGame(work);
  const std::string first = Play(work, game, "genre_save_steps.txt", "with-plugin");
  EXPECT_NE(first.find("kasgenre2d.dll を読みました"), std::string::npos) << first.substr(0, 4000);
  // Only the plug-in's Cards genre, given the deck, writes this payload.
  const fs::path quick = game / "save" / "quicksave.dat";
  ASSERT_EQ(CardsChunkOf(quick), "deck=starter");
  // Both writers of the quick save, its resume file and the save slot it is
  // pushed into, told the bound Dungeon genre before and after they wrote.
  EXPECT_EQ(e2e::CountOf(first, "[Game2D] genre test: Dungeon save begins\n"), 2u);
  EXPECT_EQ(e2e::CountOf(first, "[Game2D] genre test: Dungeon save ends 1\n"), 2u);

  fs::remove(game / "DLL" / MapLibraryFileName("kasgenre2d.dll"));
  std::vector<std::uint8_t> before;
  ASSERT_TRUE(ReadWholeFile(quick.string(), &before));
  const std::string second = Play(work, game, "genre_resave_steps.txt", "without-plugin");
  EXPECT_EQ(second.find("kasgenre2d.dll を読みました"), std::string::npos);
  std::vector<std::uint8_t> after;
  ASSERT_TRUE(ReadWholeFile(quick.string(), &after));
  EXPECT_NE(after, before) << "saved again";
  EXPECT_EQ(CardsChunkOf(quick), "deck=starter");
}

}  // namespace
}  // namespace torvex
