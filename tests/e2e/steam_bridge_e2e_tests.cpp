// The torvex program with the test Steam bridge library and steam_appid.txt
// beside it connects before its window, pumps the callbacks at most once a
// frame and closes the connection at the end (in a test game of its own,
// tests/data/e2e/steam_game, which allows the bridge); the sample without
// the bridge says nothing about Steam and its Steam calls answer neutrally.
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

// The system script SteamProbe, added to `game`: Steam calls whose answers
// the script log shows.
void AddSteamProbe(const fs::path& game) {
  const fs::path probe = game / "script" / "system" / "SteamProbe.txt";
  ASSERT_FALSE(fs::exists(probe)) << "the game has a probe of its own";
  ASSERT_TRUE(WriteWholeFile(
      probe.string(),
      "// @torvex\n"
      "var probe = \"\" + Steam.isInitialized() + \",\" + Steam.getSteamId() + \",\" + Steam.getPersonaName() + "
      "\",\" + Steam.cloudFileExists(\"save1.dat\");\n"
      "System.log(\"probe answers: \" + probe);\n"
      "Steam.setRichPresence(\"status\", \"title\");\n"));
}

struct RunResult {
  std::string output;     // what the program printed (its debug output)
  std::string calls;      // what the test bridge saw
};

RunResult RunGame(const std::string& name, bool with_bridge) {
  const fs::path work = fs::path(TORVEX_E2E_WORK_DIR) / name;
  const fs::path calls = work / "steam_calls.txt";
  fs::path game;
  std::vector<std::string> args;
  if (with_bridge) {
    game = e2e::LayOutTestGame(work, {fs::path(TORVEX_E2E_DATA_DIR) / "steam_game"});
    fs::copy_file(TORVEX_STEAM_TEST_BRIDGE, game / "DLL" / MapLibraryFileName("dunsteam.dll"));
    EXPECT_TRUE(WriteWholeFile((game / "DLL" / MapLibraryFileName("steam_api64.dll")).string(), "client"));
    EXPECT_TRUE(WriteWholeFile((game / "steam_appid.txt").string(), "480\n"));
  } else {
    game = e2e::LayOutSampleGame(work);
    args = e2e::StartAtTestOpening(game, fs::path(TORVEX_E2E_DATA_DIR) / "steam_probe");
  }
  AddSteamProbe(game);
  const fs::path captures = work / "captures";
  fs::create_directories(captures);
  e2e::ProgramRun run;
  run.program = (game / "torvex").string();
  run.args = args;
  run.extra_env = e2e::TestRunEnvironment(work, std::string(TORVEX_E2E_DATA_DIR) + "/steam_steps.txt", captures);
  run.extra_env.push_back("STEAM_TEST_CALL_LOG=" + calls.string());
  run.output = (work / "run.txt").string();
  run.seconds = 120;
  EXPECT_EQ(e2e::RunPlay(work, run), 0) << e2e::TailOf(run.output, 4000);
  RunResult result;
  ReadWholeFileText(run.output, &result.output);
  ReadWholeFileText(calls.string(), &result.calls);
  return result;
}

int CountLines(const std::string& text, const std::string& line) {
  int n = 0;
  for (std::size_t at = text.find(line + "\n"); at != std::string::npos; at = text.find(line + "\n", at + 1)) {
    if (at == 0 || text[at - 1] == '\n') ++n;
  }
  return n;
}

// Frames presented in the run, from the run loop's last line.
int PresentedFrames(const std::string& output) {
  const std::string key = "presented=";
  const std::size_t at = output.rfind(key);
  if (at == std::string::npos) return -1;
  return std::stoi(output.substr(at + key.size()));
}

TEST(SteamBridgeE2E, BridgeBesideTheProgramStartsEarlyPumpsAtMostOnceAFrameAndCloses) {
  const RunResult run = RunGame("steam-bridge", true);
  const std::string& out = run.output;
  EXPECT_NE(out.find("[Steam] 起動の頭で初期化しました（開発中: exe の横の steam_appid.txt）。"), std::string::npos)
      << e2e::TailOf(TORVEX_E2E_WORK_DIR "/steam-bridge/run.txt", 6000);
  // Connected before the render core starts and before the window is shown.
  EXPECT_EQ(run.calls.rfind("Steam_Init 0\n", 0), 0u) << run.calls.substr(0, 400);
  EXPECT_EQ(CountLines(run.calls, "Steam_Init 0"), 1);
  const int pumps = CountLines(run.calls, "Steam_RunCallbacks");
  const int frames = PresentedFrames(out);
  ASSERT_GT(frames, 0);
  EXPECT_GE(pumps, 1);
  // The test clock moves 16 ms a drawn frame, so the callbacks run at most
  // once a frame, however often the frame tick and the timer ask.
  EXPECT_LE(pumps, frames + 1) << "pumps " << pumps << ", frames " << frames;
  EXPECT_NE(out.find("[Steam] 閉じるので片付けます"), std::string::npos);
  EXPECT_EQ(CountLines(run.calls, "Steam_Shutdown"), 1);
  EXPECT_EQ(run.calls.substr(run.calls.size() - std::string("Steam_Shutdown\n").size()), "Steam_Shutdown\n");
  // The script's calls reach the bridge.
  EXPECT_NE(run.calls.find("Steam_CloudFileExists save1.dat\n"), std::string::npos);
  EXPECT_NE(run.calls.find("Steam_SetRichPresence 6 5\n"), std::string::npos);
  EXPECT_NE(out.find("probe answers: 1,0,,1"), std::string::npos);
}

TEST(SteamBridgeE2E, SampleWithoutTheBridgeSaysNothingAboutSteamAndAnswersNeutrally) {
  const RunResult run = RunGame("steam-absent", false);
  EXPECT_NE(run.output.find("probe answers: 0,0,,0"), std::string::npos) << e2e::TailOf(
      TORVEX_E2E_WORK_DIR "/steam-absent/run.txt", 6000);
  EXPECT_EQ(run.output.find("[Steam]"), std::string::npos);
  EXPECT_EQ(run.output.find("dunsteam"), std::string::npos);
  EXPECT_EQ(run.output.find("Steam."), std::string::npos) << "no stand-in lines";
  EXPECT_EQ(run.calls, "");
}

}  // namespace
}  // namespace torvex
