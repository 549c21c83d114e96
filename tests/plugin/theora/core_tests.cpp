// The library frame: log levels, surfaces, and the frame scheduler on a
// manual clock.
#include <gtest/gtest.h>

#include "platform/debug_output.h"
#include "plugin/theora/core/dib_surface.h"
#include "plugin/theora/core/frame_scheduler.h"
#include "plugin/theora/core/library_log.h"

namespace veltheora {
namespace {

TEST(LibraryLog, LevelFromTheEnvironmentValue) {
  struct Case {
    const char* value;
    int level;
  } cases[] = {{nullptr, kLogWarn},  {"", kLogWarn},      {"info", kLogInfo},   {"INFO", kLogInfo},
               {"Warning", kLogWarn}, {"warn", kLogWarn}, {"ERROR", kLogError}, {"debug", kLogWarn},
               {"infoinfoinfoinfoinfoinfoinfoinfo", kLogWarn}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(unset)");
    EXPECT_EQ(LibraryLog::ParseLevel(c.value), c.level);
  }
}

TEST(LibraryLog, LinesCarryTheirPrefix) {
  // The tests run with VELTHEORA_LOGLEVEL=info.
  torvex::DebugCapture capture;
  Log(kLogInfo, "a=", 1, " b=", -2, " c=", 0.5);
  Log(kLogError, "bad");
  EXPECT_EQ(capture.Text(), "[INFO] a=1 b=-2 c=0.500000\n[ERROR] bad\n");
}

TEST(DibSurface, CreateEnsureAndStride) {
  DibSurface s;
  ASSERT_TRUE(s.Ensure(100, 50, 32, 16));
  EXPECT_EQ(s.width, 112);
  EXPECT_EQ(s.height, 64);
  EXPECT_EQ(s.stride, 448);
  std::uint8_t* bits = s.bits();
  EXPECT_TRUE(s.Ensure(100, 50, 32, 16));
  EXPECT_EQ(s.bits(), bits);
  EXPECT_TRUE(s.Ensure(101, 50, 32, 16));
  EXPECT_EQ(s.width, 112);
  EXPECT_EQ(s.requestedWidth, 101);
  EXPECT_FALSE(s.Create(0, 10, 32));
  EXPECT_FALSE(s.HasBitmap());
  EXPECT_EQ(s.width, 0);
  EXPECT_FALSE(s.Create(10, 10, 16));
  ASSERT_TRUE(s.Create(3, 2, 24));
  EXPECT_EQ(s.stride, 12);
  EXPECT_EQ(s.requestedWidth, 0);
}

/// A clock that moves only when the scheduler waits or yields.
class ManualSchedulerClock final : public SchedulerClock {
 public:
  std::int64_t NowNs() override { return now; }
  void WaitFor(std::condition_variable&, std::unique_lock<std::mutex>&, std::int64_t ms) override {
    now += ms * 1000000;
  }
  void Yield() override { now += 100000; }
  void AdvanceMs(double ms) { now += static_cast<std::int64_t>(ms * 1e6); }
  std::int64_t now = 1000000000;
};

TEST(FrameScheduler, KeepsTheGridAfterALateCall) {
  ManualSchedulerClock clock;
  FrameScheduler s(&clock);
  s.Start(25.0);
  const std::int64_t origin = s.originNs.load();
  auto ms = [&] { return static_cast<double>(clock.now - origin) / 1e6; };
  s.WaitNextFrame();
  EXPECT_NEAR(ms(), 40.0, 0.2);
  s.WaitNextFrame();
  EXPECT_NEAR(ms(), 80.0, 0.2);
  // 100 ms late (at 180): the frames due at 120 and 160 return at once,
  // the next ones on the grid, not 40 ms after the late call.
  clock.AdvanceMs(100);
  s.WaitNextFrame();
  EXPECT_NEAR(ms(), 180.0, 0.01);
  s.WaitNextFrame();
  EXPECT_NEAR(ms(), 180.0, 0.01);
  s.WaitNextFrame();
  EXPECT_NEAR(ms(), 200.0, 0.2);
  s.WaitNextFrame();
  EXPECT_NEAR(ms(), 240.0, 0.2);
  // Without an external clock it never rebases by itself.
  EXPECT_EQ(s.totalRebases.load(), 0);
}

TEST(FrameScheduler, ExternalClockRebasesAtTheThreshold) {
  ManualSchedulerClock clock;
  FrameScheduler s(&clock);
  s.Start(0);
  EXPECT_DOUBLE_EQ(s.fps, 30.0);
  EXPECT_EQ(s.GetDriftMs(), 0);
  EXPECT_TRUE(s.IsSynced());
  // The first position moves the clock at once and counts twice.
  s.SetExternalClockMs(5000);
  EXPECT_EQ(s.NowMs(), 5000);
  EXPECT_EQ(s.totalRebases.load(), 2);
  EXPECT_EQ(s.rebaseBudget.load(), 3);
  // Within 700 ms of the last rebase even a large difference waits.
  clock.AdvanceMs(100);
  s.SetExternalClockMs(s.NowMs() + 400);
  EXPECT_EQ(s.totalRebases.load(), 2);
  clock.AdvanceMs(1000);
  // 119 ms off only refreshes the update time ...
  s.SetExternalClockMs(s.NowMs() - 119);
  EXPECT_EQ(s.totalRebases.load(), 2);
  EXPECT_EQ(s.externalUpdateMs.load(), s.NowMs());
  // ... 120 ms off rebases onto the position.
  const std::int64_t target = s.NowMs() - 120;
  s.SetExternalClockMs(target);
  EXPECT_EQ(s.totalRebases.load(), 4);
  EXPECT_EQ(s.NowMs(), target);
  EXPECT_EQ(s.rebaseBudget.load(), 2);
}

TEST(FrameScheduler, WaitNextFrameSpendsTheRebaseBudget) {
  ManualSchedulerClock clock;
  FrameScheduler s(&clock);
  s.Start(25.0);
  s.SetExternalClockMs(0);
  ASSERT_EQ(s.totalRebases.load(), 2);
  // 39 ms late is less than one interval: no rebase, the late frame is
  // caught up on the grid.
  clock.AdvanceMs(79);
  s.WaitNextFrame();
  EXPECT_EQ(s.totalRebases.load(), 2);
  // One interval late but within 700 ms of the last rebase: still none.
  clock.AdvanceMs(120);
  s.WaitNextFrame();
  EXPECT_EQ(s.totalRebases.load(), 2);
  // Past 700 ms and a whole interval late: the grid moves to now + 40 ms.
  clock.AdvanceMs(800);
  const std::int64_t before = s.NowMs();
  s.WaitNextFrame();
  EXPECT_EQ(s.totalRebases.load(), 3);
  EXPECT_EQ(s.rebaseBudget.load(), 2);
  EXPECT_NEAR(static_cast<double>(s.NowMs() - before), 40.0, 1.0);
}

TEST(FrameScheduler, DriftIsClampedAndStopEndsPacing) {
  ManualSchedulerClock clock;
  FrameScheduler s(&clock);
  s.Start(25.0);
  s.SetExternalClockMs(1000);
  // The video clock runs 800 ms ahead of a position that stays put.
  s.externalUpdateMs.store(0);
  clock.AdvanceMs(800);
  EXPECT_EQ(s.GetDriftMs(), 500);
  EXPECT_FALSE(s.IsSynced());
  torvex::DebugCapture capture;
  s.Stop();
  EXPECT_TRUE(capture.Contains("FrameScheduler: stopped; total rebase count = 2, recent window count = 2"));
  const std::int64_t now = clock.now;
  s.WaitNextFrame();
  EXPECT_EQ(clock.now, now);
  EXPECT_EQ(s.GetDriftMs(), 0);
}

TEST(FrameScheduler, StopWakesASleepingThread) {
  // Real clock: a 1 fps grid, stopped from another thread long before the
  // frame is due.
  FrameScheduler s;
  s.Start(1.0);
  std::atomic<bool> returned{false};
  std::thread waiter([&] {
    s.WaitNextFrame();
    returned = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  s.Stop();
  waiter.join();
  EXPECT_TRUE(returned.load());
  EXPECT_EQ(s.nextFrameMs, 0.0);
}

}  // namespace
}  // namespace veltheora
