// The sample game played to its end by the real torvex program while the
// audio output cannot start (TORVEX_AUDIO_DEVICE_FAILS=1): the engine says
// so once, every sound call fails quietly, and the game shows the same
// frames as with sound. And the sample over ALSA without a sound card.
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
  ASSERT_EQ(e2e::RunPlay(work, run), 0) << e2e::TailOf((game / "torvex_diag.log").string(), 4000);

  std::string log, terminal;
  ReadWholeFileText((game / "torvex_diag.log").string(), &log);
  ReadWholeFileText(run.output, &terminal);
  EXPECT_EQ(e2e::CountOf(log, "[Quavena] audio device start-up failed"), 1u) << log.substr(0, 4000);
  EXPECT_EQ(e2e::CountOf(terminal, "[Quavena] audio device start-up failed"), 1u);
  EXPECT_EQ(e2e::CountOf(log + terminal, "[Quavena] audio engine started"), 0u);
  EXPECT_GE(e2e::ExpectCheckpointsMatch(steps, captures, "audio-off"), 10);
}

// Normal play (not a debug run) over ALSA on a machine without a sound
// card, as CI machines are: the sound library's own probing errors stay off
// the terminal, which shows nothing at all. A debug run shows one line in
// their place, and the audio engine's line that it did not start.
TEST(SampleGameAudioOff, TheTerminalStaysQuietWhileAlsaFindsNoCard) {
  const std::string steps = std::string(TORVEX_E2E_DATA_DIR) + "/genre_absent_steps.txt";
  const fs::path work = fs::path(TORVEX_E2E_WORK_DIR) / "alsa-quiet";
  const fs::path game = e2e::LayOutSampleGame(work);
  std::string outputs[2];
  for (int debug = 0; debug < 2; ++debug) {
    e2e::ProgramRun run;
    run.program = (game / "torvex").string();
    run.extra_env = e2e::TestRunEnvironment(work, steps, work / "captures");
    run.extra_env.push_back("SDL_AUDIODRIVER=alsa");
    run.extra_env.push_back(std::string("TORVEX_RUNMODE=") + (debug != 0 ? "1" : "0"));
    run.output = (work / ("output" + std::to_string(debug) + ".txt")).string();
    run.seconds = 120;
    ASSERT_EQ(e2e::RunPlay(work, run), 0) << e2e::TailOf(run.output, 4000);
    ReadWholeFileText(run.output, &outputs[debug]);
  }
  EXPECT_EQ(outputs[0], "") << outputs[0].substr(0, 2000);
  EXPECT_EQ(outputs[1].find("ALSA lib"), std::string::npos) << outputs[1].substr(0, 2000);
  if (!fs::exists("/dev/snd")) {
    EXPECT_EQ(e2e::CountOf(outputs[1], "[Audio] no sound device: the game runs silent\n"), 1u);
    // Then the audio engine's own line with the reason, once, as
    // docs/diagnostics.md has it.
    e2e::ExpectInOrder(outputs[1],
                       {"[Audio] no sound device: the game runs silent\n", "[Quavena] audio device start-up failed: "});
    EXPECT_EQ(e2e::CountOf(outputs[1], "[Quavena] audio device start-up failed: "), 1u);
  }
}

}  // namespace
}  // namespace torvex
