#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/debug_output.h"

namespace torvex {
namespace {

TEST(DebugOutput, CaptureTakesEverythingUnchanged) {
  DebugCapture capture;
  DebugOutA("a\n");
  DebugOutA(nullptr);
  DebugOutW(u"\u3042");
  DebugOutW(nullptr);
  DebugOut("b");
  DebugPrintf("[%s] %d %.1f", "x", 42, 1.5);
  EXPECT_EQ(capture.Text(), "a\n\xE3\x81\x82" "b[x] 42 1.5");  // no line break added
  EXPECT_TRUE(capture.Contains("[x] 42"));
  capture.Clear();
  EXPECT_EQ(capture.Text(), "");
  DebugOutW(u"a\xD800z");  // a lone surrogate is replaced, not dropped
  EXPECT_EQ(capture.Text(), "a\xEF\xBF\xBDz");
}

// Without a sink the terminal gets the debug output only while it is on.
TEST(DebugOutput, TerminalOnlyWhenSwitchedOn) {
  const bool before = SetDebugOutputToTerminal(false);
  ::testing::internal::CaptureStderr();
  DebugOut("quiet\n");
  EXPECT_FALSE(SetDebugOutputToTerminal(true));
  DebugOut("shown\n");
  EXPECT_TRUE(SetDebugOutputToTerminal(false));
  DebugOut("quiet again\n");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "shown\n");
  SetDebugOutputToTerminal(before);
}

TEST(DebugOutput, PrintfCutsAt2048Bytes) {
  DebugCapture capture;
  const std::string long_text(5000, 'x');
  DebugPrintf("%s", long_text.c_str());
  EXPECT_EQ(capture.Text(), std::string(2047, 'x'));
  capture.Clear();
  // A character that does not fit whole is left out, not split.
  const std::string head(2045, 'y');
  DebugPrintf("%s\xE3\x81\x82tail", head.c_str());
  EXPECT_EQ(capture.Text(), head);
}

TEST(DebugOutput, SinksNestAndRestore) {
  std::string outer;
  DebugSink previous = SetDebugSink([&outer](std::string_view text) { outer.append(text); });
  {
    DebugCapture capture;
    DebugOut("inner");
    EXPECT_EQ(capture.Text(), "inner");
  }
  DebugOut("outer");
  DebugSink mine = SetDebugSink(std::move(previous));
  EXPECT_TRUE(static_cast<bool>(mine));
  EXPECT_EQ(outer, "outer");
}

TEST(DebugOutput, ThreadsDoNotLoseWrites) {
  DebugCapture capture;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([] {
      for (int i = 0; i < 1000; ++i) DebugOut("0123456789");
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(capture.Text().size(), 4u * 1000u * 10u);
}

TEST(Clock, ManualClockDrivesTime) {
  {
    ManualClock clock;
    const std::uint64_t start = NowUs();
    EXPECT_EQ(NowUs(), start);
    clock.AdvanceMs(5);
    EXPECT_EQ(NowUs(), start + 5000);
    clock.AdvanceUs(7);
    EXPECT_EQ(NowUs(), start + 5007);
    clock.SetUs(2'500'000);
    EXPECT_EQ(NowMs(), 2500u);
    EXPECT_DOUBLE_EQ(NowSeconds(), 2.5);
  }
  // Back on the steady clock, which never runs backwards.
  std::uint64_t last = NowUs();
  for (int i = 0; i < 1000; ++i) {
    const std::uint64_t now = NowUs();
    EXPECT_GE(now, last);
    last = now;
  }
  EXPECT_LE(NowMs(), NowUs() / 1000 + 1);
}

std::uint64_t FixedSource() { return 123'456'789; }

TEST(Clock, InjectedSource) {
  SetClockSource(&FixedSource);
  EXPECT_EQ(NowUs(), 123'456'789u);
  EXPECT_EQ(NowMs(), 123'456u);
  SetClockSource(nullptr);
  EXPECT_NE(NowUs(), 123'456'789u);
}

// The frame clock: time stands still between frames, moves one step per
// frame unless held, and the date it shows is the same local date in every
// time zone.
TEST(Clock, FrameClockMovesOnlyWithFrames) {
  const std::string zone = std::getenv("TZ") != nullptr ? std::getenv("TZ") : "";
  for (const char* tz : {"UTC", "Asia/Tokyo", "America/New_York"}) {
    setenv("TZ", tz, 1);
    tzset();
    StartFrameClock(16);
    ASSERT_TRUE(IsFrameClock());
    const std::uint64_t start = NowUs();
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    EXPECT_EQ(NowUs(), start) << tz;
    AdvanceFrameClock();
    AdvanceFrameClock();
    EXPECT_EQ(NowUs(), start + 32'000);
    HoldFrameClock(true);
    AdvanceFrameClock();
    EXPECT_EQ(NowUs(), start + 32'000) << "held";
    HoldFrameClock(false);
    for (int frame = 0; frame < 63; ++frame) AdvanceFrameClock();  // 1.04 s in all
    const auto seconds = static_cast<std::time_t>(WallClockSeconds());
    std::tm local{};
    ASSERT_NE(localtime_r(&seconds, &local), nullptr);
    EXPECT_EQ((std::vector<int>{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                                local.tm_sec}),
              (std::vector<int>{2026, 4, 1, 10, 0, 1}))
        << tz;
    // A new start begins at the same time again.
    StartFrameClock(16);
    EXPECT_EQ(NowUs(), start);
  }
  StartFrameClock(0);
  EXPECT_FALSE(IsFrameClock());
  const std::int64_t now = WallClockSeconds();
  EXPECT_LE(std::abs(now - static_cast<std::int64_t>(std::time(nullptr))), 1);
  AdvanceFrameClock();  // nothing without the frame clock
  if (zone.empty()) {
    unsetenv("TZ");
  } else {
    setenv("TZ", zone.c_str(), 1);
  }
  tzset();
}

}  // namespace
}  // namespace torvex
