// The voice lip sync of a motion model against a recording motion library
// and a scripted voice, on the manual clock.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/clock.h"
#include "runtime/effects/voice_lip_sync.h"

namespace torvex {
namespace {

class VoiceLipSyncTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_clock.SetUs(1000000);
    VoiceLipSyncHooks hooks;
    hooks.is_voice_playing = [this] { return m_playing; };
    hooks.voice_level = [this] { return m_level; };
    hooks.set_value = [this](int handle, float value) { m_sent.emplace_back(handle, value); };
    hooks.set_enabled = [this](int handle, bool on) { m_enabled.emplace_back(handle, on); };
    SetVoiceLipSyncHooksForTest(std::move(hooks));
  }
  void TearDown() override {
    m_lip.Select(0);
    SetVoiceLipSyncHooksForTest({});
  }
  // One frame `ms` after the previous one.
  void Frame(std::uint64_t ms) {
    m_clock.AdvanceMs(ms);
    m_lip.Update();
  }
  ManualClock m_clock;
  VoiceLipSync m_lip;
  bool m_playing = false;
  float m_level = -1.0f;
  std::vector<std::pair<int, float>> m_sent;
  std::vector<std::pair<int, bool>> m_enabled;
};

TEST_F(VoiceLipSyncTest, WithoutALevelTheMouthAlternatesEveryHundredMs) {
  m_lip.Select(7);
  EXPECT_EQ(m_enabled, (std::vector<std::pair<int, bool>>{{7, true}}));
  m_playing = true;
  // The first update takes 16 ms: 0.4 of the way to the first (open) target.
  m_lip.Update();
  ASSERT_EQ(m_sent.size(), 1u);
  const float first_target = m_sent[0].second / 0.4f;
  EXPECT_GE(first_target, 0.10f);
  EXPECT_LE(first_target, 0.29f);
  // Over one second with 100 ms frames each frame lands on its phase's
  // target: open and near-closed in turn.
  m_sent.clear();
  for (int i = 0; i < 10; ++i) Frame(100);
  ASSERT_EQ(m_sent.size(), 10u);
  for (std::size_t i = 0; i < m_sent.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(m_sent[i].first, 7);
    if (i % 2 == 0) {
      EXPECT_LE(m_sent[i].second, 0.07f);
    } else {
      EXPECT_GE(m_sent[i].second, 0.10f);
      EXPECT_LE(m_sent[i].second, 0.29f);
    }
  }
  // A 5 s gap counts as one 100 ms step: a new phase, the target at once.
  const float before = m_sent.back().second;
  Frame(5000);
  EXPECT_LE(m_sent.back().second, 0.07f);
  EXPECT_NE(m_sent.back().second, before);

  // When the voice stops 0 is sent once, then nothing.
  m_playing = false;
  m_sent.clear();
  Frame(16);
  Frame(16);
  EXPECT_EQ(m_sent, (std::vector<std::pair<int, float>>{{7, 0.0f}}));
}

TEST_F(VoiceLipSyncTest, ALevelIsFollowedExactly) {
  m_lip.Select(3);
  m_playing = true;
  m_level = 0.42f;
  Frame(16);
  m_level = 0.0f;
  Frame(16);
  EXPECT_EQ(m_sent, (std::vector<std::pair<int, float>>{{3, 0.42f}, {3, 0.0f}}));
}

TEST_F(VoiceLipSyncTest, SelectionClosesTheOldMouthAndKeepsTheSameModel) {
  m_lip.Select(2);
  m_playing = true;
  m_level = 0.5f;
  Frame(16);
  m_sent.clear();
  m_enabled.clear();
  m_lip.Select(2);  // the same model: switched on again, the mouth stays
  EXPECT_TRUE(m_sent.empty());
  EXPECT_FLOAT_EQ(m_lip.value(), 0.5f);
  m_lip.Select(0);  // off: the old model's mouth closes, nothing is enabled
  EXPECT_EQ(m_sent, (std::vector<std::pair<int, float>>{{2, 0.0f}}));
  EXPECT_EQ(m_enabled, (std::vector<std::pair<int, bool>>{{2, true}}));
  m_sent.clear();
  Frame(16);
  EXPECT_TRUE(m_sent.empty());
}

}  // namespace
}  // namespace torvex
