// The Timer object under a manual clock.
#include <gtest/gtest.h>

#include "api_test_util.h"
#include "platform/clock.h"
#include "runtime/script/named_timers.h"

namespace torvex::testing {
namespace {

// The named timers live outside the fixture, so TearDown clears them; otherwise a name such as
// "idle" could still be running in the next test. Tests move time by advancing m_clock, which
// makes the expected milliseconds exact.
class TimerTest : public ApiTest {
 protected:
  void TearDown() override {
    ClearTimers();
    ApiTest::TearDown();
  }
  ManualClock m_clock;
};

TEST_F(TimerTest, ElapsedStoreAndReset) {
  EXPECT_TRUE(Call("Timer", "getElapsed", {Arg("never")}));
  EXPECT_EQ(m_result, "[Line 1] Timer.getElapsed: never=0ms");
  EXPECT_TRUE(Call("Timer", "start", {Arg("idle")}));
  EXPECT_EQ(m_result, "[Line 1] Timer.start: idle");
  m_clock.AdvanceMs(1500);
  // elapsed is another name for getElapsed, and the answer carries the latter; reset likewise
  // answers as stop.
  EXPECT_TRUE(Call("Timer", "elapsed", {Arg("idle")}));
  EXPECT_EQ(m_result, "[Line 1] Timer.getElapsed: idle=1500ms");
  EXPECT_TRUE(Call("Timer", "storeElapsed", {Arg("idle"), Arg("t")}));
  EXPECT_EQ(m_result, "[Line 1] Timer.storeElapsed: t=1500");
  EXPECT_EQ(m_engine->GetVarInt("t"), 1500);
  // Restarting starts again from now; reset removes the timer.
  EXPECT_TRUE(Call("Timer", "start", {Arg("idle")}));
  m_clock.AdvanceMs(20);
  // The 1500 ms from before the restart are gone; only the 20 ms since then count.
  EXPECT_EQ(TimerElapsedMs("idle"), 20u);
  EXPECT_TRUE(Call("Timer", "reset", {Arg("idle")}));
  EXPECT_EQ(m_result, "[Line 1] Timer.stop: idle");
  m_clock.AdvanceMs(20);
  // A removed timer reads 0 like one that was never started, even though the clock has gone on.
  EXPECT_EQ(TimerElapsedMs("idle"), 0u);
  EXPECT_FALSE(Call("Timer", "start"));
  EXPECT_EQ(m_result, "[Line 1] Timer.start requires 1 argument (name)");
  EXPECT_FALSE(Call("Timer", "storeElapsed", {Arg("idle")}));
  EXPECT_FALSE(Call("Timer", "pause"));
  EXPECT_EQ(m_result, "[Line 1] Unknown Timer method: pause");
}

TEST_F(TimerTest, IfElapsedGreaterRunsOneBranch) {
  EXPECT_TRUE(Call("Timer", "start", {Arg("menu")}));
  m_clock.AdvanceMs(500);
  // Equal to the threshold: the else code.
  EXPECT_TRUE(Call("Timer", "ifElapsedGreater", {Arg("menu"), Arg("500"), Arg("Rec.late()"), Arg("Rec.early()")}));
  EXPECT_EQ(m_result, "[Line 1] Timer.ifElapsedGreater ok");
  EXPECT_TRUE(Call("Timer", "ifElapsedGreater", {Arg("menu"), Arg("499"), Arg("Rec.late()")}));
  // 900 ms is not reached and there is no else code, so nothing runs, yet the call succeeds.
  EXPECT_TRUE(Call("Timer", "ifElapsedGreater", {Arg("menu"), Arg("900"), Arg("Rec.late()")}));
  EXPECT_EQ(m_result, "[Line 1] Timer.ifElapsedGreater -> false (no-op)");
  EXPECT_EQ(m_calls, (std::vector<std::string>{"early()", "late()"}));
  EXPECT_FALSE(Call("Timer", "ifElapsedGreater", {Arg("menu"), Arg("0"), Arg("Rec.fail()")}));
  // Searching backwards from position 0 can match only at the start, so this checks the prefix and
  // leaves open what follows the arrow.
  EXPECT_EQ(m_result.rfind("[Line 1] Timer.ifElapsedGreater failed -> ", 0), 0u) << m_result;
  EXPECT_FALSE(Call("Timer", "ifElapsedGreater", {Arg("menu"), Arg("0")}));
  EXPECT_EQ(m_result, "[Line 1] Timer.ifElapsedGreater requires timerName, thresholdMs, codeIf[, codeElse]");
}

}  // namespace
}  // namespace torvex::testing
