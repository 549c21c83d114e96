#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/debug_output.h"
#include "platform/log_line_limiter.h"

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

// Feeds `count` lines of `line` spread evenly over [from, from + ms) and
// answers how many were admitted; notes go to `notes`.
int FeedLines(LogLineLimiter& limiter, std::string_view line, int count, std::uint64_t from, std::uint64_t ms,
              std::vector<std::string>* notes) {
  int admitted = 0;
  for (int i = 0; i < count; ++i) {
    if (limiter.Admit(line, from + ms * static_cast<std::uint64_t>(i) / static_cast<std::uint64_t>(count), notes)) {
      ++admitted;
    }
  }
  return admitted;
}

TEST(LogLineLimiter, KeepsEveryLineUnderBudgetAndCountsTheRest) {
  LogLineLimiter limiter(LogLineLimiter::Limits{100, 20, 8});
  std::vector<std::string> notes;
  // A burst up to its size and then the steady rate: all kept.
  EXPECT_EQ(FeedLines(limiter, "[a] x", 100, 1000, 10, &notes), 100);
  EXPECT_EQ(FeedLines(limiter, "[a] y", 40, 2000, 3000, &notes), 40);
  EXPECT_TRUE(notes.empty());
  // A flood: what the budget allows, then one note a second with the count.
  const int flood = FeedLines(limiter, "[a] n=1", 10000, 5000, 5000, &notes);
  EXPECT_GE(flood, 5 * 20);
  EXPECT_LE(flood, 100 + 5 * 20);
  EXPECT_GE(notes.size(), 4u);
  EXPECT_LE(notes.size(), 5u);
  std::uint64_t counted = 0;
  for (const std::string& note : notes) {
    EXPECT_EQ(note.rfind("[ログ] [a] の行が多すぎるので ", 0), 0u) << note;
    EXPECT_NE(note.find("行を省いた（1 秒に 20 行・128 KiB まで）\n"), std::string::npos) << note;
    counted += std::stoull(note.substr(note.find("ので ") + std::string_view("ので ").size()));
  }
  std::vector<std::string> rest;
  limiter.TakeNotes(&rest);
  ASSERT_EQ(rest.size(), 1u);
  counted += std::stoull(rest[0].substr(rest[0].find("ので ") + std::string_view("ので ").size()));
  EXPECT_EQ(counted + static_cast<std::uint64_t>(flood), 10000u);
  rest.clear();
  limiter.TakeNotes(&rest);
  EXPECT_TRUE(rest.empty());
}

// Few lines but long ones: the byte budget holds them back, and a line
// longer than the byte burst is written cut after a whole character.
TEST(LogLineLimiter, LongLinesAreBoundedInBytes) {
  LogLineLimiter::Limits limits;
  limits.burstBytes = 1000;
  limits.bytesPerSecond = 100;
  LogLineLimiter limiter(limits);
  std::vector<std::string> notes;
  const std::string line = "[big] " + std::string(494, 'x');  // 500 bytes
  // Two fit the burst, then one each five seconds.
  EXPECT_EQ(FeedLines(limiter, line, 1000, 0, 10000, &notes), 3);
  ASSERT_FALSE(notes.empty());
  EXPECT_NE(notes[0].find("[big] の行が多すぎるので "), std::string::npos) << notes[0];
  EXPECT_TRUE(limiter.Admit("[short] ok", 10000, &notes)) << "another source keeps its own budget";

  const std::string wide = "[wide] " + std::string(992, 'y') + "あい";  // 1005 bytes, byte 1000 inside あ
  EXPECT_TRUE(limiter.Admit(wide, 10000, &notes));
  EXPECT_EQ(limiter.KeptBytes(wide), 999u);
  EXPECT_EQ(limiter.KeptBytes(line), line.size());
  EXPECT_EQ(LogLineLimiter::CutMark(1005, 999), "…（1005 バイトの行の先頭 999 バイトだけを書いた）\n");
}

TEST(LogLineLimiter, SourcesHaveTheirOwnBudgetUpToTheirCap) {
  LogLineLimiter limiter(LogLineLimiter::Limits{10, 1, 3});
  std::vector<std::string> notes;
  EXPECT_EQ(FeedLines(limiter, "[a] 1", 50, 0, 10, &notes), 10);
  // Another tag, and lines without a tag, are not held back by [a]; what
  // [a] left out is told before the first of them.
  EXPECT_EQ(FeedLines(limiter, "[b] 1", 10, 20, 10, &notes), 10);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].rfind("[ログ] [a] の行が多すぎるので 40 行を省いた", 0), 0u) << notes[0];
  EXPECT_EQ(FeedLines(limiter, "untagged [c]", 10, 20, 10, &notes), 10);
  // Past the cap every new tag draws on one shared budget, however they vary.
  int admitted = 0;
  for (int i = 0; i < 1000; ++i) {
    if (limiter.Admit("[t" + std::to_string(i) + "] x", 30, &notes)) ++admitted;
  }
  EXPECT_EQ(admitted, 10);
  // The count of the shared budget is told by the next line of another source.
  notes.clear();
  EXPECT_TRUE(limiter.Admit("[b] later", 2000, &notes));
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].rfind("[ログ] その他の行が多すぎるので 990 行を省いた", 0), 0u) << notes[0];
  EXPECT_EQ(LogLineLimiter::SourceOf("[変数] addvar n=1"), "[変数]");
  EXPECT_EQ(LogLineLimiter::SourceOf("[" + std::string(60, 'x') + "] long"), "");
  EXPECT_EQ(LogLineLimiter::SourceOf("plain"), "");
}

// A script's own lines share their tag with the engine's, yet not their
// budget: after an engine burst of that tag the script's line is written,
// with the note of what the burst left out before it, where the gap is.
// The bound on all sources never leaves the script's lines out.
TEST(LogLineLimiter, AScriptsOwnLinesAreNotLeftOutForTheEngines) {
  LogLineLimiter::Limits limits{100, 20, 8, 4096, 1024, 5000, 1024};
  LogLineLimiter limiter(limits);
  std::vector<std::string> notes;
  std::string refusal = "[Script] 実行時エラー: ";
  refusal.resize(30, 'x');
  EXPECT_EQ(FeedLines(limiter, refusal, 10000, 1000, 1, &notes), 100);
  EXPECT_TRUE(notes.empty());
  EXPECT_TRUE(limiter.Admit("[Script] AUDIT L1 reached", 1000, &notes, true));
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0], "[ログ] [Script] の行が多すぎるので 9900 行を省いた（1 秒に 20 行・1 KiB まで）\n");
  // The engine's tag is spent and so is the whole log's budget: the script's
  // lines still go in, up to their own budget, and its note says whose.
  notes.clear();
  EXPECT_FALSE(limiter.Admit("[other] " + std::string(4000, 'o'), 1000, &notes));
  int mine = 0;
  for (int i = 0; i < 300; ++i) mine += limiter.Admit("[Script] mine", 1000, &notes, true) ? 1 : 0;
  EXPECT_EQ(mine, 99);
  limiter.TakeNotes(&notes);
  std::string all;
  for (const std::string& note : notes) all += note;
  EXPECT_NE(all.find("[ログ] [Script] の行が多すぎるので 201 行を省いた（スクリプトが書いた行。1 秒に 20 行"),
            std::string::npos)
      << all;
}

// Many sources, each well within its own budget, are held to the budget of
// all sources together; what that left out is told in one note a second,
// with its lines and bytes, and the notes count against it too. The
// longest line fits even a smaller total burst.
TEST(LogLineLimiter, AllSourcesTogetherAreBoundedInBytes) {
  LogLineLimiter::Limits limits{1000, 1000, 64, 1000, 100000, 4096, 2048};
  LogLineLimiter limiter(limits);
  std::vector<std::string> notes;
  std::uint64_t admitted_bytes = 0;
  int admitted = 0;
  const int kLines = 40 * 50;  // 40 sources, 10 lines a second each, for 5 s
  for (int i = 0; i < kLines; ++i) {
    std::string line = "[s" + std::to_string(i % 40) + "] ";
    line.resize(100, 'x');
    if (limiter.Admit(line, 1000 + static_cast<std::uint64_t>(i) * 5000 / kLines, &notes)) {
      ++admitted;
      admitted_bytes += line.size();
    }
  }
  std::uint64_t note_bytes = 0;
  std::uint64_t counted = 0, counted_bytes = 0;
  for (const std::string& note : notes) {
    note_bytes += note.size();
    ASSERT_EQ(note.rfind("[ログ] 行が全体で多すぎるので ", 0), 0u) << note;
    EXPECT_NE(note.find(" バイト）を省いた（すべての札を合わせて 1 秒に 2 KiB まで）\n"), std::string::npos) << note;
    const std::size_t at = note.find("ので ") + std::string_view("ので ").size();
    counted += std::stoull(note.substr(at));
    counted_bytes += std::stoull(note.substr(note.find("行（") + std::string_view("行（").size()));
  }
  EXPECT_GE(notes.size(), 3u);
  EXPECT_LE(notes.size(), 5u);
  EXPECT_LE(admitted_bytes + note_bytes, 4096u + 5 * 2048u + 100u);
  EXPECT_GE(admitted_bytes + note_bytes, 5 * 2048u - 100u);
  std::vector<std::string> rest;
  limiter.TakeNotes(&rest);
  ASSERT_EQ(rest.size(), 1u);
  counted += std::stoull(rest[0].substr(rest[0].find("ので ") + std::string_view("ので ").size()));
  counted_bytes += std::stoull(rest[0].substr(rest[0].find("行（") + std::string_view("行（").size()));
  EXPECT_EQ(counted + static_cast<std::uint64_t>(admitted), static_cast<std::uint64_t>(kLines));
  EXPECT_EQ(counted_bytes + admitted_bytes, kLines * 100u);

  LogLineLimiter::Limits small = limits;
  small.totalBurstBytes = 500;
  LogLineLimiter narrow(small);
  EXPECT_TRUE(narrow.Admit("[dump] " + std::string(993, 'd'), 0, &notes));
}

// The terminal takes a loop's lines at the limited rate, not all of them.
TEST(DebugOutput, TerminalFloodIsBounded) {
  const bool before = SetDebugOutputToTerminal(true);
  ::testing::internal::CaptureStderr();
  for (int i = 0; i < 200000; ++i) DebugOut("[flood] n=" + std::to_string(i) + "\n");
  const std::string written = ::testing::internal::GetCapturedStderr();
  SetDebugOutputToTerminal(before);
  EXPECT_LT(written.size(), 200000u);
  EXPECT_NE(written.find("[flood] n=0\n"), std::string::npos);
  EXPECT_NE(written.find("[flood] n=1999\n"), std::string::npos);
}

// Long lines (a script logging a megabyte a turn) reach the terminal at a
// bounded number of bytes, each cut to the longest line.
TEST(DebugOutput, TerminalFloodOfLongLinesIsBoundedInBytes) {
  const bool before = SetDebugOutputToTerminal(true);
  const std::string line = "[long] " + std::string(3u << 20, 'z') + "\n";
  ::testing::internal::CaptureStderr();
  for (int i = 0; i < 40; ++i) DebugOut(line);
  const std::string written = ::testing::internal::GetCapturedStderr();
  SetDebugOutputToTerminal(before);
  EXPECT_GE(written.size(), 1u << 20);
  EXPECT_LT(written.size(), 4u << 20) << "one cut line, and what the next seconds add";
  EXPECT_NE(written.find("z…（3145736 バイトの行の先頭 1048576 バイトだけを書いた）\n"), std::string::npos);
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
