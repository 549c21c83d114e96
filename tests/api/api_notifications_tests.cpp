// Notification cards: the queue, the timing under a manual clock, the fade
// written into the texture, the placement at the window's scale and clearing.
#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/pump.h"
#include "platform/text.h"
#include "render/recording_frame_target.h"
#include "runtime/api/host/host_screen.h"
#include "runtime/api/host/notifications.h"
#include "runtime/render/render_core.h"

namespace torvex::testing {
namespace {

class Notifications : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(InitPump(nullptr, nullptr, &error)) << error;  // the card is drawn with Qt
    SetComposedFrameTargetForTest(&m_target);
    GetHostScreen().surroundings.SetCompositionSize(1280, 720);
    ResetNotifications();
  }
  void TearDown() override {
    ResetNotifications();
    GetHostScreen().surroundings.SetCompositionSize(0, 0);
    SetComposedFrameTargetForTest(nullptr);
  }
  // The card among the composed sprites, or null.
  const SystemUiSprite* Card() const {
    for (const SystemUiSprite& s : m_target.sprites) {
      if (s.textureId == GetNotifyState().textureId && s.textureId != 0) return &s;
    }
    return nullptr;
  }
  ManualClock m_clock;
  RecordingFrameTarget m_target;
};

TEST(NotifyQueue, NormalisesTextsAndKeepsTheNewestFive) {
  NotifyState state;
  state.Queue(" \n \r\n\n");  // blanks and line feeds only
  EXPECT_TRUE(state.pending.empty());
  state.Queue("a\r\nb\n  ");
  ASSERT_EQ(state.pending.size(), 1u);
  EXPECT_EQ(state.pending.front(), u"a \nb");
  for (int i = 1; i <= 6; ++i) state.Queue(std::to_string(i));
  ASSERT_EQ(state.pending.size(), 5u);
  EXPECT_EQ(state.pending.front(), u"2");
  EXPECT_EQ(state.pending.back(), u"6");
}

TEST(NotifyQueue, ShowTimeGrowsWithLengthUpToSevenSeconds) {
  EXPECT_EQ(NotifyState::DurationFor(std::u16string(100, u'a')), 7000u);
  EXPECT_EQ(NotifyState::DurationFor(std::u16string(10, u'a')), 3100u);
  EXPECT_EQ(NotifyState::DurationFor(Utf8ToWide("しおりを挟みました")), 2500u + 60 * 9);  // UTF-16 units
  const struct {
    std::uint64_t t;
    float opacity;
  } curve[] = {{0, 0}, {100, 0.5f}, {200, 1}, {6999, 1}, {7000, 1}, {7200, 0.5f}, {7400, 0}};
  for (const auto& c : curve) EXPECT_FLOAT_EQ(NotifyState::OpacityAt(c.t, 7000), c.opacity) << c.t;
}

TEST_F(Notifications, ACardShowsFadesAndGivesWayToTheNext) {
  ShowNotify(std::string(100, 'x'));
  ShowNotify("next");
  NotifyState& state = GetNotifyState();
  state.Tick();
  ASSERT_TRUE(state.active);
  EXPECT_EQ(state.durationMs, 7000u);
  const SystemUiSprite* card = Card();
  ASSERT_NE(card, nullptr);
  // The card's right edge 16 units from the right, its top 16 below the top.
  EXPECT_EQ(card->x + card->width, 1264);
  EXPECT_EQ(card->y, 16);
  EXPECT_EQ(card->samplerMode, -1);
  EXPECT_EQ(state.lastAlpha, 0.0f);

  m_clock.AdvanceMs(100);
  state.Tick();
  EXPECT_FLOAT_EQ(state.lastAlpha, 0.5f);
  EXPECT_EQ(m_target.updates, 1);
  m_clock.AdvanceMs(5);  // a step below 0.03 is not written
  state.Tick();
  EXPECT_EQ(m_target.updates, 1);

  m_clock.AdvanceMs(7000 + 400 - 105 - 1);
  state.Tick();
  EXPECT_TRUE(state.active);
  const int texture = state.textureId;
  m_clock.AdvanceMs(1);
  state.Tick();
  EXPECT_FALSE(state.active);
  EXPECT_EQ(m_target.live.count(texture), 0u);  // released
  state.Tick();
  EXPECT_EQ(state.text, u"next");
  EXPECT_EQ(state.durationMs, 2500u + 60 * 4);
}

TEST_F(Notifications, CardScaleFollowsTheWindow) {
  ShowNotify("saved");
  NotifyState& state = GetNotifyState();
  state.Tick();
  const int width_at_1 = state.textureWidth;
  const struct {
    int w, h;
    float scale;
    int filter;
    bool wider;
  } cases[] = {{2560, 1440, 2, -1, true}, {1000, 720, 1, 2, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.w);
    GetHostScreen().surroundings.SetCompositionSize(c.w, c.h);
    RebuildSystemUiSprites();
    EXPECT_FLOAT_EQ(state.textureScale, c.scale);
    const SystemUiSprite* card = Card();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->samplerMode, c.filter);
    EXPECT_EQ(state.textureWidth > width_at_1, c.wider);
  }
  // A new device makes the texture again at the next placement.
  m_target.deviceGeneration = 5;
  state.Tick();
  EXPECT_EQ(state.deviceGeneration, 5u);
}

TEST_F(Notifications, LongAndManyLinedTextsAreCut) {
  ShowNotify("1\n2\n3\n4");
  NotifyState& state = GetNotifyState();
  state.Tick();
  const int three_lines = state.textureHeight;
  ResetNotifications();
  ShowNotify("1\n2\n3");
  state.Tick();
  EXPECT_EQ(state.textureHeight, three_lines);
  // Cut with an ellipsis at 520, a line of 400 characters and one of 60,000
  // (whose cut must not take the square of its length), of letters and of
  // characters beyond the 16-bit range.
  std::string pairs;
  for (int i = 0; i < 20000; ++i) pairs += "\xF0\x9F\x98\x80";
  for (const std::string& text : {std::string(400, 'W'), std::string(60000, 'W'), pairs}) {
    ResetNotifications();
    ShowNotify(text);
    state.Tick();
    EXPECT_GT(state.textureWidth, 36 + 480) << text.size();
    EXPECT_LE(state.textureWidth, 36 + 520) << text.size();
  }
}

TEST_F(Notifications, ClearEndsTheCardAtOnceAndForgetsTheQueue) {
  ShowNotify("first");
  ShowNotify("second");
  NotifyState& state = GetNotifyState();
  state.Tick();
  m_clock.AdvanceMs(50);  // fading in
  ClearNotify();
  EXPECT_TRUE(state.pending.empty());
  state.Tick();
  EXPECT_FALSE(state.active);
  state.Tick();
  EXPECT_FALSE(state.active);
}

}  // namespace
}  // namespace torvex::testing
