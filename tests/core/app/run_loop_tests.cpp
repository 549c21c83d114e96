// Frame pacing with an injected clock, the keep-alive decisions, the
// ticking flag and the ordered frame-tick callers.
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/debug_output.h"
#include "platform/pump.h"
#include "runtime/core/shell/message_pump.h"
#include "runtime/core/shell/run_loop.h"

namespace torvex {
namespace {

TEST(RunLoopPacing, TargetIntervalIsCeilingAndFpsIsClamped) {
  struct Case {
    int fps;
    int stored;
    int interval;
  } cases[] = {{60, 60, 17}, {30, 30, 34}, {1000, 1000, 1}, {0, 1, 1000}, {-5, 1, 1000}, {5000, 1000, 1},
               {144, 144, 7}, {1, 1, 1000}};
  int listened = 0;
  RunLoop::SetFpsListener([&](int fps) { listened = fps; });
  for (const Case& c : cases) {
    RunLoop::SetTargetFps(c.fps);
    EXPECT_EQ(RunLoop::GetTargetFps(), c.stored) << c.fps;
    EXPECT_EQ(GetTargetFrameIntervalMs(), c.interval) << c.fps;
    EXPECT_EQ(listened, c.stored) << "the render core hears the clamped rate";
  }
  RunLoop::SetFpsListener(nullptr);
  RunLoop::SetTargetFps(60);
}

TEST(RunLoopPacing, IdleWaitFollowsStillFramesSettlingAndDueTimes) {
  constexpr std::uint64_t kNone = UINT64_MAX;
  constexpr int kStill = RunLoop::kStillFramesBeforeIdle;
  struct Case {
    int still_frames;
    bool settled;
    bool frame_clock;
    std::uint64_t until_due_ms;
    std::uint32_t wait_ms;
  } cases[] = {{0, false, false, kNone, 0},
               {kStill - 1, false, false, kNone, 0},
               {kStill, false, false, kNone, RunLoop::kIdleWaitMs},
               {1000, false, false, kNone, RunLoop::kIdleWaitMs},
               {kStill, false, false, 20, 20},
               {kStill, false, false, 0, 0},
               // Settled: the due time from the first still frame on.
               {0, true, false, 140, 0},
               {1, true, false, 140, 140},
               {1, true, false, kNone, RunLoop::kSettledWaitMs},
               {5, true, false, 100000, RunLoop::kSettledWaitMs},
               {1, true, false, 0, 0},
               {kStill, false, true, kNone, 0},
               {1000, true, true, 140, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(RunLoop::IdleWaitMs(c.still_frames, c.settled, c.frame_clock, c.until_due_ms), c.wait_ms)
        << c.still_frames << " " << c.settled << " " << c.frame_clock << " " << c.until_due_ms;
  }
}

TEST(RunLoopPacing, NextWakeIsTheEarliestSourceAndRemovedSourcesAreForgotten) {
  EXPECT_EQ(RunLoop::NextWakeMs(1000), UINT64_MAX);
  const int late = RunLoop::AddWakeSource("late", [](std::uint64_t now) { return now + 300; });
  const int none = RunLoop::AddWakeSource("none", [](std::uint64_t) { return UINT64_MAX; });
  const int soon = RunLoop::AddWakeSource("soon", [](std::uint64_t now) { return now + 40; });
  EXPECT_EQ(RunLoop::NextWakeMs(1000), 1040u);
  RunLoop::RemoveWakeSource(soon);
  EXPECT_EQ(RunLoop::NextWakeMs(1000), 1300u);
  RunLoop::RemoveWakeSource(late);
  RunLoop::RemoveWakeSource(none);
  EXPECT_EQ(RunLoop::NextWakeMs(1000), UINT64_MAX);
}

TEST(RunLoopPacing, WakeMarginIsClamped) {
  SetFrameWakeMargin(40);
  EXPECT_EQ(GetFrameWakeMargin(), 12);
  SetFrameWakeMargin(-3);
  EXPECT_EQ(GetFrameWakeMargin(), 0);
  SetFrameWakeMargin(1);
}

TEST(RunLoopPacing, SmoothedIntervalFollowsAStallAndRecovers) {
  ManualClock clock;
  RunLoop::ResetMeasurements();
  EXPECT_EQ(GetSmoothedFrameIntervalMs(), 0);
  for (int i = 0; i < 30; ++i) {
    RunLoop::NoteFrameStart(NowUs());
    clock.AdvanceMs(17);
  }
  EXPECT_EQ(GetSmoothedFrameIntervalMs(), 17);
  clock.AdvanceMs(500 - 17);  // one frame of 500 ms
  RunLoop::NoteFrameStart(NowUs());
  int after_stall = GetSmoothedFrameIntervalMs();
  EXPECT_GT(after_stall, 60);
  EXPECT_LT(after_stall, 500);
  int previous = after_stall;
  for (int i = 0; i < 60; ++i) {
    clock.AdvanceMs(17);
    RunLoop::NoteFrameStart(NowUs());
    EXPECT_LE(GetSmoothedFrameIntervalMs(), previous);
    previous = GetSmoothedFrameIntervalMs();
  }
  EXPECT_EQ(GetSmoothedFrameIntervalMs(), 17);
  // A wait on a still picture is no slow frame: frames after a quarter
  // second's wait keep the measure.
  for (int i = 0; i < 10; ++i) {
    clock.AdvanceMs(17 + 250);
    RunLoop::NoteFrameStart(NowUs(), 250000);
  }
  EXPECT_EQ(GetSmoothedFrameIntervalMs(), 17);
  RunLoop::ResetMeasurements();
}

TEST(KeepAlive, DecisionTable) {
  using D = KeepAliveDecision;
  struct Case {
    const char* name;
    KeepAliveState state;
    KeepAliveRequest request;
    D expected;
  };
  auto S = [](auto edit) {
    KeepAliveState s;
    s.ms_since_frame = 1000;
    edit(s);
    return s;
  };
  auto none = [](KeepAliveState&) {};
  const Case cases[] = {
      {"stalled loop draws", S(none), {}, D::kDraw},
      {"ticking loop draws itself", S([](auto& s) { s.ticking = true; }), {}, D::kTicking},
      {"quit waiting", S([](auto& s) { s.quit_pending = true; }), {}, D::kQuitPending},
      {"title hold-off", S([](auto& s) { s.title_hold_off = true; }), {}, D::kTitleHoldOff},
      {"no window", S([](auto& s) { s.window_exists = false; }), {}, D::kNoWindow},
      {"hidden", S([](auto& s) { s.window_visible = false; }), {}, D::kHidden},
      {"minimised", S([](auto& s) { s.window_minimised = true; }), {}, D::kMinimised},
      {"re-entered", S([](auto& s) { s.busy = true; }), {}, D::kBusy},
      {"nested pump, plain form draws", S([](auto& s) { s.nested_pump_depth = 2; }), {0, false, 0}, D::kDraw},
      {"nested pump, long-wait form skips", S([](auto& s) { s.nested_pump_depth = 1; }), {0, true, 0},
       D::kNestedPump},
      {"section turn used", S([](auto& s) { s.turn_available = false; }), {0, true, 0}, D::kTurnTaken},
      {"section turn ignored by plain form", S([](auto& s) { s.turn_available = false; }), {0, false, 0},
       D::kDraw},
      {"too soon", S([](auto& s) { s.ms_since_frame = 10; }), {16, false, 0}, D::kTooSoon},
      {"long enough", S([](auto& s) { s.ms_since_frame = 16; }), {16, false, 0}, D::kDraw},
      {"slack subtracted up to 17 ms", S([](auto& s) { s.ms_since_frame = 13; }), {16, false, 4}, D::kDraw},
      {"no slack above 17 ms", S([](auto& s) { s.ms_since_frame = 29; }), {33, false, 4}, D::kTooSoon},
      {"zero minimum right after a frame began", S([](auto& s) { s.ms_since_frame = 0; }), {0, false, 0},
       D::kDraw},
      {"paced, the next frame further off than the slack", S([](auto& s) { s.us_until_due = kFramePaceSlackUs; }),
       {0, false, 0, true}, D::kTooSoon},
      {"paced, the next frame within the slack", S([](auto& s) { s.us_until_due = kFramePaceSlackUs - 1; }),
       {0, false, 0, true}, D::kDraw},
      {"paced, a long wait's in a nested pump", S([](auto& s) { s.nested_pump_depth = 1; }), {0, true, 0, true},
       D::kNestedPump},
  };
  for (const Case& c : cases) EXPECT_EQ(DecideKeepAlive(c.state, c.request), c.expected) << c.name;
}

// The loop as a fresh process has it while the object lives: not ticking,
// no quit, no frame callers, hooks or probes; a test's own go with it.
class FreshFrameLoop {
 public:
  FreshFrameLoop() { Reset(); }
  ~FreshFrameLoop() { Reset(); }
  FreshFrameLoop(const FreshFrameLoop&) = delete;
  FreshFrameLoop& operator=(const FreshFrameLoop&) = delete;

 private:
  static void Reset() {
    SetMainLoopTicking(false);
    ClearQuit();
    FrameTickCallers::Clear();
    SetKeepAliveProbes({});
    SetFrameDrawHooks({});
  }
};

class KeepAliveDraw : public ::testing::Test {
 protected:
  void SetUp() override {
    KeepAliveProbes probes;
    probes.window_state = [this](bool* exists, bool* visible, bool* minimised) {
      *exists = true;
      *visible = true;
      *minimised = m_minimised;
    };
    SetKeepAliveProbes(probes);
    FrameDrawHooks hooks;
    hooks.copy_movie_frame = [this] { m_order.push_back("movie"); };
    hooks.draw_frame = [this] {
      m_order.push_back("draw");
      return true;
    };
    hooks.present = [this] {
      m_order.push_back("present");
      return true;
    };
    SetFrameDrawHooks(hooks);
  }
  bool m_minimised = false;
  std::vector<std::string> m_order;
  FreshFrameLoop m_fresh;  // last: the hooks on this test go before its members
};

TEST_F(KeepAliveDraw, DrawsInOrderAndCounts) {
  FrameTickCallers::Add(FrameStage::kKeepAliveUpkeep, "layers", [this](const FrameTime&) {
    m_order.push_back("upkeep");
  });
  std::uint32_t draws = GetKeepAliveDrawCount();
  std::uint32_t presented = GetPresentedFrameCount();
  KeepAliveIfStalled();
  EXPECT_EQ(GetKeepAliveDrawCount(), draws + 1);
  EXPECT_EQ(GetPresentedFrameCount(), presented + 1);
  EXPECT_EQ(m_order, (std::vector<std::string>{"upkeep", "movie", "draw", "present"}));
  m_minimised = true;
  KeepAliveIfStalled();
  EXPECT_EQ(GetKeepAliveDrawCount(), draws + 1);
  m_minimised = false;
  SetMainLoopTicking(true);
  KeepAliveIfStalled();
  EXPECT_EQ(GetKeepAliveDrawCount(), draws + 1);
  SetMainLoopTicking(false);
}

// A loop tick inside which a script ran for two seconds, drawing frames of
// its own, is no slow frame: the loop's measured interval stays.
TEST_F(KeepAliveDraw, FramesInsideAScriptLeaveTheLoopsIntervalAsItWas) {
  ManualClock clock;
  RunLoop::ResetMeasurements();
  for (int i = 0; i < 30; ++i) {
    RunLoop::NoteFrameStart(NowUs());
    clock.AdvanceMs(17);
  }
  ASSERT_EQ(GetSmoothedFrameIntervalMs(), 17);
  for (int i = 0; i < 100; ++i) {
    KeepAliveIfStalled(0);
    clock.AdvanceMs(20);
  }
  RunLoop::NoteFrameStart(NowUs());
  EXPECT_EQ(GetSmoothedFrameIntervalMs(), 17);
  clock.AdvanceMs(500);  // a slow frame of the loop's own still counts
  RunLoop::NoteFrameStart(NowUs());
  EXPECT_GT(GetSmoothedFrameIntervalMs(), 60);
  RunLoop::ResetMeasurements();
}

TEST_F(KeepAliveDraw, LongWaitFormDrawsOncePerBlockingSectionAndNotInNestedPumps) {
  std::uint32_t draws = GetKeepAliveDrawCount();
  {
    BlockingSection section;
    KeepAliveIfStalled(0, true);
    KeepAliveIfStalled(0, true);
    EXPECT_EQ(GetKeepAliveDrawCount(), draws + 1);
    KeepAliveIfStalled(0);  // the plain form is not limited
    EXPECT_EQ(GetKeepAliveDrawCount(), draws + 2);
  }
  {
    BlockingSection section;  // a new section gives a new turn
    KeepAliveIfStalled(0, true);
    EXPECT_EQ(GetKeepAliveDrawCount(), draws + 3);
  }
  NestedPump nested;
  KeepAliveIfStalled(0, true);
  EXPECT_EQ(GetKeepAliveDrawCount(), draws + 3);
  KeepAliveIfStalled();
  EXPECT_EQ(GetKeepAliveDrawCount(), draws + 4);
}

// Under the frame clock every frame, of the loop or kept alive, moves time
// by one step, and a keep-alive frame is never too soon (time stands still
// between frames, so waiting for it would never end).
TEST_F(KeepAliveDraw, FrameClockStepsOncePerFrame) {
  StartFrameClock(16);
  std::vector<std::uint64_t> seen;
  FrameTickCallers::Add(FrameStage::kInput, "clock", [&seen](const FrameTime&) { seen.push_back(NowMs()); });
  FrameTickCallers::Add(FrameStage::kKeepAliveUpkeep, "clock", [&seen](const FrameTime&) { seen.push_back(NowMs()); });
  const std::uint64_t start = NowMs();
  FrameTick(0.016);
  KeepAliveIfStalled(40);  // longer than a step: on the real clock, too soon
  KeepAliveIfStalled(40);
  FrameTick(0.016);
  EXPECT_EQ(seen, (std::vector<std::uint64_t>{start, start + 16, start + 32, start + 48}));
  EXPECT_EQ(NowMs(), start + 64);
  StartFrameClock(0);
}

// A wait loop's frames are spaced from where the last one began: a slow
// draw and present do not add to the time before the next, and a loop that
// waits for input only until the next frame is due shows every frame on time.
TEST_F(KeepAliveDraw, FramesAreSpacedFromTheLastFrameStartNotItsPresent) {
  ManualClock clock;
  SetFrameWakeMargin(1);
  FrameDrawHooks hooks;
  hooks.draw_frame = [&clock] {
    clock.AdvanceMs(4);  // a present that waits for the device
    return true;
  };
  hooks.present = [] { return true; };
  SetFrameDrawHooks(hooks);
  const std::uint32_t draws = GetKeepAliveDrawCount();
  KeepAliveIfStalled(0);
  EXPECT_EQ(KeepAliveWaitMs(16, 16), 11u) << "15 ms from the frame's start, 4 of them spent drawing";
  EXPECT_EQ(KeepAliveWaitMs(16, 8), 8u) << "never longer than the loop's own step";
  clock.AdvanceMs(10);
  KeepAliveIfStalled(16);
  EXPECT_EQ(GetKeepAliveDrawCount(), draws + 1) << "14 ms after the start: too soon";
  EXPECT_EQ(KeepAliveWaitMs(16, 16), 1u);
  clock.AdvanceMs(1);
  KeepAliveIfStalled(16);
  EXPECT_EQ(GetKeepAliveDrawCount(), draws + 2) << "15 ms after the start, whatever the present took";

  // A frame that took its whole spacing to draw and present: the next is due
  // as the loop comes to wait, and it waits for nothing.
  hooks.draw_frame = [&clock] {
    clock.AdvanceMs(18);
    return true;
  };
  SetFrameDrawHooks(hooks);
  clock.AdvanceMs(15);
  KeepAliveIfStalled(16);
  EXPECT_EQ(GetKeepAliveDrawCount(), draws + 3);
  EXPECT_EQ(KeepAliveWaitMs(16, 16), 0u) << "18 ms since the slow frame began";
  KeepAliveIfStalled(16);
  EXPECT_EQ(GetKeepAliveDrawCount(), draws + 4);

  // A due frame that was refused (a minimised window) leaves the loop its
  // whole step, so that it does not spin.
  m_minimised = true;
  clock.AdvanceMs(20);
  KeepAliveIfStalled(16);
  EXPECT_EQ(GetKeepAliveDrawCount(), draws + 4);
  EXPECT_EQ(KeepAliveWaitMs(16, 16), 16u);
  m_minimised = false;

  // Under the frame clock time stands still between frames: the loop's
  // real-time step stays as it was.
  StartFrameClock(16);
  KeepAliveIfStalled(0);
  EXPECT_EQ(KeepAliveWaitMs(16, 16), 16u);
  StartFrameClock(0);
}

// A frame asked for at the run loop's pace is due one target interval after
// the last frame began, whichever drew it: none while it is further off than
// the slack; within it the rest is slept and the frame drawn, and the next
// counts from that frame's start.
TEST_F(KeepAliveDraw, PacedFramesComeOneIntervalAfterTheLastFrameBegan) {
  ManualClock clock;
  const std::uint64_t interval_us = static_cast<std::uint64_t>(GetTargetFrameIntervalMs()) * 1000;
  const std::uint32_t draws = GetKeepAliveDrawCount();
  KeepAliveIfStalled(0);
  EXPECT_EQ(FramePaceDueInUs(), interval_us);
  clock.AdvanceUs(interval_us - 3000);
  KeepAliveAtFramePace(false);
  EXPECT_EQ(GetKeepAliveDrawCount(), draws + 1) << "3 ms before the frame is due";
  EXPECT_EQ(FramePaceDueInUs(), 3000u);
  clock.AdvanceUs(1500);
  KeepAliveAtFramePace(false);
  EXPECT_EQ(GetKeepAliveDrawCount(), draws + 2) << "1.5 ms before: slept, then drawn";
  EXPECT_EQ(FramePaceDueInUs(), interval_us);
  clock.AdvanceUs(interval_us + 5000);
  KeepAliveAtFramePace(false);
  EXPECT_EQ(GetKeepAliveDrawCount(), draws + 3) << "late: at once";
  EXPECT_EQ(FramePaceDueInUs(), interval_us);
}

TEST(BlockingSections, DepthAndTurns) {
  EXPECT_TRUE(ClaimKeepAliveTurn()) << "outside a section every call may draw";
  EXPECT_TRUE(ClaimKeepAliveTurn());
  EnterBlockingSection();
  EnterBlockingSection();
  EXPECT_EQ(GetBlockingSectionDepth(), 2);
  EXPECT_TRUE(ClaimKeepAliveTurn());
  EXPECT_FALSE(ClaimKeepAliveTurn());
  LeaveBlockingSection();
  LeaveBlockingSection();
  LeaveBlockingSection();  // an extra leave stays at 0
  EXPECT_EQ(GetBlockingSectionDepth(), 0);
  EXPECT_TRUE(ClaimKeepAliveTurn());
  LeaveNestedPump();
  EXPECT_EQ(GetNestedPumpDepth(), 0);
  EnterNestedPump();
  EXPECT_EQ(GetNestedPumpDepth(), 1);
  LeaveNestedPump();
  LeaveNestedPump();
  EXPECT_EQ(GetNestedPumpDepth(), 0);
}

TEST(FrameTick, CallersRunInStageOrderThenDraw) {
  const FreshFrameLoop fresh;
  std::vector<std::string> order;
  auto add = [&](FrameStage stage, const char* name) {
    FrameTickCallers::Add(stage, name, [&order, name](const FrameTime&) { order.push_back(name); });
  };
  add(FrameStage::kLayerAnimators, "TickLayerAnimators");
  add(FrameStage::kInput, "InputManager::Update");
  add(FrameStage::kDeferredActions, "RunDeferredActionsFromFrame");
  add(FrameStage::kAudio, "AudioSystem::Update");
  add(FrameStage::kInput, "Title::TickTicker");
  add(FrameStage::kScriptTimer, "script timer");
  add(FrameStage::kKeepAliveUpkeep, "keep-alive only");
  FrameDrawHooks hooks;
  hooks.present = [&] {
    order.push_back("present");
    return true;
  };
  SetFrameDrawHooks(hooks);
  double seen = -1;
  int id = FrameTickCallers::Add(FrameStage::kScene, "scene", [&](const FrameTime& t) { seen = t.seconds; });
  double clock_before = GetEngineClockSeconds();
  FrameTick(0.5);
  EXPECT_DOUBLE_EQ(seen, 0.1) << "frame time is clamped to 0.1 s";
  // The clock is a running sum over every frame the process ticked.
  EXPECT_NEAR(GetEngineClockSeconds() - clock_before, 0.1, 1e-9);
  FrameTick(-1.0);
  EXPECT_DOUBLE_EQ(seen, 0.0);
  FrameTickCallers::Remove(id);
  EXPECT_EQ(order, (std::vector<std::string>{"InputManager::Update", "Title::TickTicker", "AudioSystem::Update",
                                             "script timer", "RunDeferredActionsFromFrame", "TickLayerAnimators",
                                             "present", "InputManager::Update", "Title::TickTicker",
                                             "AudioSystem::Update", "script timer", "RunDeferredActionsFromFrame",
                                             "TickLayerAnimators", "present"}));
}

// A frame step that throws (out of memory here) ends that frame's work with
// one line; the next frame runs in full, and three failing frames in a row
// end the program as a quit does.
TEST(FrameTick, AThrowingStepEndsItsFrameAndRepeatedFailuresQuit) {
  const FreshFrameLoop fresh;
  int throws = 1;
  int later_steps = 0;
  FrameTickCallers::Add(FrameStage::kScene, "scene", [&throws](const FrameTime&) {
    if (throws-- > 0) throw std::bad_alloc();
  });
  FrameTickCallers::Add(FrameStage::kAudio, "audio", [&later_steps](const FrameTime&) { ++later_steps; });
  DebugCapture capture;
  FrameTick(0.016);
  EXPECT_EQ(later_steps, 0) << "the failed frame's later steps are left out";
  EXPECT_NE(capture.Text().find("[Frame] フレームの処理が例外で止まりました: std::bad_alloc（このフレームの残りは飛ばしました）"),
            std::string::npos)
      << capture.Text();
  FrameTick(0.016);
  EXPECT_EQ(later_steps, 1);
  EXPECT_FALSE(IsQuitPending());

  throws = 3;
  FrameTick(0.016);
  FrameTick(0.016);
  EXPECT_FALSE(IsQuitPending()) << "two failures in a row go on";
  FrameTick(0.016);
  EXPECT_TRUE(IsQuitPending());
  EXPECT_EQ(QuitExitCode(), 0);
  EXPECT_NE(capture.Text().find("（続けて失敗したので終了します）"), std::string::npos) << capture.Text();
}

// Frame gaps count from the first presented frame; ticks and keep-alive
// draws both start frames, and the 99th percentile and the maximum follow a
// few long stalls among many paced frames.
TEST(FrameGaps, PercentileAndMaximumOverTicksAndKeepAliveDraws) {
  const FreshFrameLoop fresh;
  ManualClock clock;
  FrameDrawHooks hooks;
  std::uint64_t present_us = 0;  // how long a present waits for the device
  hooks.present = [&] {
    clock.AdvanceUs(present_us);
    return true;
  };
  SetFrameDrawHooks(hooks);
  KeepAliveProbes probes;
  probes.window_state = [](bool* exists, bool* visible, bool* minimised) {
    *exists = *visible = true;
    *minimised = false;
  };
  SetKeepAliveProbes(probes);
  // Gaps count once a frame has been presented, whichever test ran before.
  FrameTick(0.0);
  ResetFrameGapFigures();
  DebugCapture log;
  FrameTick(0.0);  // a gap needs two frame starts
  for (int i = 0; i < 196; ++i) {
    clock.AdvanceMs(17);
    FrameTick(0.017);
  }
  clock.AdvanceMs(33);    // two frames at 60 Hz: long, but not named
  KeepAliveIfStalled();  // a wait's frame counts like a tick
  clock.AdvanceMs(30);
  present_us = 480000;  // the title coming back: the device's earlier frames held the present
  FrameTick(0.017);
  present_us = 0;
  clock.AdvanceUs(15500);
  FrameTick(0.017);
  clock.AdvanceMs(17);
  FrameTick(0.017);
  // Only the stall is named, with the frame before it, so that it and the
  // lines before it show its cause.
  const std::string text = log.Text();
  EXPECT_NE(text.find("[計測] 長い間隔 495.5ms（前の画面の描画 0.0ms 表示 480.0ms 動画 0.0ms 処理 0.0ms 実行中 0.0ms 表示の後 15.5ms）"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("長い間隔", text.find("長い間隔") + 1), std::string::npos) << text;
  FrameGapFigures f = GetFrameGapFigures();
  EXPECT_EQ(f.frames, 200u);
  EXPECT_EQ(f.p99_ms, 31u) << "the two longest gaps are the 1 % above";
  EXPECT_DOUBLE_EQ(f.max_ms, 495.5);
  EXPECT_EQ(f.over_100ms, 1u);
  clock.AdvanceMs(150);
  FrameTick(0.017);
  clock.AdvanceMs(150);
  FrameTick(0.017);
  f = GetFrameGapFigures();
  EXPECT_EQ(f.p99_ms, 151u);
  EXPECT_EQ(f.over_100ms, 3u);
  // The loop's own sleep on a still picture is no stall: 250 ms waited of 262.
  clock.AdvanceMs(262);
  NoteIdleWaitUs(250000);
  FrameTick(0.017);
  EXPECT_EQ(GetFrameGapFigures().over_100ms, 3u);
  EXPECT_DOUBLE_EQ(GetFrameGapFigures().max_ms, 495.5);
  ResetFrameGapFigures();
  EXPECT_EQ(GetFrameGapFigures().frames, 0u);
}

// A long gap's line splits it: the frame before's steps (the slowest named),
// its draw and present, and what ran after the present until this frame.
TEST(FrameGaps, ALongGapNamesTheSlowestStepAndTheTimeAfterThePresent) {
  const FreshFrameLoop fresh;
  ManualClock clock;
  FrameDrawHooks hooks;
  hooks.present = [] { return true; };
  SetFrameDrawHooks(hooks);
  std::uint64_t step_us = 0;
  const int quick = FrameTickCallers::Add(FrameStage::kInput, "Quick", [&](const FrameTime&) { clock.AdvanceUs(2000); });
  const int slow =
      FrameTickCallers::Add(FrameStage::kInput, "Slow step", [&](const FrameTime&) { clock.AdvanceUs(step_us); });
  FrameTick(0.0);
  ResetFrameGapFigures();
  DebugCapture log;
  FrameTick(0.0);
  step_us = 30000;  // this frame's steps: 2 + 30 ms
  clock.AdvanceMs(17);
  FrameTick(0.017);
  step_us = 0;
  clock.AdvanceUs(6500);  // a script between the frames
  FrameTick(0.017);
  const std::string text = log.Text();
  EXPECT_NE(text.find("[計測] 長い間隔 38.5ms（前の画面の描画 0.0ms 表示 0.0ms 動画 0.0ms 処理 32.0ms 実行中 0.0ms 最長 Slow step 30.0ms 表示の後 "
                      "6.5ms）"),
            std::string::npos)
      << text;
  FrameTickCallers::Remove(quick);
  FrameTickCallers::Remove(slow);
}

// A command whose wait draws a frame inside its step: the step's time before
// that frame is the frame's gap ("実行中"), its time after goes to the next
// gap with the waited frame's movie copy, draw and present, and every part
// is counted once, so each line's parts add up to its gap.
TEST(FrameGaps, AFrameDrawnInsideAStepSplitsTheStepsTimeBetweenTheTwoGaps) {
  const FreshFrameLoop fresh;
  ManualClock clock;
  FrameDrawHooks hooks;
  hooks.present = [&] {
    clock.AdvanceMs(5);
    return true;
  };
  bool movie_pending = false;
  hooks.copy_movie_frame = [&] {
    if (std::exchange(movie_pending, false)) clock.AdvanceMs(20);  // the movie's first frame
  };
  SetFrameDrawHooks(hooks);
  KeepAliveProbes probes;
  probes.window_state = [](bool* exists, bool* visible, bool* minimised) {
    *exists = *visible = true;
    *minimised = false;
  };
  SetKeepAliveProbes(probes);
  bool run_command = false;
  const int id = FrameTickCallers::Add(FrameStage::kInput, "Command", [&](const FrameTime&) {
    if (!std::exchange(run_command, false)) return;
    SetMainLoopTicking(false);
    clock.AdvanceMs(35);  // the command starts the movie
    movie_pending = true;
    KeepAliveIfStalled();  // its wait draws the first frame
    clock.AdvanceMs(40);  // and goes on
    SetMainLoopTicking(true);
  });
  FrameTick(0.0);
  ResetFrameGapFigures();
  DebugCapture log;
  FrameTick(0.0);
  clock.AdvanceMs(10);
  run_command = true;
  FrameTick(0.016);
  clock.AdvanceMs(10);
  FrameTick(0.016);
  const std::string text = log.Text();
  EXPECT_NE(text.find("[計測] 長い間隔 35.0ms（前の画面の描画 0.0ms 表示 0.0ms 動画 0.0ms 処理 0.0ms 実行中 35.0ms 最長 "
                      "Command 35.0ms 表示の後 0.0ms）"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("[計測] 長い間隔 80.0ms（前の画面の描画 0.0ms 表示 10.0ms 動画 20.0ms 処理 40.0ms 実行中 0.0ms "
                      "最長 Command 40.0ms 表示の後 10.0ms）"),
            std::string::npos)
      << text;
  FrameTickCallers::Remove(id);
}

TEST(AnimationTimer, TickersGetSixteenMs) {
  int sum = 0;
  int id = AnimationTimer::AddTicker("a", [&](int step) { sum += step; });
  AnimationTimer::Tick();
  AnimationTimer::Tick();
  AnimationTimer::RemoveTicker(id);
  AnimationTimer::Tick();
  EXPECT_EQ(sum, 32);
}

}  // namespace
}  // namespace torvex
