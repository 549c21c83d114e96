// The audio engine on a pulled output: start-up failure, effect slots and
// pool, volumes, voice ducking and the background music.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/debug_output.h"
#include "platform/scratch_dir.h"
#include "quavena_test_data.h"
#include "runtime/media/quavena/audio_system.h"
#include "runtime/media/quavena/engine.h"

namespace torvex {
namespace {

using QuavenaAudio::Engine;
using testing::MakeWav;
using testing::WavSpec;

// Drives the engine by pulling frames by hand and reads the result back from the mixer: queued
// buffers, volumes, output matrices and samples. Sound time passes only when a test pulls, so a
// sound that has not been pulled through still counts as sounding, while fades follow the seconds
// given to Update. The fixture gives each test its own engine and scratch folder, but the mixer's
// failure switches are static and have to be put back. At 8000 frames a second 8 frames are 1 ms,
// which the fixture's position figures rest on.
constexpr int kRate = 8000;

class QuavenaEngineTest : public ::testing::Test {
 protected:
  void SetUp() override { engine.InitializeWithMixer(AudioMixer::OpenPull(2, kRate)); }
  // The switch is static and outlives the engine, so it is cleared here even when a failed
  // assertion ends a test early.
  void TearDown() override { AudioMixer::SetRefuseLoopBeforePlayBegin(false); }

  std::string Wav(const std::string& name, WavSpec spec = {}) {
    // A spec at 8000 follows kRate, so its sounds keep the output's rate if the constant changes;
    // another rate is kept as given.
    spec.rate = spec.rate == 8000 ? kRate : spec.rate;
    dir.Put(name, testing::AsText(MakeWav(spec)));
    return dir.Sub(name);
  }
  std::vector<float> Pull(int frames) {
    // Two floats a frame, as the output is opened with two channels: frame f has its left sample
    // at f * 2 and its right one at f * 2 + 1.
    std::vector<float> out(static_cast<std::size_t>(frames) * 2);
    engine.Mixer()->Pull(out.data(), frames);
    return out;
  }
  AudioMixer& mixer() { return *engine.Mixer(); }

  testing::ScratchDir dir;
  Engine engine;
};

// A device that does not start is no error for the caller: Initialize still returns true,
// HasOutput tells the difference, and the play calls answer with their failure value, false or -1.
TEST(QuavenaStartup, DeviceFailureLeavesAudioOff) {
  testing::ScratchDir dir;
  dir.Put("a.wav", testing::AsText(MakeWav(WavSpec{})));
  AudioMixer::SetDeviceStartFails(true);
  DebugCapture capture;
  Engine engine;
  EXPECT_TRUE(engine.Initialize());
  // Turned off as soon as the start has been tried, because the switch is static and would fail
  // the start of later tests.
  AudioMixer::SetDeviceStartFails(false);
  EXPECT_FALSE(engine.HasOutput());
  const std::string text = capture.Text();
  EXPECT_NE(text.find("[Quavena] audio device start-up failed"), std::string::npos);
  // A first newline that is also the last character means exactly one line. Empty text would pass
  // too, as npos equals size() - 1 there, so the search before this one is needed.
  EXPECT_EQ(text.find('\n'), text.size() - 1) << "one line";
  const std::string path = dir.Sub("a.wav");
  EXPECT_FALSE(engine.PlaySe(path, 0.0f));
  EXPECT_FALSE(engine.PlaySeLoop(path, 0.0f));
  EXPECT_EQ(engine.PlaySeEx(path, 1.0f, 0.0f), -1);
  EXPECT_FALSE(engine.PlayVoice(path));
  EXPECT_FALSE(engine.PlayBgm(path, true));
  EXPECT_FALSE(engine.SeekBgm(0));
  EXPECT_EQ(engine.GetBgmPositionMs(), 0U);
  // These two have no result to check; they only have to get through without an output.
  engine.Update(0.016f);
  engine.StopAllSe();
}

// The service keeps an engine that has no output, so its pointer stays non-null until Shutdown.
// The last Update checks that a frame after Shutdown is tolerated.
TEST(QuavenaStartup, AudioServiceKeepsTheEngineWithoutDevice) {
  AudioMixer::SetDeviceStartFails(true);
  EXPECT_TRUE(AudioSystem::Initialize());
  AudioMixer::SetDeviceStartFails(false);
  ASSERT_NE(AudioSystem::GetEngine(), nullptr);
  EXPECT_FALSE(AudioSystem::GetEngine()->HasOutput());
  AudioSystem::Update(0.016f);
  AudioSystem::Shutdown();
  EXPECT_EQ(AudioSystem::GetEngine(), nullptr);
  AudioSystem::Update(0.016f);
}

// Nothing is pulled in the first two loops, so no slot comes free and each extra call has to
// replace a sound. Both times it is slot 0, not the next one round: its voice id changes while the
// ids of the other slots stay.
TEST_F(QuavenaEngineTest, SlotsTakeSlotZeroWhenAllSound) {
  std::vector<AudioVoiceId> first(Engine::kSlotCount);
  for (int i = 0; i < Engine::kSlotCount; ++i) {
    ASSERT_TRUE(engine.PlaySe(Wav("s" + std::to_string(i) + ".wav"), 0.0f));
    first[static_cast<std::size_t>(i)] = engine.SlotVoice(i);
  }
  for (int call = 9; call <= 10; ++call) {
    const AudioVoiceId before = engine.SlotVoice(0);
    ASSERT_TRUE(engine.PlaySe(Wav("s" + std::to_string(call) + ".wav"), 0.0f));
    EXPECT_NE(engine.SlotVoice(0), before) << "call " << call;
    for (int i = 1; i < Engine::kSlotCount; ++i) EXPECT_EQ(engine.SlotVoice(i), first[static_cast<std::size_t>(i)]);
  }
  // Once slot 3's sound has ended it is free again (all sounds end together
  // here, so slot 0 is the first free one; stop slot 0 first to look past it).
  engine.StopSeSlot(0);
  // Despite the file's name this is a one-shot, so it ends in the pull below like the rest.
  EXPECT_TRUE(engine.PlaySe(Wav("loop.wav"), 0.0f));
  EXPECT_EQ(mixer().GetState(engine.SlotVoice(0)).buffers_queued, 1U);
  Pull(1000);  // every 800-frame sound has ended
  const AudioVoiceId slot1 = engine.SlotVoice(1);
  ASSERT_TRUE(engine.PlaySeLoop(Wav("l.wav"), 0.0f));
  EXPECT_NE(engine.SlotVoice(0), AudioVoiceId{0});
  EXPECT_EQ(engine.SlotVoice(1), slot1) << "an ended slot 0 is taken first";
  ASSERT_TRUE(engine.PlaySe(Wav("n.wav"), 0.0f));
  EXPECT_NE(engine.SlotVoice(1), slot1) << "the looping slot 0 still sounds, so the next ended slot is used";
}

// A pan lowers only the side it moves away from: 0.5 gives left 1 - 0.5 = 0.5 and right 1.0, and
// -0.25 gives left 1.0 and right 0.75. The one-shot in slot 0 keeps the pan it was started with.
TEST_F(QuavenaEngineTest, SlotPanAndSePanOnlyReachLoopingSlots) {
  WavSpec mono;
  ASSERT_TRUE(engine.PlaySe(Wav("a.wav", mono), 0.5f));
  EXPECT_EQ(mixer().GetOutputMatrix(engine.SlotVoice(0)), (std::vector<float>{0.5f, 1.0f}));
  ASSERT_TRUE(engine.PlaySeLoop(Wav("b.wav", mono), 0.0f));
  engine.SetSePan(-0.25f);
  EXPECT_EQ(mixer().GetOutputMatrix(engine.SlotVoice(1)), (std::vector<float>{1.0f, 0.75f}));
  EXPECT_EQ(mixer().GetOutputMatrix(engine.SlotVoice(0)), (std::vector<float>{0.5f, 1.0f}));
}

TEST_F(QuavenaEngineTest, PoolStealsFirstStartedAndStaleIdStopsNothing) {
  ManualClock clock;
  std::vector<std::int32_t> ids;
  for (int i = 0; i < 17; ++i) {
    // Start times 5 ms apart make the oldest entry certain, however fast the loop runs.
    clock.AdvanceMs(5);
    ids.push_back(engine.PlaySeEx(Wav("p" + std::to_string(i) + ".wav"), 1.0f, 0.0f));
  }
  // Ids count up from 1 and go on when an entry is stolen, so entry 0 changes from id 1 to id 17.
  for (int i = 0; i < 17; ++i) EXPECT_EQ(ids[static_cast<std::size_t>(i)], i + 1);
  EXPECT_EQ(engine.PoolId(0), 17) << "the entry started first is stolen";
  // Id 1 was the sound that lost entry 0. Stopping it must not cut off sound 17, which now plays
  // there, so every entry still has its buffer.
  engine.StopSe(1);
  for (int i = 0; i < Engine::kPoolSize; ++i)
    EXPECT_EQ(mixer().GetState(engine.PoolVoice(i)).buffers_queued, 1U) << i;
  engine.StopSe(17);
  EXPECT_EQ(mixer().GetState(engine.PoolVoice(0)).buffers_queued, 0U);
}

TEST_F(QuavenaEngineTest, PoolPanZeroRestoresDefaultMatrix) {
  const std::string path = Wav("p.wav");
  const std::int32_t id = engine.PlaySeEx(path, 1.0f, 1.0f);
  ASSERT_GT(id, 0);
  const std::vector<float> panned = mixer().GetOutputMatrix(engine.PoolVoice(0));
  EXPECT_NEAR(panned[0], 0.0f, 1e-6);
  EXPECT_NEAR(panned[1], 1.0f, 1e-6);
  engine.StopSe(id);
  // Entry 0 is used again. If the first play's pan survived, the matrix would still be {0, 1}; pan
  // 0 has to give full level on both sides, unlike the music's centre pan, which gives sqrt(0.5).
  ASSERT_GT(engine.PlaySeEx(path, 0.5f, 0.0f), 0);
  EXPECT_EQ(mixer().GetOutputMatrix(engine.PoolVoice(0)), (std::vector<float>{1.0f, 1.0f}));
  EXPECT_FLOAT_EQ(mixer().GetVolume(engine.PoolVoice(0)), 0.5f);
}

// The master level goes into the mastering volume and into each voice's own volume as well: the
// music gets 1.0 * 0.5 = 0.5 and the slot 0.8 * 0.5 = 0.4. Voices that already play follow the
// change.
TEST_F(QuavenaEngineTest, MasterVolumeActsOnMasteringAndVoices) {
  ASSERT_TRUE(engine.PlayBgm(Wav("bgm.wav"), true));
  ASSERT_TRUE(engine.PlaySe(Wav("se.wav"), 0.0f));
  engine.SetSeVolume(0.8f);
  EXPECT_TRUE(engine.SetMasterVolume(0.5f));
  EXPECT_FLOAT_EQ(mixer().MasterVolume(), 0.5f);
  EXPECT_FLOAT_EQ(mixer().GetVolume(engine.BgmVoice()), 0.5f);
  EXPECT_FLOAT_EQ(mixer().GetVolume(engine.SlotVoice(0)), 0.4f);
  // Levels above 1 are clamped, so 7.0 reads back as 1.0.
  engine.SetMasterVolume(7.0f);
  EXPECT_FLOAT_EQ(mixer().MasterVolume(), 1.0f);
}

// A voice that replaces a playing one is still one voice: one stop lets the
// music back up. With the step off the level is left to the channel layer.
TEST_F(QuavenaEngineTest, VoiceDucksBgmUntilTheVoiceStops) {
  ASSERT_TRUE(engine.PlayBgm(Wav("bgm.wav"), true));
  ASSERT_TRUE(engine.PlayVoice(Wav("v.wav")));
  ASSERT_TRUE(engine.PlayVoice(Wav("v.wav")));
  EXPECT_EQ(engine.VoiceCount(), 1);
  // 30 steps of 0.016 s are 0.48 s, enough for the fade down to 0.3 to finish; state 2 is the
  // level held there.
  for (int i = 0; i < 30; ++i) engine.Update(0.016f);
  EXPECT_EQ(engine.DuckState(), 2);
  EXPECT_NEAR(mixer().GetVolume(engine.BgmVoice()), 0.3f, 1e-6);
  engine.StopVoice();
  EXPECT_EQ(engine.VoiceCount(), 0);
  // The way back is linear over 0.5 s: half of it gives 0.3 + 0.7 / 2 = 0.65, and the second 0.25
  // s reaches 1.0 and state 0.
  engine.Update(0.25f);
  EXPECT_NEAR(mixer().GetVolume(engine.BgmVoice()), 0.65f, 1e-5);
  engine.Update(0.25f);
  EXPECT_EQ(engine.DuckState(), 0);
  EXPECT_FLOAT_EQ(mixer().GetVolume(engine.BgmVoice()), 1.0f);

  engine.SetDuckingStep(false);
  ASSERT_TRUE(engine.PlayVoice(Wav("v.wav")));
  // The same 0.48 s that ducked the music above now leaves it at full level.
  for (int i = 0; i < 30; ++i) engine.Update(0.016f);
  EXPECT_FLOAT_EQ(mixer().GetVolume(engine.BgmVoice()), 1.0f);
}

TEST_F(QuavenaEngineTest, VoicePanUsesTheVoiceChannels) {
  WavSpec stereo;
  stereo.channels = 2;
  ASSERT_TRUE(engine.PlayVoice(Wav("v.wav", stereo)));
  engine.SetVoicePan(1.0f);
  // Two source channels on two outputs make four entries. The first and last are left to left and
  // right to right, whichever way the matrix is laid out.
  const std::vector<float> m = mixer().GetOutputMatrix(engine.VoiceChannelVoice());
  ASSERT_EQ(m.size(), 4U);
  EXPECT_NEAR(m[0], 0.0f, 1e-6);
  EXPECT_NEAR(m[3], 1.0f, 1e-6);
}

// Queueing alone creates no voice, so the id stays 0; the next Update finds no music playing and
// starts the segment.
TEST_F(QuavenaEngineTest, QueuedSegmentStartsWhenNoBgm) {
  engine.QueueBgmSegment(Wav("seg.wav"), 1);
  EXPECT_EQ(engine.BgmVoice(), AudioVoiceId{0});
  engine.Update(0.016f);
  EXPECT_NE(engine.BgmVoice(), AudioVoiceId{0});
}

// ---- background music

WavSpec Seconds(double seconds, std::int64_t smpl_start = -1, std::int64_t smpl_end = -1) {
  WavSpec spec;
  // Cut to whole frames at kRate: 1.0 s is 8000 frames and 0.05 s is 400.
  spec.frames = static_cast<std::uint32_t>(seconds * kRate);
  spec.smpl_start = smpl_start;
  spec.smpl_end = smpl_end;
  return spec;
}

TEST_F(QuavenaEngineTest, BgmLoopPointsFromPendingOrSmpl) {
  {
    DebugCapture capture;
    ASSERT_TRUE(engine.PlayBgm(Wav("smpl.wav", Seconds(1.0, 1000, 2999)), true));
    EXPECT_EQ(engine.BgmLoopStart(), 1000);
    // The smpl chunk names the last frame of the loop, while the engine keeps the frame after it:
    // 2999 becomes 3000.
    EXPECT_EQ(engine.BgmLoopEnd(), 3000);
    EXPECT_TRUE(capture.Contains("[Quavena] BGM loop points (smpl): start=1000 end=3000 total=8000"));
  }
  struct Case {
    const char* name;
    std::int64_t start_frame;
    double start_s;
    std::int64_t end_frame;
    double end_s;
    std::int64_t loop_start, loop_end;
  };
  // -1 marks a value as not given. A start of 0.5 s is frame 4000 and a missing end is the file's
  // total; an end of 99999 is cut to 8000. A start at or past the end gives no loop at all.
  const std::vector<Case> cases = {
      {"start from seconds", -1, 0.5, -1, -1.0, 4000, 8000},
      {"end beyond the file", 100, -1.0, 99999, -1.0, 100, 8000},
      {"start at the total: no loop and no smpl", 8000, -1.0, -1, -1.0, -1, -1},
      {"start after end", 600, -1.0, 500, -1.0, -1, -1},
  };
  // This file has smpl points of its own, so the -1 results show that unusable pending points do
  // not fall back to them.
  const std::string path = Wav("smpl2.wav", Seconds(1.0, 1000, 2999));
  for (const Case& c : cases) {
    // A new capture for each case, so a log line from the case before cannot satisfy the check.
    DebugCapture capture;
    engine.SetPendingBgmLoopPoints(c.start_frame, c.start_s, c.end_frame, c.end_s);
    ASSERT_TRUE(engine.PlayBgm(path, true)) << c.name;
    EXPECT_EQ(engine.BgmLoopStart(), c.loop_start) << c.name;
    EXPECT_EQ(engine.BgmLoopEnd(), c.loop_end) << c.name;
    EXPECT_EQ(capture.Contains("(script/table)"), c.loop_start >= 0) << c.name;
  }
}

TEST(QuavenaBgmRate, PendingSecondsAt44100) {
  testing::ScratchDir dir;
  WavSpec spec;
  spec.rate = 44100;
  spec.frames = 44100 * 3;
  dir.Put("b.wav", testing::AsText(MakeWav(spec)));
  Engine engine;
  engine.InitializeWithMixer(AudioMixer::OpenPull(2, 44100));
  // 2.0 s has to become 2 * 44100 = 88200 frames; the fixture's 8000 would give 16000. The end
  // defaults to the total, 3 * 44100 = 132300.
  engine.SetPendingBgmLoopPoints(-1, 2.0, -1, -1.0);
  ASSERT_TRUE(engine.PlayBgm(dir.Sub("b.wav"), true));
  EXPECT_EQ(engine.BgmLoopStart(), 88200);
  EXPECT_EQ(engine.BgmLoopEnd(), 132300);
}

TEST_F(QuavenaEngineTest, BgmPositionInsideLoopAndAfterEnd) {
  engine.SetPendingBgmLoopPoints(-1, 1.0, -1, 3.0);
  ASSERT_TRUE(engine.PlayBgm(Wav("four.wav", Seconds(4.0)), true));
  Pull(kRate * 6);  // 1 s lead-in, then 2.5 passes of the 2 s loop
  // The 5 s after the lead-in leave 1 s of the third pass, so the position is 1 s + 1 s. A plain
  // count of played frames would say 6000.
  EXPECT_NEAR(engine.GetBgmPositionMs(), 2000.0, 2.0);

  ASSERT_TRUE(engine.PlayBgm(Wav("once.wav", Seconds(0.5)), false));
  Pull(kRate);
  // One second is pulled from half a second of music, and the position stays at the end.
  EXPECT_EQ(engine.GetBgmPositionMs(), 500U);
}

TEST_F(QuavenaEngineTest, BgmSeekClampsAndSplitsRefusedLoop) {
  const std::string path = Wav("four.wav", Seconds(4.0));
  ASSERT_TRUE(engine.PlayBgm(path, false));
  Pull(kRate);
  ASSERT_TRUE(engine.SeekBgm(-500));
  EXPECT_EQ(engine.GetBgmPositionMs(), 0U);
  const std::vector<float> out = Pull(2);
  EXPECT_FLOAT_EQ(out[0], 0.0f);
  // The test WAV counts its frames, so frame 1 has the sample value 1; out[2] is the left side of
  // that frame.
  EXPECT_FLOAT_EQ(out[2], 1.0f / 32768.0f) << "playback restarts at frame 0";

  engine.SetPendingBgmLoopPoints(kRate, -1.0, 3 * kRate, -1.0);
  ASSERT_TRUE(engine.PlayBgm(path, true));
  // Set only after the play call, so the seek is what meets the refusal: its start at 2 s lies
  // behind the loop begin at 1 s.
  AudioMixer::SetRefuseLoopBeforePlayBegin(true);
  ASSERT_TRUE(engine.SeekBgm(2000));
  // The refused submission is split: one buffer plays 2 s to 3 s once, the next loops 1 s to 3 s.
  EXPECT_EQ(mixer().GetState(engine.BgmVoice()).buffers_queued, 2U);
  EXPECT_EQ(engine.GetBgmPositionMs(), 2000U);
  Pull(kRate * 2);  // to the loop end and back to 1 s
  EXPECT_NEAR(engine.GetBgmPositionMs(), 2000.0, 2.0);
  EXPECT_EQ(mixer().GetState(engine.BgmVoice()).buffers_queued, 1U) << "the second buffer loops";
}

TEST_F(QuavenaEngineTest, BgmOutputContinuousAcrossLoopSeam) {
  engine.SetPendingBgmLoopPoints(100, -1.0, 300, -1.0);
  ASSERT_TRUE(engine.PlayBgm(Wav("seam.wav", Seconds(0.05)), true));
  const std::vector<float> out = Pull(700);
  std::vector<int> frames;
  for (int f = 0; f < 700; ++f) frames.push_back(static_cast<int>(std::lround(out[static_cast<std::size_t>(f) * 2] * 32768.0f)));
  for (int f = 0; f < 700; ++f) {
    // The loop end is exclusive: output frame 299 is song frame 299, frame 300 is song frame 100
    // again, and frame 500 starts the second pass.
    const int expected = f < 300 ? f : 100 + (f - 300) % 200;
    ASSERT_EQ(frames[static_cast<std::size_t>(f)], expected) << "frame " << f;
  }
}

TEST_F(QuavenaEngineTest, BgmPanPauseResumeStop) {
  WavSpec six;
  six.channels = 6;
  ASSERT_TRUE(engine.PlayBgm(Wav("six.wav", six), true));
  const std::vector<float> before = mixer().GetOutputMatrix(engine.BgmVoice());
  engine.SetBgmPan(-1.0f);
  // Six channels have no left and right to pan between, so the matrix stays as it was.
  EXPECT_EQ(mixer().GetOutputMatrix(engine.BgmVoice()), before);

  ASSERT_TRUE(engine.PlayBgm(Wav("mono.wav"), true));
  engine.SetBgmPan(0.0f);
  const std::vector<float> m = mixer().GetOutputMatrix(engine.BgmVoice());
  EXPECT_NEAR(m[0], std::sqrt(0.5f), 1e-6);
  EXPECT_NEAR(m[1], std::sqrt(0.5f), 1e-6);

  // The position goes from frame 100 to frame 500 in all, short of the 800 in the file, so the
  // loop cannot wrap it and the later greater-than check holds.
  Pull(100);
  engine.PauseBgm();
  const std::uint32_t paused_at = engine.GetBgmPositionMs();
  Pull(400);
  EXPECT_EQ(engine.GetBgmPositionMs(), paused_at);
  engine.ResumeBgm();
  Pull(400);
  EXPECT_GT(engine.GetBgmPositionMs(), paused_at);
  engine.StopBgm();
  EXPECT_EQ(mixer().GetState(engine.BgmVoice()).buffers_queued, 0U);
}

TEST_F(QuavenaEngineTest, TruncatedFilesFailWhileOthersPlay) {
  ASSERT_TRUE(engine.PlaySeLoop(Wav("ok.wav"), 0.0f));
  std::vector<std::uint8_t> cut = MakeWav(WavSpec{});
  // The file now ends 10 bytes early; it has to be refused as a whole, not played up to the cut.
  cut.resize(cut.size() - 10);
  dir.Put("cut.wav", testing::AsText(cut));
  dir.Put("cut.ogg", "OggS\0\x02");
  EXPECT_FALSE(engine.PlaySe(dir.Sub("cut.wav"), 0.0f));
  EXPECT_FALSE(engine.PlayBgm(dir.Sub("cut.wav"), true));
  EXPECT_EQ(engine.PlaySeEx(dir.Sub("cut.ogg"), 1.0f, 0.0f), -1);
  EXPECT_EQ(mixer().GetState(engine.SlotVoice(0)).buffers_queued, 1U);
  // 2000 frames are more than two lengths of the 800-frame sound, so a buffer still queued shows
  // that the loop survived the failed loads.
  Pull(2000);
  EXPECT_EQ(mixer().GetState(engine.SlotVoice(0)).buffers_queued, 1U);
}

}  // namespace
}  // namespace torvex
