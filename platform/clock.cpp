// The engine clock: steady_clock unless a test installed its own source.
#include "platform/clock.h"

#include <atomic>
#include <chrono>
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

}  // namespace torvex
