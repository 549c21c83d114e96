// The engine's music at another tempo or pitch, on a pulled output: the
// stream job and its switch-over, the whole-song re-render, and what stops,
// restarts or loops them.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/scratch_dir.h"
#include "quavena_test_data.h"
#include "runtime/media/quavena/engine.h"

namespace torvex {
namespace {

using QuavenaAudio::Engine;
using testing::MakeWav;
using testing::WavSpec;

class BgmTempoTest : public ::testing::Test {
 protected:
  void Open(int rate) { engine.InitializeWithMixer(AudioMixer::OpenPull(2, rate)); }
  void TearDown() override {
    AudioMixer::SetRefuseLoopBeforePlayBegin(false);
    engine.Shutdown();
  }

  std::string Wav(const std::string& name, const WavSpec& spec) {
    dir.Put(name, testing::AsText(MakeWav(spec)));
    return dir.Sub(name);
  }
  std::vector<float> Pull(int frames) {
    std::vector<float> out(static_cast<std::size_t>(frames) * 2);
    engine.Mixer()->Pull(out.data(), frames);
    return out;
  }
  // Polls (pulling `pull` frames between polls) until `done`; false once a
  // poll finds nothing left to do (no job, nothing streaming) and `done`
  // still does not hold. The work, not a time, ends the wait.
  bool PollUntil(const std::function<bool()>& done, int pull = 0) {
    while (!done()) {
      if (!engine.PollBgmStream()) return done();
      if (pull > 0) Pull(pull);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
  }
  bool PollToIdle(int pull = 0) {
    return PollUntil([this] { return !engine.JobRunning() && !engine.PlayingFromJob(); }, pull);
  }

  testing::ScratchDir dir;
  Engine engine;
};

WavSpec Spec(std::uint32_t rate, std::uint16_t channels, std::uint16_t bits, double seconds) {
  WavSpec spec;
  spec.rate = rate;
  spec.channels = channels;
  spec.bits = bits;
  spec.frames = static_cast<std::uint32_t>(seconds * rate);
  return spec;
}

TEST_F(BgmTempoTest, StreamJobSwitchesAtTheSamePointOfTheSong) {
  constexpr int kRate = 44100;
  Open(kRate);
  ASSERT_TRUE(engine.PlayBgm(Wav("long.wav", Spec(kRate, 2, 16, 60.0)), false));
  ASSERT_TRUE(engine.SeekBgm(10000));
  engine.PauseBgm();  // the position holds still while the job renders
  ASSERT_TRUE(engine.SetBgmTempo(2.0f));
  const auto job = engine.RunningJob();
  ASSERT_NE(job, nullptr);
  EXPECT_TRUE(QuavenaAudio::IsBgmStreamBusy());
  EXPECT_EQ(job->out_frames, 30u * kRate);
  EXPECT_EQ(job->out_start_frame, 5u * kRate);
  EXPECT_EQ(job->in_start_frame, 10u * kRate);
  EXPECT_EQ(engine.GetBgmPositionMs(), 10000u);

  ASSERT_TRUE(PollUntil([this] { return engine.PlayingFromJob(); }));
  EXPECT_GE(job->frames_rendered.load(), static_cast<std::uint32_t>(kRate * 0.3)) << "switched after 0.3 s of output";
  EXPECT_NEAR(engine.GetBgmPositionMs(), 10000.0, 1.0);
  EXPECT_FLOAT_EQ(engine.BgmPlayTempo(), 2.0f);
  // With the whole tail rendered, the next poll queues the rest of it.
  ASSERT_TRUE(PollUntil([&job] { return job->tail_done.load() != 0; }));
  engine.PollBgmStream();
  EXPECT_FALSE(engine.RunningJob() == nullptr) << "the seam waits until its frames have played";
  engine.ResumeBgm();
  // The voice plays the job's output from the switch frame on.
  const std::vector<float> out = Pull(4000);
  for (int i = 0; i < 4000; i += 397) {
    std::int16_t sample;
    std::memcpy(&sample, job->output.data() + job->output_offset + (static_cast<std::size_t>(5 * kRate) + i) * 4, 2);
    ASSERT_FLOAT_EQ(out[static_cast<std::size_t>(i) * 2], sample / 32768.0f) << i;
  }
  Pull(kRate / 2 - 4000);
  EXPECT_NEAR(engine.GetBgmPositionMs(), 11000.0, 2.0) << "half a second of output is a second of song";

  // Waits for the worker without polling, so the seam is not yet faded in.
  while (job->complete.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_FALSE(job->output.empty());
  // The seam (the head's continuation, 20 ms) and the tail it fades into.
  const std::vector<std::int16_t> seam = job->seam;
  ASSERT_EQ(seam.size(), static_cast<std::size_t>(kRate / 50) * 2);
  std::vector<std::int16_t> tail(seam.size());
  std::memcpy(tail.data(), job->output.data() + job->output_offset + static_cast<std::size_t>(5 * kRate) * 4,
              tail.size() * 2);
  ASSERT_TRUE(PollToIdle(2048));
  EXPECT_FALSE(QuavenaAudio::IsBgmStreamBusy());
  EXPECT_EQ(engine.RunningJob(), nullptr);
  EXPECT_EQ(engine.BgmPlayBytes(), 30u * kRate * 4) << "the finished render became the play buffer";
  const std::vector<std::uint8_t>& play = engine.BgmPlayImage();
  ASSERT_EQ(play.size(), job->output_offset + 30u * kRate * 4);
  for (std::size_t i = 0; i < seam.size(); ++i) {
    const float w = (static_cast<float>(i / 2) + 0.5f) / static_cast<float>(kRate / 50);
    std::int16_t faded;
    std::memcpy(&faded, play.data() + job->output_offset + static_cast<std::size_t>(5 * kRate) * 4 + i * 2, 2);
    ASSERT_NEAR(faded, seam[i] * (1.0f - w) + tail[i] * w, 0.51f) << i;
  }
  EXPECT_FLOAT_EQ(engine.BgmPlayTempo(), 2.0f);
  const std::uint32_t before = engine.GetBgmPositionMs();
  Pull(kRate);
  EXPECT_NEAR(engine.GetBgmPositionMs(), before + 2000.0, 2.0);
}

TEST_F(BgmTempoTest, OtherWidthsRenderTheWholeSong) {
  Open(8000);
  ASSERT_TRUE(engine.PlayBgm(Wav("b8.wav", Spec(8000, 1, 8, 3.0)), false));
  ASSERT_TRUE(engine.SetBgmTempo(1.5f));
  EXPECT_EQ(engine.RunningJob(), nullptr) << "no stream job for 8-bit samples";
  EXPECT_TRUE(engine.JobRunning());
  ASSERT_TRUE(PollToIdle());
  EXPECT_TRUE(engine.BgmActive());
  EXPECT_FLOAT_EQ(engine.BgmPlayTempo(), 1.5f);
  EXPECT_EQ(engine.BgmPlayBytes(), 16000u);
}

TEST_F(BgmTempoTest, SecondChangeDuringAWholeRenderRendersAgainAfterTheSwitch) {
  Open(8000);
  ASSERT_TRUE(engine.PlayBgm(Wav("b8.wav", Spec(8000, 2, 8, 3.0)), true));
  ASSERT_TRUE(engine.SetBgmTempo(1.5f));
  ASSERT_TRUE(engine.SetBgmTempo(3.0f));
  EXPECT_TRUE(engine.RerenderRequested());
  bool saw_first = false;
  ASSERT_TRUE(PollUntil([&] {
    saw_first = saw_first || engine.BgmPlayTempo() == 1.5f;
    return !engine.JobRunning();
  }));
  EXPECT_TRUE(saw_first) << "the first result was switched in";
  EXPECT_FLOAT_EQ(engine.BgmPlayTempo(), 3.0f);
  EXPECT_EQ(engine.BgmPlayBytes(), 16000u);
}

TEST_F(BgmTempoTest, TempoBackToNormalStopsTheJobAndPlaysTheSource) {
  Open(8000);
  ASSERT_TRUE(engine.PlayBgm(Wav("s.wav", Spec(8000, 2, 16, 20.0)), false));
  ASSERT_TRUE(engine.SeekBgm(4000));
  ASSERT_TRUE(engine.SetBgmTempo(0.5f));
  // Nothing is played until the switch: the voice then holds the rendered
  // frames from 4 s on and the job stays its source however far the worker
  // got meanwhile (even to its end), until the seam has played.
  ASSERT_TRUE(PollUntil([this] { return engine.PlayingFromJob(); }));
  // 800 frames of the job's output, within the 0.3 s submitted at the
  // switch: 50 ms of song at tempo 0.5.
  Pull(800);
  const std::uint32_t at = engine.GetBgmPositionMs();
  ASSERT_EQ(at, 4050u);
  ASSERT_TRUE(engine.PlayingFromJob());
  ASSERT_TRUE(engine.SetBgmTempo(1.0f));
  EXPECT_EQ(engine.RunningJob(), nullptr);
  EXPECT_FALSE(engine.PlayingFromJob());
  EXPECT_FALSE(engine.JobRunning());
  EXPECT_FLOAT_EQ(engine.BgmPlayTempo(), 1.0f);
  EXPECT_EQ(engine.BgmPlayBytes(), 20u * 8000 * 4);
  EXPECT_NEAR(engine.GetBgmPositionMs(), at, 1.0) << "the source plays on from the same point";
  // The source's frame counter: sample (frame + channel) of the WAV.
  const std::vector<float> out = Pull(1);
  EXPECT_NEAR(out[0] * 32768.0f, static_cast<float>((at * 8 + 0) & 0x7fff), 8.0f);
  EXPECT_FALSE(engine.PollBgmStream());
  EXPECT_FALSE(QuavenaAudio::IsBgmStreamBusy());
}

TEST_F(BgmTempoTest, StopWhileRenderingLeavesNothingPending) {
  Open(8000);
  ASSERT_TRUE(engine.PlayBgm(Wav("s.wav", Spec(8000, 2, 16, 30.0)), false));
  ASSERT_TRUE(engine.SetBgmPitch(4.0f));
  ASSERT_NE(engine.RunningJob(), nullptr);
  engine.StopBgm();
  EXPECT_FALSE(engine.PollBgmStream());
  EXPECT_FALSE(engine.JobRunning());
  EXPECT_EQ(engine.RunningJob(), nullptr);
  EXPECT_FALSE(QuavenaAudio::IsBgmStreamBusy());
  EXPECT_FALSE(engine.PollBgmStream());
}

TEST_F(BgmTempoTest, PlayWithTempoSetWaitsForTheRenderAtTheStart) {
  Open(8000);
  ASSERT_TRUE(engine.SetBgmTempo(1.25f));
  ASSERT_TRUE(engine.PlayBgm(Wav("s.wav", Spec(8000, 1, 16, 4.0)), false));
  EXPECT_EQ(engine.GetBgmPositionMs(), 0u);
  EXPECT_EQ(engine.BgmPlayBytes(), 0u);
  ASSERT_TRUE(engine.SeekBgm(-300));
  EXPECT_EQ(engine.GetBgmPositionMs(), 0u);
  ASSERT_TRUE(engine.SeekBgm(1000));
  EXPECT_EQ(engine.GetBgmPositionMs(), 1000u) << "a seek before the first data moves the start";
  ASSERT_NE(engine.RunningJob(), nullptr);
  EXPECT_EQ(engine.RunningJob()->in_start_frame, 8000u);
  ASSERT_TRUE(PollToIdle(512));
  EXPECT_EQ(engine.BgmPlayBytes(), 25600u * 2);
}

// A looping song whose loop end (3 s, 6 s of output at tempo 0.5) lies in
// the rendered tail: chunks stop there and the last submission loops for
// ever, also where the output refuses a loop before the play begin.
TEST_F(BgmTempoTest, LoopEndInsideTheTailInstallsTheLoop) {
  for (const bool refuse : {false, true}) {
    SCOPED_TRACE(refuse);
    Open(8000);
    AudioMixer::SetRefuseLoopBeforePlayBegin(refuse);
    engine.SetBgmTempo(1.0f);
    engine.SetPendingBgmLoopPoints(8000, -1.0, 24000, -1.0);
    ASSERT_TRUE(engine.PlayBgm(Wav("loop.wav", Spec(8000, 1, 16, 4.0)), true));
    ASSERT_TRUE(engine.SeekBgm(1500));
    ASSERT_TRUE(engine.SetBgmTempo(0.5f));
    ASSERT_NE(engine.RunningJob(), nullptr);
    EXPECT_EQ(engine.RunningJob()->out_start_frame, 24000u);
    bool beyond = false;
    ASSERT_TRUE(PollUntil([&] {
      beyond = beyond || engine.StreamSubmittedUpTo() > 48000;
      return !engine.JobRunning() && !engine.PlayingFromJob();
    }, 800));
    EXPECT_FALSE(beyond) << "nothing past the loop end was submitted";
    for (int second = 0; second < 12; ++second) {
      Pull(8000);
      const std::uint32_t position = engine.GetBgmPositionMs();
      EXPECT_GE(position, 1000u);
      EXPECT_LT(position, 3000u);
    }
    EXPECT_GT(engine.Mixer()->GetState(engine.BgmVoice()).buffers_queued, 0u) << "still looping";
    engine.StopBgm();
  }
}

TEST_F(BgmTempoTest, ShutdownJoinsARunningRender) {
  Open(8000);
  ASSERT_TRUE(engine.PlayBgm(Wav("s.wav", Spec(8000, 2, 16, 30.0)), false));
  ASSERT_TRUE(engine.SetBgmTempo(0.3f));
  engine.Shutdown();
  EXPECT_FALSE(engine.JobRunning());
  EXPECT_FALSE(QuavenaAudio::IsBgmStreamBusy());
  EXPECT_FALSE(engine.PollBgmStream());
}

}  // namespace
}  // namespace torvex
