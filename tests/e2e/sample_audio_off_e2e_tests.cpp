// The sample game played to its end by the real torvex program while the
// audio output cannot start (TORVEX_AUDIO_DEVICE_FAILS=1): the engine says
// so once, every sound call fails quietly, and the game shows the same
// frames as with sound.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "e2e/e2e_support.h"
#include "platform/files.h"

namespace torvex {
namespace {

namespace fs = std::filesystem;

TEST(SampleGameAudioOff, PlaysToItsEndWhenTheOutputCannotStart) {
  const std::string steps = std::string(TORVEX_E2E_DATA_DIR) + "/sample_steps.txt";
  const fs::path work = fs::path(TORVEX_E2E_WORK_DIR) / "audio-off";
  const fs::path game = e2e::LayOutSampleGame(work);
  const fs::path captures = work / "captures";
  fs::create_directories(captures);
  e2e::ProgramRun run;
  run.program = (game / "torvex").string();
  run.extra_env = e2e::TestRunEnvironment(work, steps, captures);
  run.extra_env.push_back("TORVEX_AUDIO_DEVICE_FAILS=1");
  run.output = (work / "output.txt").string();
  ASSERT_EQ(e2e::RunProgram(run), 0) << e2e::TailOf((game / "torvex_diag.log").string(), 4000);

  std::string log, terminal;
  ReadWholeFileText((game / "torvex_diag.log").string(), &log);
  ReadWholeFileText(run.output, &terminal);
  EXPECT_EQ(e2e::CountOf(log, "[Quavena] audio device start-up failed"), 1u) << log.substr(0, 4000);
  EXPECT_EQ(e2e::CountOf(terminal, "[Quavena] audio device start-up failed"), 1u);
  EXPECT_EQ(e2e::CountOf(log + terminal, "[Quavena] audio engine started"), 0u);
  EXPECT_GE(e2e::ExpectCheckpointsMatch(steps, captures, "audio-off"), 10);
}

}  // namespace
}  // namespace torvex
