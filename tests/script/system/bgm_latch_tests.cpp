// The BGM silence latch under a manual clock, with the volume changes and the
// play position recorded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/clock.h"
#include "runtime/media/audio_channels.h"
#include "runtime/media/sound_settings.h"
#include "runtime/script/bgm_latch.h"

namespace torvex {
namespace {

std::vector<std::string> g_volumes;  // "volume/ms" in order
int g_position_ms = 0;
int g_stops = 0;

void RecordVolume(int volume, int ms) {
  g_volumes.push_back(std::to_string(volume) + "/" + std::to_string(ms));
  SetBgmVolume(volume, ms);
}
int Position() { return g_position_ms; }
void Stop() { ++g_stops; }

constexpr BgmLatchServices kRecorder{&RecordVolume, &Position, &Stop};

class BgmLatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GetSoundSettings() = SoundSettings();
    g_volumes.clear();
    g_position_ms = 0;
    g_stops = 0;
    m_clock.SetUs(0);  // the clock starts wherever the process is
    m_clock.AdvanceMs(10000);
    SetBgmLatchServicesForTesting(&kRecorder);
  }
  void TearDown() override {
    SetBgmLatchServicesForTesting(nullptr);
    GetSoundSettings() = SoundSettings();
  }
  // fadeBgm to 0, then a stop: the volume comes back to 100.
  void SilenceAndStop() {
    FadeBgmLatched(0, 500);
    OnBgmStopped();
    ASSERT_EQ(GetSoundSettings().bgm_volume, 100);
    g_volumes.clear();
  }
  ManualClock m_clock;
};

TEST_F(BgmLatchTest, SilentStopRestoresFullVolumeForTheNextPiece) {
  SilenceAndStop();
  OnBgmStarted();
  EXPECT_EQ(GetSoundSettings().bgm_volume, 100);
  EXPECT_TRUE(GetSoundSettings().bgm_restore_pending);
  EXPECT_EQ(GetSoundSettings().bgm_restore_tick, 10000u);
}

TEST_F(BgmLatchTest, FadeAfterTheNextStartBeginsFromSilenceOnlyWithinTheWindow) {
  struct Case {
    std::uint64_t after_start_ms;
    std::vector<std::string> volumes;
  };
  const Case cases[] = {
      {0, {"0/0", "80/1000"}},
      {300, {"0/0", "80/1000"}},
      {301, {"80/1000"}},
      {400, {"80/1000"}},
  };
  for (const Case& c : cases) {
    SetUp();
    SilenceAndStop();
    OnBgmStarted();
    m_clock.AdvanceMs(c.after_start_ms);
    FadeBgmLatched(80, 1000);
    EXPECT_EQ(g_volumes, c.volumes) << c.after_start_ms;
    EXPECT_FALSE(GetSoundSettings().bgm_restore_pending);
    // Disarmed: a second fade goes straight to its target.
    g_volumes.clear();
    FadeBgmLatched(40, 100);
    EXPECT_EQ(g_volumes, std::vector<std::string>{"40/100"});
  }
}

TEST_F(BgmLatchTest, FadeBeforeAnyStartSnapsOnlyWhenNothingPlays) {
  SilenceAndStop();
  FadeBgmLatched(60, 1000);
  EXPECT_EQ(g_volumes, (std::vector<std::string>{"0/0", "60/1000"}));

  SetUp();
  SilenceAndStop();
  g_position_ms = 1200;
  FadeBgmLatched(60, 1000);
  EXPECT_EQ(g_volumes, std::vector<std::string>{"60/1000"});
}

TEST_F(BgmLatchTest, StopWhileNotSilencedArmsNothing) {
  FadeBgmLatched(50, 0);
  OnBgmStopped();
  OnBgmStarted();
  EXPECT_EQ(GetSoundSettings().bgm_volume, 50);
  EXPECT_FALSE(GetSoundSettings().bgm_restore_pending);
  EXPECT_EQ(GetSoundSettings().bgm_restore_tick, 0u);

  // Another volume change clears a silenced mark: the stop restores nothing.
  FadeBgmLatched(0, 0);
  SetBgmVolume(0, 0);
  OnBgmStopped();
  EXPECT_EQ(GetSoundSettings().bgm_volume, 0);
}

TEST_F(BgmLatchTest, ReplayStopsASilencedBgmAndRestoresIt) {
  FadeBgmLatched(0, 0);
  ResetBgmForReplay();
  EXPECT_EQ(g_stops, 1);
  EXPECT_EQ(GetSoundSettings().bgm_volume, 100);
  EXPECT_TRUE(GetSoundSettings().bgm_restore_pending);

  SetUp();
  FadeBgmLatched(30, 0);
  ResetBgmForReplay();
  EXPECT_EQ(g_stops, 0);
  EXPECT_EQ(GetSoundSettings().bgm_volume, 30);
}

}  // namespace
}  // namespace torvex
