// VorbisPlayer on a fake device that drains its buffer every few
// milliseconds and records what it hears.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "platform/text.h"
#include "plugin/velaudio/vorbis_player.h"
#include "tests/plugin/velaudio/fake_audio_system.h"
#include "tests/plugin/velaudio/media_tools.h"

namespace velaudio::test {
namespace {

// Frames of the left channel that carry sound; the fake device drains much
// faster than real time, so underruns put silence between them.
std::size_t SoundingFrames(const std::vector<float>& heard) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < heard.size(); i += 2)
    if (heard[i] != 0.0f) ++n;
  return n;
}

std::vector<float> Heard(FakeAudioSystem* sys) {
  std::lock_guard lock(sys->state.mutex);
  std::vector<float> all;
  for (const auto& client : sys->state.releases)
    for (const auto& r : client) {
      const auto f = AsFloats(r);
      all.insert(all.end(), f.begin(), f.end());
    }
  return all;
}

class VorbisPlayerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_dir = new TempDir();
    ASSERT_TRUE(MakeSineOgg(s_dir->File("two.ogg"), 48000, 2, 96000));
  }
  static void TearDownTestSuite() {
    delete s_dir;
    s_dir = nullptr;
  }
  static std::u16string Path(const std::string& name) { return torvex::Utf8ToWide(s_dir->File(name)); }
  static TempDir* s_dir;
};

TempDir* VorbisPlayerTest::s_dir = nullptr;

TEST_F(VorbisPlayerTest, FadeOutEndsSilentWhileStillRunning) {
  FakeAudioSystem sys(true);
  VorbisPlayer p(&sys);
  ASSERT_TRUE(p.Load(Path("two.ogg")));
  p.SetLoop(true);
  p.StartFadeOut(300);
  ASSERT_TRUE(p.Play());
  // Two seconds of stream time heard (the loop keeps it going).
  ASSERT_TRUE(WaitFor([&] { return Heard(&sys).size() >= 2u * 96000; }));
  EXPECT_TRUE(p.IsPlaying());
  const auto heard = Heard(&sys);
  float early = 0.0f;
  for (std::size_t i = 0; i < 2 * 4800; ++i) early = std::max(early, std::fabs(heard[i]));
  EXPECT_GT(early, 0.3f);  // loud at first
  for (std::size_t i = 2 * 48000; i < heard.size(); ++i) ASSERT_EQ(heard[i], 0.0f) << i;
  p.Stop();
  EXPECT_FALSE(p.IsPlaying());
  EXPECT_EQ(p.state(), VorbisPlayerState::kStopped);
}

TEST_F(VorbisPlayerTest, PlaysToTheEndAndCountsPlayedFrames) {
  FakeAudioSystem sys(true);
  VorbisPlayer p(&sys);
  ASSERT_TRUE(p.Load(Path("two.ogg")));
  ASSERT_TRUE(p.Play());
  ASSERT_TRUE(WaitFor([&] { return !p.IsPlaying(); }));
  EXPECT_EQ(p.state(), VorbisPlayerState::kStopped);
  // The thread ends within 200 ms of the end; later frames are not counted.
  EXPECT_GE(p.GetPositionMs(), 1790);
  EXPECT_LE(p.GetPositionMs(), 2000);
  EXPECT_TRUE(WaitFor([&] { return SoundingFrames(Heard(&sys)) >= 96000 - 1000; }));
  EXPECT_LE(SoundingFrames(Heard(&sys)), 96000u);
}

TEST_F(VorbisPlayerTest, PlayingLastsUntilTheLastQueuedSampleIsHeard) {
  // The test plays each device buffer itself, so nothing is heard between
  // the moment the player says it stopped and the count below.
  FakeAudioSystem sys;
  VorbisPlayer p(&sys);
  ASSERT_TRUE(p.Load(Path("two.ogg")));
  ASSERT_TRUE(p.Play());
  for (int pumps = 0; p.IsPlaying() && pumps < 5000; ++pumps) {
    ASSERT_TRUE(sys.Pump(480));
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_FALSE(p.IsPlaying());
  EXPECT_GE(SoundingFrames(Heard(&sys)), 96000u - 480u);
  EXPECT_EQ(p.state(), VorbisPlayerState::kStopped);
}

TEST_F(VorbisPlayerTest, ChainedLinkAtAnotherRatePlaysForItsOwnDuration) {
  // One second of mono at 24 kHz, then one second of stereo at 48 kHz: two
  // seconds of sound on the 48 kHz device (read in the first link's format,
  // the second link would last two or four seconds).
  ASSERT_TRUE(MakeSineOgg(s_dir->File("link1.ogg"), 24000, 1, 24000));
  ASSERT_TRUE(MakeSineOgg(s_dir->File("link2.ogg"), 48000, 2, 48000));
  auto bytes = ReadBytes(s_dir->File("link1.ogg"));
  const auto second = ReadBytes(s_dir->File("link2.ogg"));
  bytes.insert(bytes.end(), second.begin(), second.end());
  ASSERT_TRUE(WriteBytes(s_dir->File("chained.ogg"), bytes));
  FakeAudioSystem sys(true);
  VorbisPlayer p(&sys);
  ASSERT_TRUE(p.Load(Path("chained.ogg")));
  ASSERT_TRUE(p.Play());
  ASSERT_TRUE(WaitFor([&] { return !p.IsPlaying(); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the device plays out what is queued
  EXPECT_NEAR(static_cast<double>(SoundingFrames(Heard(&sys))), 96000.0, 2000.0);
}

TEST_F(VorbisPlayerTest, TempoTwoPlaysInHalfTheDeviceFrames) {
  FakeAudioSystem sys(true);
  VorbisPlayer p(&sys);
  ASSERT_TRUE(p.Load(Path("two.ogg")));
  p.SetTempoPitch(2.0f, 0.0f);
  ASSERT_TRUE(p.Play());
  ASSERT_TRUE(WaitFor([&] { return !p.IsPlaying(); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the device plays out what is queued
  EXPECT_NEAR(static_cast<double>(SoundingFrames(Heard(&sys))), 48000.0, 2000.0);
  // The position stays in stream time.
  EXPECT_GE(p.GetPositionMs(), 1700);
}

TEST_F(VorbisPlayerTest, SettersClampAndTheStateTextIsCentred) {
  FakeAudioSystem sys;
  VorbisPlayer p(&sys);
  p.SetTempoPitch(0.0f, 30.0f);
  EXPECT_EQ(p.tempo(), 1.0f);
  EXPECT_EQ(p.pitch(), 24.0f);
  p.SetTempoPitch(9.0f, -30.0f);
  EXPECT_EQ(p.tempo(), 4.0f);
  EXPECT_EQ(p.pitch(), -24.0f);
  p.SetVolume(1.5f);
  EXPECT_EQ(p.volume(), 1.0f);
  p.SetPan(std::nanf(""));
  EXPECT_EQ(p.pan(), 0.0f);
  EXPECT_FALSE(p.Play());  // nothing loaded
  EXPECT_EQ(p.Pause(true), 1);
  EXPECT_TRUE(p.IsPaused());
  EXPECT_FALSE(p.IsPlaying());
  const std::string text = p.DumpState();
  EXPECT_EQ(text.substr(0, 61), std::string(23, ' ') + "VorbisPlayer {" + std::string(23, ' ') + "\n");
  EXPECT_NE(text.find("state=2, posMs=0, rate=1.00, mode=0"), std::string::npos);
  EXPECT_NE(text.find("loop=false, seamless=false, zeroCross=false"), std::string::npos);
  EXPECT_NE(text.find("fadeVol=1.00, cuePending=0"), std::string::npos);
  EXPECT_NE(text.back(), '\n');
}

}  // namespace
}  // namespace velaudio::test
