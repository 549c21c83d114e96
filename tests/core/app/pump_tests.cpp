// The message pump under Qt's offscreen platform: the four answers of
// WaitEventOrMessage, input held for waits, and the quit latch through
// nested pumps.
#include <gtest/gtest.h>

#include <array>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/debug_output.h"
#include "platform/pump.h"
#include "platform/window.h"
#include "runtime/core/shell/message_pump.h"
#include "runtime/core/shell/run_loop.h"

namespace torvex {
namespace {

class Pump : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(InitPump(nullptr, nullptr, &error)) << error;
    ClearQuit();
    while (PumpPendingMessages() > 0) {
    }
  }
  void TearDown() override { ClearQuit(); }
};

InputEvent Input(InputKind kind, MouseButton button, int x, int y, int key = 0) {
  InputEvent event;
  event.kind = kind;
  event.button = button;
  event.x = x;
  event.y = y;
  event.key = key;
  return event;
}

using Clock = std::chrono::steady_clock;
long ElapsedMs(Clock::time_point start) {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

TEST_F(Pump, TimesOut) {
  auto start = Clock::now();
  EXPECT_EQ(WaitEventOrMessage(nullptr, 30), WaitResult::kTimedOut);
  EXPECT_GE(ElapsedMs(start), 29);
  EXPECT_EQ(WaitEventOrMessage(nullptr, 0), WaitResult::kTimedOut);
}

// A thread timer needs no window and runs from the waits' dispatch until it
// is stopped, also from inside its own callback.
TEST_F(Pump, ThreadTimerRunsUntilStopped) {
  int fired = 0;
  int id = 0;
  id = StartThreadTimer(5, [&] {
    if (++fired == 3) StopThreadTimer(id);
  });
  ASSERT_NE(id, 0);
  const auto start = Clock::now();
  while (fired < 3 && ElapsedMs(start) < 2000) WaitEventOrMessage(nullptr, 20);
  EXPECT_EQ(fired, 3);
  const auto after = Clock::now();
  while (ElapsedMs(after) < 40) WaitEventOrMessage(nullptr, 10);
  EXPECT_EQ(fired, 3) << "stopped";
  StopThreadTimer(id);  // an id already stopped is ignored
  StopThreadTimer(0);
}

TEST_F(Pump, SignalledFromAnotherThread) {
  WaitableEvent event(false);
  std::thread setter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    event.Set();
  });
  auto start = Clock::now();
  WaitResult result = WaitEventOrMessage(&event, 5000);
  setter.join();
  EXPECT_EQ(result, WaitResult::kSignalled);
  EXPECT_LT(ElapsedMs(start), 2000);
  EXPECT_FALSE(event.IsSet()) << "an auto-reset event is consumed by the wait";
  WaitableEvent manual(true, true);
  EXPECT_EQ(WaitEventOrMessage(&manual, 0), WaitResult::kSignalled);
  EXPECT_TRUE(manual.IsSet());
}

TEST_F(Pump, MessageArrivedIsDispatched) {
  bool ran = false;
  std::thread poster([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    PostToPump([&] { ran = true; });
  });
  WaitResult result = WaitEventOrMessage(nullptr, 5000);
  poster.join();
  EXPECT_EQ(result, WaitResult::kMessageArrived);
  EXPECT_TRUE(ran);
}

TEST_F(Pump, FailsOffTheMainThread) {
  WaitResult result = WaitResult::kSignalled;
  std::thread other([&] { result = WaitEventOrMessage(nullptr, 10); });
  other.join();
  EXPECT_EQ(result, WaitResult::kFailed);
}

TEST_F(Pump, HeldInputCanBePeekedAndTaken) {
  auto window = CreatePlatformWindow(WindowCreateInfo{"held", 320, 240, true}, {});
  ASSERT_NE(window, nullptr);
  while (PumpPendingMessages() > 0) {
  }
  {
    InputHoldScope hold;
    ASSERT_TRUE(InjectInputEvent(Input(InputKind::kMouseDown, MouseButton::kLeft, 40, 30)));
    ASSERT_TRUE(InjectInputEvent(Input(InputKind::kKeyDown, MouseButton::kNone, 0, 0, 0x0D)));
    EXPECT_EQ(WaitEventOrMessage(nullptr, 1000), WaitResult::kMessageArrived);
    PumpPendingMessages();
    EXPECT_EQ(HeldInputCount(), 2u);
    InputEvent seen;
    ASSERT_TRUE(PeekInputEvent(&seen, InputKindBit(InputKind::kKeyDown)));
    EXPECT_EQ(seen.key, 0x0D);
    EXPECT_EQ(HeldInputCount(), 2u) << "peeking leaves the event held";
    ASSERT_TRUE(PeekInputEvent(&seen, InputKindBit(InputKind::kMouseDown), true));
    EXPECT_EQ(seen.button, MouseButton::kLeft);
    EXPECT_EQ(seen.x, 40);
    EXPECT_EQ(seen.y, 30);
    EXPECT_FALSE(PeekInputEvent(nullptr, InputKindBit(InputKind::kMouseDown)));
  }
  EXPECT_EQ(HeldInputCount(), 0u) << "the end of the hold delivers what is left";
}

// A wait that swallows the pointer (the staff roll): while the drop is on,
// moves and leaves reach neither the window nor the held queue, notes asked
// for or not; a press is still held. Once it ends, moves arrive again.
TEST_F(Pump, DroppedPointerMovesAndLeavesReachNothing) {
  std::vector<std::array<int, 3>> moves;
  WindowCallbacks callbacks;
  callbacks.mouse_moved = [&](int x, int y, bool inside) { moves.push_back({x, y, inside ? 1 : 0}); };
  auto window = CreatePlatformWindow(WindowCreateInfo{"dropped", 320, 240, true}, callbacks);
  ASSERT_NE(window, nullptr);
  while (PumpPendingMessages() > 0) {
  }
  moves.clear();
  {
    InputHoldScope hold;
    PointerNotesScope notes;
    PointerDropScope drop;
    ASSERT_TRUE(InjectInputEvent(Input(InputKind::kMouseMove, MouseButton::kNone, 40, 30)));
    ASSERT_TRUE(InjectInputEvent(Input(InputKind::kMouseLeave, MouseButton::kNone, 0, 0)));
    ASSERT_TRUE(InjectInputEvent(Input(InputKind::kMouseDown, MouseButton::kLeft, 50, 60)));
    EXPECT_EQ(WaitEventOrMessage(nullptr, 1000), WaitResult::kMessageArrived);
    while (PumpPendingMessages() > 0) {
    }
    EXPECT_TRUE(moves.empty());
    EXPECT_FALSE(PeekInputEvent(nullptr, kPointerNotes));
    InputEvent held;
    ASSERT_TRUE(PeekInputEvent(&held, kAnyInput, true));
    EXPECT_EQ(held.kind, InputKind::kMouseDown);
  }
  ASSERT_TRUE(InjectInputEvent(Input(InputKind::kMouseMove, MouseButton::kNone, 70, 80)));
  for (int i = 0; i < 50 && moves.empty(); ++i) WaitEventOrMessage(nullptr, 20);
  EXPECT_EQ(moves, (std::vector<std::array<int, 3>>{{70, 80, 1}}));
}

// Pointer input enters at the drawing window, where the window system sends
// it, and reaches the window's owner in client coordinates; the menu bar
// lies over the client area, which keeps its size when the bar comes and goes.
TEST_F(Pump, DrawingWindowInputReachesTheOwnerAndTheBandTakesNoRows) {
  std::vector<std::array<int, 4>> buttons;
  std::vector<int> keys;
  WindowCallbacks callbacks;
  callbacks.mouse_button = [&](int x, int y, int button, bool down) { buttons.push_back({x, y, button, down}); };
  callbacks.key_pressed = [&](int key, std::uint32_t) {
    keys.push_back(key);
    return true;
  };
  std::vector<std::array<int, 3>> wheels;
  callbacks.mouse_wheel = [&](int x, int y, int delta) { wheels.push_back({x, y, delta}); };
  auto window = CreatePlatformWindow(WindowCreateInfo{"routed", 320, 240, true}, callbacks);
  ASSERT_NE(window, nullptr);
  MenuItemSpec file;
  file.text = "&File";
  MenuItemSpec quit;
  quit.id = 1;
  quit.text = "&Quit";
  file.children.push_back(quit);
  window->SetMenuBar({file});
  window->SetMenuBarVisible(true);
  while (PumpPendingMessages() > 0) {
  }
  int width = 0, height = 0;
  window->GetClientSize(&width, &height);
  EXPECT_EQ(width * 10000 + height, 320 * 10000 + 240);
  for (InputKind kind : {InputKind::kMouseDown, InputKind::kMouseUp}) {
    ASSERT_TRUE(InjectInputEvent(Input(kind, MouseButton::kRight, 300, 200)));
  }
  ASSERT_TRUE(InjectInputEvent(Input(InputKind::kKeyDown, MouseButton::kNone, 0, 0, 0x0D)));
  InputEvent wheel = Input(InputKind::kWheel, MouseButton::kNone, 10, 5);
  wheel.wheel_delta = -240;
  ASSERT_TRUE(InjectInputEvent(wheel));
  for (int i = 0; i < 50 && (buttons.size() < 2 || keys.empty() || wheels.empty()); ++i) {
    WaitEventOrMessage(nullptr, 20);
  }
  ASSERT_EQ(buttons.size(), 2u);
  EXPECT_EQ(buttons[0], (std::array<int, 4>{300, 200, 2, 1}));
  EXPECT_EQ(buttons[1], (std::array<int, 4>{300, 200, 2, 0}));
  EXPECT_EQ(keys, std::vector<int>{0x0D});
  EXPECT_EQ(wheels, (std::vector<std::array<int, 3>>{{10, 5, -240}}));
  window->SetMenuBarVisible(false);
  window->GetClientSize(&width, &height);
  EXPECT_EQ(width * 10000 + height, 320 * 10000 + 240);
}

TEST_F(Pump, QuitAnswersAtOnceAndKeepsTheFirstCode) {
  PostQuit(5);
  PostQuit(9);
  EXPECT_TRUE(IsQuitPending());
  EXPECT_EQ(QuitExitCode(), 5);
  EXPECT_EQ(WaitEventOrMessage(nullptr, 5000), WaitResult::kMessageArrived);
  ClearQuit();
  EXPECT_FALSE(IsQuitPending());
}

// A modal wait as later subsystems write it: pumps until its end or a quit.
void ModalWait(int depth, int* max_depth_seen) {
  NestedPump nested;
  BlockingSection section;
  *max_depth_seen = std::max(*max_depth_seen, GetNestedPumpDepth());
  if (depth > 1) {
    ModalWait(depth - 1, max_depth_seen);
  } else {
    PostToPump([] { PostQuit(42); });
  }
  while (!IsQuitPending()) {
    if (WaitEventOrMessage(nullptr, 50) == WaitResult::kFailed) return;
  }
}

TEST_F(Pump, QuitInsideTwoNestedPumpsReachesTheRunLoop) {
  int max_depth = 0;
  int ticks = 0;
  int id = FrameTickCallers::Add(FrameStage::kScene, "modal", [&](const FrameTime&) {
    if (ticks++ == 0) ModalWait(2, &max_depth);
  });
  RunLoop::SetTargetFps(200);
  int exit_code = RunLoop::Run();
  FrameTickCallers::Remove(id);
  RunLoop::SetTargetFps(60);
  EXPECT_EQ(exit_code, 42);
  EXPECT_EQ(max_depth, 2);
  EXPECT_EQ(ticks, 1) << "the loop ends on the quit without another tick";
  EXPECT_EQ(GetNestedPumpDepth(), 0);
  EXPECT_FALSE(IsMainLoopTicking());
}

// A still picture: after two frames that showed nothing new the loop waits
// for a message instead of ticking; a call posted from another thread ends
// the wait, and the listener hears each wait begin and end.
TEST_F(Pump, StillPictureWaitsForAPostedCall) {
  FrameDrawHooks hooks;
  hooks.frame_still = [] { return true; };
  SetFrameDrawHooks(hooks);
  std::vector<bool> heard;
  RunLoop::SetIdleListener([&](bool idle) { heard.push_back(idle); });
  std::thread poster;
  bool posted_ran = false;
  int ticks = 0;
  int id = FrameTickCallers::Add(FrameStage::kScene, "still", [&](const FrameTime&) {
    if (++ticks != RunLoop::kStillFramesBeforeIdle) return;
    poster = std::thread([&posted_ran] {
      PostToPump([&posted_ran] {
        posted_ran = true;
        PostQuit(7);
      });
    });
  });
  const int exit_code = RunLoop::Run();
  poster.join();
  FrameTickCallers::Remove(id);
  RunLoop::SetIdleListener(nullptr);
  SetFrameDrawHooks({});
  EXPECT_EQ(exit_code, 7);
  EXPECT_TRUE(posted_ran);
  ASSERT_FALSE(heard.empty()) << "the loop never waited on the still picture";
  for (std::size_t i = 0; i < heard.size(); ++i) EXPECT_EQ(heard[i], i % 2 == 0) << i;
  EXPECT_EQ(heard.size() % 2, 0u) << "every wait is told to end";
}

// A click's script runs inside the loop's wait on a still picture: the wait
// is idle only until the message came, and a long gap's parts add up to it,
// also for a frame drawn by a wait inside the script and for the frame after.
// The gaps looked at are the ones the script makes, told apart by where the
// log stood when the script began, when its frame was drawn, when it ended
// and at the loop's next tick: a slow frame elsewhere is no part of them.
TEST_F(Pump, AScriptDispatchedInTheIdleWaitIsNoIdleTimeAndItsGapsAddUp) {
  FrameDrawHooks hooks;
  hooks.frame_still = [] { return true; };
  hooks.present = [] { return true; };
  SetFrameDrawHooks(hooks);
  KeepAliveProbes probes;
  probes.window_state = [](bool* exists, bool* visible, bool* minimised) {
    *exists = *visible = true;
    *minimised = false;
  };
  SetKeepAliveProbes(probes);
  DebugCapture log;
  std::vector<std::thread> posters;
  int ticks = 0;
  bool in_wait = false;
  bool posted = false;
  bool ran = false;
  // The log's length when the script began, after the frame its wait drew,
  // when it ended, and at the loop's first tick after it.
  std::size_t began = 0, drawn = 0, ended = 0, next_tick = 0;
  // The click's script, with a wait that draws one frame halfway. It counts
  // only when it came inside the loop's wait; else it is posted again at the
  // next one.
  const std::function<void()> script = [&] {
    posted = false;
    if (!in_wait || ran) return;
    began = log.Text().size();
    SetMainLoopTicking(false);
    std::this_thread::sleep_for(std::chrono::milliseconds(45));
    KeepAliveIfStalled();
    drawn = log.Text().size();
    std::this_thread::sleep_for(std::chrono::milliseconds(45));
    SetMainLoopTicking(true);
    ended = log.Text().size();
    ran = true;
  };
  RunLoop::SetIdleListener([&](bool idle) {
    in_wait = idle;
    if (!idle || ran || posted || ticks < RunLoop::kStillFramesBeforeIdle + 2) return;
    // Posted from another thread a little after the wait began, so that the
    // wait was idle before the message came.
    posted = true;
    posters.emplace_back([&script] {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      PostToPump(script);
    });
  });
  const int id = FrameTickCallers::Add(FrameStage::kScene, "still", [&](const FrameTime&) {
    ++ticks;
    if (!ran) return;
    next_tick = log.Text().size();
    PostQuit(0);
  });
  RunLoop::Run();
  for (std::thread& poster : posters) poster.join();
  FrameTickCallers::Remove(id);
  RunLoop::SetIdleListener(nullptr);
  SetKeepAliveProbes({});
  SetFrameDrawHooks({});
  ASSERT_TRUE(ran);
  ASSERT_GT(next_tick, 0u);
  const std::string text = log.Text();
  // The long gaps logged between two of the marks; each gap is its parts.
  auto gaps_between = [&text](std::size_t from, std::size_t to) {
    std::vector<double> gaps;
    for (std::size_t at = text.find("長い間隔 ", from); at < to; at = text.find("長い間隔 ", at + 1)) {
      const std::string line = text.substr(at, text.find('\n', at) - at);
      auto number_after = [&line](const char* label) {
        const std::size_t p = line.find(label);
        return p == std::string::npos ? -1.0 : std::stod(line.substr(p + std::string(label).size()));
      };
      const double gap = number_after("長い間隔 ");
      const double parts = number_after("描画 ") + number_after(" 表示 ") + number_after("動画 ") +
                           number_after("処理 ") + number_after("表示の後 ");
      EXPECT_NEAR(parts, gap, 2.0 + gap * 0.05) << line;
      gaps.push_back(gap);
    }
    return gaps;
  };
  // Each half of the script is a gap of its own: the first at the frame its
  // wait drew, the second at the loop's frame after the script.
  const std::vector<double> first = gaps_between(began, drawn);
  const std::vector<double> second = gaps_between(ended, next_tick);
  ASSERT_EQ(first.size(), 1u) << text.substr(began);
  ASSERT_EQ(second.size(), 1u) << "the script's second half was taken for idle time:\n" << text.substr(began);
  EXPECT_GE(first[0], 44.0) << text.substr(began);
  EXPECT_GE(second[0], 44.0) << text.substr(began);
}

// A settled still picture ticks only at its wake source's due times; a
// change at any other time sends the loop back to polling.
TEST_F(Pump, SettledPictureTicksAtDueTimesUntilAnUnannouncedChange) {
  constexpr std::uint64_t kPeriodMs = 100;
  std::uint64_t next_due = 0;
  bool surprise = false;
  FrameDrawHooks hooks;
  hooks.frame_still = [&] {
    // The picture changes at the due times (announced) and once unannounced.
    const bool announced = next_due != 0 && NowMs() >= next_due;
    if (announced) next_due = NowMs() + kPeriodMs;
    return !announced && !std::exchange(surprise, false);
  };
  SetFrameDrawHooks(hooks);
  const int source = RunLoop::AddWakeSource("test", [&](std::uint64_t now) { return next_due == 0 ? now + kPeriodMs : next_due; });
  std::vector<std::uint64_t> ticks;
  const int id = FrameTickCallers::Add(FrameStage::kScene, "ticks", [&](const FrameTime&) {
    ticks.push_back(NowMs());
    if (next_due == 0) next_due = NowMs() + kPeriodMs;
    if (ticks.size() == 16) surprise = true;
    if (ticks.size() == 20) PostQuit(0);
  });
  RunLoop::Run();
  FrameTickCallers::Remove(id);
  RunLoop::RemoveWakeSource(source);
  SetFrameDrawHooks({});
  ASSERT_EQ(ticks.size(), 20u);
  // Settled: two ticks per period, the due one and the still one after it.
  int long_gaps = 0;
  for (std::size_t i = 9; i < 16; ++i) {
    if (ticks[i] - ticks[i - 1] >= RunLoop::kIdleWaitMs + 10) ++long_gaps;
  }
  // Three or four of these seven gaps are a period long; a loaded machine
  // may shorten one (a late tick), a polling loop has none.
  EXPECT_GE(long_gaps, 2) << "the settled loop still polls";
  // After the unannounced change the loop keeps the frame rate, then polls.
  for (std::size_t i = 17; i < 20; ++i) {
    EXPECT_LE(ticks[i] - ticks[i - 1], RunLoop::kIdleWaitMs + 30) << i;
  }
}

// The clock of a long piece of work comes due only once 20 ms of it have
// passed, and then within a few steps whether a step takes no time or two
// milliseconds (the looks at the clock follow how long the steps take, not
// a fixed count of them).
TEST(LongWorkCheckTest, ComesDueAfterTwentyMillisecondsOfQuickOrSlowSteps) {
  for (const int step_us : {0, 2000}) {
    SCOPED_TRACE(step_us);
    LongWorkCheck check;
    const std::uint64_t start = RealNowUs();
    std::uint64_t steps = 1;
    while (!check.Due()) {
      ++steps;
      if (step_us > 0) std::this_thread::sleep_for(std::chrono::microseconds(step_us));
      ASSERT_LT(RealNowUs() - start, 10'000'000u) << "never due";
    }
    EXPECT_GE(RealNowUs() - start, 20'000u);
    // Two milliseconds a step: due at about the eleventh.
    if (step_us > 0) EXPECT_LE(steps, 20u);
  }
}

}  // namespace
}  // namespace torvex
