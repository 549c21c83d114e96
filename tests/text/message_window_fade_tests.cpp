// The message window's own fade: its length limit, reversal and the end of a
// fade-out; curtains without a render core.
#include <gtest/gtest.h>

#include "platform/clock.h"
#include "runtime/api/api_message_text.h"
#include "runtime/core/run_mode.h"
#include "runtime/core/debug_log.h"
#include "runtime/text/message_window.h"
#include "runtime/text/message_window_fade.h"
#include "platform/debug_output.h"

namespace torvex {
namespace {

class MessageFadeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetRunMode("debug");  // the fade log is written in debug mode
    ResetMessageWindowForTest();
    ResetMessageWindowFadeForTest();
  }
  void TearDown() override {
    SetRunMode("release");
    ResetMessageWindowFadeForTest();
    ResetMessageWindowForTest();
  }
  ManualClock m_clock;
};

TEST_F(MessageFadeTest, LongFadeRunsAsSixtySecondsAndHidesAtTheEnd) {
  SetMessageWindowVisible(true);
  DebugCapture capture;
  FadeMessageWindow(false, 90000);
  EXPECT_NE(capture.Text().find("[メッセージウィンドウ] フェードで消す 60000ms"), std::string::npos);
  const double start = static_cast<double>(NowMs());
  EXPECT_FLOAT_EQ(EvaluateMessageWindowFade(start + 30000), 0.5f);
  m_clock.AdvanceMs(59999);
  TickMessageWindowFade();
  EXPECT_TRUE(IsMessageWindowFading());
  EXPECT_EQ(GetMessageWindowState().visible, 1);
  m_clock.AdvanceMs(1);
  TickMessageWindowFade();
  EXPECT_FALSE(IsMessageWindowFading());
  EXPECT_EQ(GetMessageWindowState().visible, 0);
}

TEST_F(MessageFadeTest, ShowingDuringAFadeOutContinuesFromTheCurrentOpacity) {
  SetMessageWindowVisible(true);
  FadeMessageWindow(false, 1000);
  m_clock.AdvanceMs(250);
  FadeMessageWindow(true, 1000);
  const double now = static_cast<double>(NowMs());
  EXPECT_FLOAT_EQ(EvaluateMessageWindowFade(now), 0.75f);
  EXPECT_FLOAT_EQ(EvaluateMessageWindowFade(now + 500), 0.875f);
  // Showing a visible window that is not fading out does nothing.
  FinishMessageWindowFade();
  DebugCapture capture;
  FadeMessageWindow(true, 500);
  EXPECT_FALSE(IsMessageWindowFading());
  EXPECT_EQ(capture.Text().find("フェード"), std::string::npos);
  // Finishing a fade-out hides the window at once.
  FadeMessageWindow(false, 500);
  FinishMessageWindowFade();
  EXPECT_EQ(GetMessageWindowState().visible, 0);
  // A zero-length show is immediate.
  FadeMessageWindow(true, 0);
  EXPECT_EQ(GetMessageWindowState().visible, 1);
}

// Whoever shows or hides the window while it fades (a line, the player, a
// screen) ends the fade where it is, except that a fade-in goes on through a
// show; the window then stays as that caller set it.
TEST_F(MessageFadeTest, ShowingOrHidingTheWindowEndsARunningFadeButAFadeInGoesOnThroughAShow) {
  const struct {
    const char* what;
    bool fade_in;
    bool set_visible;
    bool still_fading;
  } cases[] = {{"shown during a fade-out", false, true, false},
               {"hidden during a fade-out", false, false, false},
               {"shown during a fade-in", true, true, true},
               {"hidden during a fade-in", true, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ResetMessageWindowFadeForTest();
    SetMessageWindowVisible(!c.fade_in);
    FadeMessageWindow(c.fade_in, 1000);
    m_clock.AdvanceMs(250);
    TickMessageWindowFade();
    ASSERT_TRUE(IsMessageWindowFading());
    SetMessageWindowVisible(c.set_visible);
    EXPECT_EQ(IsMessageWindowFading(), c.still_fading);
    const double now = static_cast<double>(NowMs());
    EXPECT_FLOAT_EQ(EvaluateMessageWindowFade(now), c.still_fading ? 0.25f : 1.0f);
    m_clock.AdvanceMs(1000);
    TickMessageWindowFade();
    EXPECT_FALSE(IsMessageWindowFading());
    EXPECT_EQ(GetMessageWindowState().visible, c.set_visible ? 1 : 0);
  }
}

TEST_F(MessageFadeTest, CurtainWithoutFadeOutIsHeldUntilCleared) {
  // Without a render core the overlay cannot be filled: false, yet held.
  EXPECT_FALSE(FadeToBlack(500, 0, 0));
  EXPECT_TRUE(IsBlackCurtainHeld());
  ClearFade();
  EXPECT_FALSE(IsBlackCurtainHeld());
  FadeToBlack(0, 0, 300);
  EXPECT_FALSE(IsBlackCurtainHeld());
}

}  // namespace
}  // namespace torvex
