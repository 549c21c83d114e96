// The engine clock: steady_clock unless a test installed its own source.
#include "platform/clock.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>

namespace torvex {
namespace {

std::atomic<ClockSource> g_source{nullptr};
std::atomic<std::uint64_t> g_manual_us{0};

std::chrono::steady_clock::time_point StartTime() {
  static const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  return start;
}

// Taken during static initialisation, so "since start" means process start.
[[maybe_unused]] const auto g_start_taken = StartTime();

std::uint64_t SteadyUs() {
  const auto elapsed = std::chrono::steady_clock::now() - StartTime();
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count());
}

std::uint64_t ManualUs() { return g_manual_us.load(std::memory_order_acquire); }

// The frame clock: its step (0 while off), where it starts on the NowUs
// scale, and the local date it starts at.
constexpr std::uint64_t kFrameClockStartUs = 1'000'000;
std::atomic<std::uint64_t> g_frame_step_us{0};
std::atomic<std::int64_t> g_frame_clock_date{0};
std::atomic<bool> g_frame_clock_held{false};

}  // namespace

std::uint64_t NowUs() {
  const ClockSource source = g_source.load(std::memory_order_acquire);
  return source != nullptr ? source() : SteadyUs();
}

std::uint64_t NowMs() { return NowUs() / 1000; }

double NowSeconds() { return static_cast<double>(NowUs()) / 1e6; }

void SetClockSource(ClockSource source) { g_source.store(source, std::memory_order_release); }

// Starts at the current time so that time never runs backwards for code
// that already read the clock.
ManualClock::ManualClock() {
  g_manual_us.store(NowUs(), std::memory_order_release);
  SetClockSource(&ManualUs);
}

ManualClock::~ManualClock() { SetClockSource(nullptr); }

void ManualClock::AdvanceMs(std::uint64_t ms) { g_manual_us.fetch_add(ms * 1000, std::memory_order_acq_rel); }

void ManualClock::AdvanceUs(std::uint64_t us) { g_manual_us.fetch_add(us, std::memory_order_acq_rel); }

void ManualClock::SetUs(std::uint64_t us) { g_manual_us.store(us, std::memory_order_release); }

void SleepMs(std::uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

std::uint64_t RealNowUs() { return SteadyUs(); }

void StartFrameClock(std::uint32_t step_ms) {
  g_frame_clock_held.store(false, std::memory_order_release);
  if (step_ms == 0) {
    g_frame_step_us.store(0, std::memory_order_release);
    SetClockSource(nullptr);
    return;
  }
  // The date is a local one, so that it reads the same in every time zone.
  std::tm date{};
  date.tm_year = 2026 - 1900;
  date.tm_mon = 3;
  date.tm_mday = 1;
  date.tm_hour = 10;
  date.tm_isdst = -1;
  g_frame_clock_date.store(static_cast<std::int64_t>(std::mktime(&date)), std::memory_order_release);
  g_manual_us.store(kFrameClockStartUs, std::memory_order_release);
  g_frame_step_us.store(static_cast<std::uint64_t>(step_ms) * 1000, std::memory_order_release);
  SetClockSource(&ManualUs);
}

bool IsFrameClock() { return g_frame_step_us.load(std::memory_order_acquire) != 0; }

void AdvanceFrameClock() {
  const std::uint64_t step = g_frame_step_us.load(std::memory_order_acquire);
  if (step != 0 && !g_frame_clock_held.load(std::memory_order_acquire)) {
    g_manual_us.fetch_add(step, std::memory_order_acq_rel);
  }
}

void HoldFrameClock(bool held) { g_frame_clock_held.store(held, std::memory_order_release); }

void StepStalledFrameClock() {
  g_manual_us.fetch_add(g_frame_step_us.load(std::memory_order_acquire), std::memory_order_acq_rel);
}

std::int64_t WallClockSeconds() {
  if (!IsFrameClock()) return static_cast<std::int64_t>(std::time(nullptr));
  const std::uint64_t since = NowUs() - kFrameClockStartUs;
  return g_frame_clock_date.load(std::memory_order_acquire) + static_cast<std::int64_t>(since / 1'000'000);
}

}  // namespace torvex
