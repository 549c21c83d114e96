// The engine's getter and plain functions: clamps, failure values, the one
// engine the audio service and every sound call share, and the upkeep that
// polls the music's render job.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/debug_output.h"
#include "platform/scratch_dir.h"
#include "quavena_test_data.h"
#include "runtime/media/quavena/audio_system.h"
#include "runtime/media/quavena/quavena.h"

namespace torvex {
namespace {

using QuavenaAudio::Engine;
using testing::MakeWav;
using testing::WavSpec;

// Checks the plain functions that take an engine pointer with whole-number volumes and pans, and
// the holder behind GetQuavena. The fixture's tests pass their own engine on a pulled output and
// read the clamped levels back from its mixer. The holder tests use the shared engine instead:
// GetQuavena and the audio service create it on demand, PeekQuavena only looks, and a shutdown
// through either side ends it for both. They therefore have to shut it down before they finish, or
// the next test would start with a used engine.
class QuavenaInterfaceTest : public ::testing::Test {
 protected:
  void SetUp() override { engine.InitializeWithMixer(AudioMixer::OpenPull(2, 8000)); }
  std::string Wav(const std::string& name, WavSpec spec = {}) {
    dir.Put(name, testing::AsText(MakeWav(spec)));
    return dir.Sub(name);
  }
  AudioMixer& mixer() { return *engine.Mixer(); }

  testing::ScratchDir dir;
  Engine engine;
};

// Volumes are percent from 0 to 100 and pans run from -100 to 100; values outside are cut to the
// nearest limit, not refused, so the calls still return 1.
TEST_F(QuavenaInterfaceTest, VolumesAndPansAreClamped) {
  const std::string bgm = Wav("bgm.wav");
  ASSERT_EQ(Quavena_PlayBgm(&engine, bgm.c_str(), 1), 1);
  struct Case {
    int volume;
    float level;
  };
  for (const Case& c : {Case{250, 1.0f}, Case{-5, 0.0f}, Case{40, 0.4f}}) {
    EXPECT_EQ(Quavena_SetBgmVolume(&engine, c.volume), 1);
    EXPECT_FLOAT_EQ(mixer().GetVolume(engine.BgmVoice()), c.level) << c.volume;
  }
  Quavena_SetBgmVolume(&engine, 100);
  EXPECT_EQ(Quavena_SetMasterVolume(&engine, 500), 1);
  EXPECT_FLOAT_EQ(mixer().MasterVolume(), 1.0f);
  // -300 counts as -100, fully left: the left output keeps 1.0 and the right one falls to 0.
  Quavena_SetBgmPan(&engine, -300);
  const std::vector<float> left = mixer().GetOutputMatrix(engine.BgmVoice());
  EXPECT_FLOAT_EQ(left[0], 1.0f);
  EXPECT_NEAR(left[1], 0.0f, 1e-6);

  const std::string se = Wav("se.wav");
  const int id = Quavena_PlaySeEx(&engine, se.c_str(), 300, 300);
  ASSERT_GT(id, 0);
  // The call returns an id, not an index, so the pool entry is looked up by it; the assertion
  // above keeps the -1 of a failed play out of the search.
  int index = 0;
  while (engine.PoolId(index) != id) ++index;
  const std::vector<float> right = mixer().GetOutputMatrix(engine.PoolVoice(index));
  EXPECT_NEAR(right[0], 0.0f, 1e-6) << "pan 300 is fully right";
  EXPECT_FLOAT_EQ(right[1], 1.0f);
  EXPECT_FLOAT_EQ(mixer().GetVolume(engine.PoolVoice(index)), 1.0f);
  Quavena_StopSe(&engine, id);
  EXPECT_EQ(mixer().GetState(engine.PoolVoice(index)).buffers_queued, 0u);
}

TEST_F(QuavenaInterfaceTest, LengthsPathsAndFailureValues) {
  WavSpec spec;
  spec.rate = 8000;
  spec.frames = 12000;
  const std::string sound = Wav("one_and_a_half.wav", spec);
  // 12000 frames at 8000 a second are 1.5 s. A missing file and one that holds nothing but the
  // RIFF tag both give -1, which no real length can be.
  EXPECT_EQ(Quavena_GetSoundLengthMs(&engine, sound.c_str()), 1500);
  EXPECT_EQ(Quavena_GetSoundLengthMs(&engine, dir.Sub("missing.wav").c_str()), -1);
  dir.Put("bad.wav", "RIFF");
  EXPECT_EQ(Quavena_GetSoundLengthMs(&engine, dir.Sub("bad.wav").c_str()), -1);
  // An empty and a null path are both refused. The failure value depends on the call: 0 where
  // success is 1, and -1 where success is an id.
  EXPECT_EQ(Quavena_PlayBgm(&engine, "", 1), 0);
  EXPECT_EQ(Quavena_PlayBgm(&engine, nullptr, 1), 0);
  EXPECT_EQ(Quavena_PlaySeEx(&engine, nullptr, 50, 0), -1);
  EXPECT_EQ(Quavena_PlaySe(&engine, sound.c_str()), 1);
  EXPECT_EQ(Quavena_PlayVoice(&engine, sound.c_str()), 1);

  // A null engine: every function answers its failure value.
  EXPECT_EQ(Quavena_PlayBgm(nullptr, sound.c_str(), 0), 0);
  EXPECT_EQ(Quavena_SeekBgm(nullptr, 10), 0);
  EXPECT_EQ(Quavena_GetBgmPositionMs(nullptr), 0);
  EXPECT_EQ(Quavena_SetBgmVolume(nullptr, 50), 0);
  EXPECT_EQ(Quavena_SetMasterVolume(nullptr, 50), 0);
  EXPECT_EQ(Quavena_SetSeVolume(nullptr, 50), 0);
  EXPECT_EQ(Quavena_SetVoiceVolume(nullptr, 50), 0);
  EXPECT_EQ(Quavena_PlaySeEx(nullptr, sound.c_str(), 50, 0), -1);
  EXPECT_EQ(Quavena_GetSoundLengthMs(nullptr, sound.c_str()), -1);
  EXPECT_EQ(Quavena_PreloadSe(nullptr, sound.c_str()), 0);
  // These return nothing, so the check is just that a null engine is passed over.
  Quavena_StopBgm(nullptr);
  Quavena_StopSeLoops(nullptr, 3);
  Quavena_UnloadSe(nullptr, sound.c_str());
}

// The service's engine is GetQuavena's: one output; its own ducking step is
// off; after Quavena_Shutdown a new engine comes.
TEST(QuavenaHolder, OneEngineForTheServiceAndTheCalls) {
  testing::ScratchDir dir;
  dir.Put("bgm.wav", testing::AsText(MakeWav(WavSpec{})));
  dir.Put("v.wav", testing::AsText(MakeWav(WavSpec{})));
  // Has to exist before the service starts, or the start-up line counted below would be missed.
  DebugCapture capture;
  ASSERT_TRUE(AudioSystem::Initialize());
  Engine* engine = GetQuavena();
  ASSERT_NE(engine, nullptr);
  EXPECT_EQ(AudioSystem::GetEngine(), engine);
  EXPECT_EQ(GetQuavena(), engine);
  ASSERT_TRUE(engine->HasOutput());
  std::string text = capture.Text();
  const auto first = text.find("[Quavena] audio engine started");
  ASSERT_NE(first, std::string::npos);
  // Searching again from behind the first hit finds a second start, which would mean that
  // GetQuavena had opened another output beside the service's.
  EXPECT_EQ(text.find("[Quavena] audio engine started", first + 1), std::string::npos) << "one output";

  ASSERT_EQ(Quavena_PlayBgm(engine, dir.Sub("bgm.wav").c_str(), 1), 1);
  ASSERT_EQ(Quavena_PlayVoice(engine, dir.Sub("v.wav").c_str()), 1);
  // 0.48 s of updates with a voice playing would bring the music down to 0.3 if the engine's own
  // ducking step were on.
  for (int i = 0; i < 30; ++i) AudioSystem::Update(0.016f);
  EXPECT_FLOAT_EQ(engine->Mixer()->GetVolume(engine->BgmVoice()), 1.0f) << "the channel layer ducks, not the engine";

  // A level other than the default, so that the 1.0 read later can only come from a new engine.
  Quavena_SetMasterVolume(engine, 30);
  Quavena_Shutdown();
  EXPECT_EQ(AudioSystem::GetEngine(), nullptr);
  // Peeking has to come before the next GetQuavena call, which creates an engine when there is
  // none.
  EXPECT_EQ(PeekQuavena(), nullptr);
  Engine* fresh = GetQuavena();
  ASSERT_NE(fresh, nullptr);
  ASSERT_TRUE(fresh->HasOutput());
  EXPECT_FLOAT_EQ(fresh->Mixer()->MasterVolume(), 1.0f) << "a fresh engine";
  // The engine made by GetQuavena alone is ended by the service's Shutdown too, and the Update
  // after it has to cope with none.
  AudioSystem::Shutdown();
  EXPECT_EQ(PeekQuavena(), nullptr);
  AudioSystem::Update(0.016f);
}

TEST(QuavenaHolder, UpkeepPollsTheRenderUntilNothingIsPending) {
  testing::ScratchDir dir;
  WavSpec spec;
  spec.channels = 2;
  spec.frames = 16000;
  dir.Put("bgm.wav", testing::AsText(MakeWav(spec)));
  Engine* engine = GetQuavena();
  ASSERT_EQ(Quavena_PlayBgm(engine, dir.Sub("bgm.wav").c_str(), 0), 1);
  ASSERT_TRUE(engine->SetBgmPitch(-5.0f));
  EXPECT_TRUE(QuavenaAudio::IsBgmStreamBusy());
  // Nothing here pulls frames, so the wait runs in real time. With the 30 s limit a render that
  // never finishes fails the checks below instead of hanging the run.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (QuavenaAudio::IsBgmStreamBusy() && std::chrono::steady_clock::now() < until) {
    PollQuavenaBgmStream();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_FALSE(QuavenaAudio::IsBgmStreamBusy());
  EXPECT_FALSE(engine->JobRunning());
  EXPECT_FALSE(engine->PlayingFromJob()) << "the stream was retired";
  // A pitch change keeps the length: 16000 frames at 4 bytes each, two channels of 16 bits.
  EXPECT_EQ(engine->BgmPlayBytes(), 16000u * 4);
  Quavena_Shutdown();
  PollQuavenaBgmStream();
  EXPECT_EQ(PeekQuavena(), nullptr) << "the upkeep makes no engine";
}

}  // namespace
}  // namespace torvex
