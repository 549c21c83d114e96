/*
 * Paces playback on a grid of frame times held as milliseconds since originNs. Start sets the
 * origin and the first due time, WaitNextFrame blocks until that time and moves it on by one
 * frame, and Stop clears running_, which ends the wait loop. SetExternalClockMs shifts the origin
 * so that elapsed time matches the reported position, and grants a small budget from which
 * WaitNextFrame may realign the grid by itself. Start must come first, since without a positive
 * fps waits and rebases return at once.
 */
#include "plugin/theora/core/frame_scheduler.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "plugin/theora/core/library_log.h"

namespace veltheora {
namespace {

class SteadyClock final : public SchedulerClock {
 public:
  std::int64_t NowNs() override {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  void WaitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, std::int64_t ms) override {
    // The wait gives up the lock while it sleeps and may wake early; the loop in WaitNextFrame
    // covers that by checking the time again.
    cv.wait_for(lock, std::chrono::milliseconds(ms));
  }
  void Yield() override { std::this_thread::yield(); }
};

}  // namespace

SchedulerClock& SteadySchedulerClock() {
  static SteadyClock clock;
  return clock;
}

FrameScheduler::FrameScheduler(SchedulerClock* clock) : clock_(clock ? clock : &SteadySchedulerClock()) {}

// 25 fps gives 40 ms at speed 1 and 20 ms at speed 2. The speed has a floor here but fps has none,
// so it must be positive by now.
double FrameScheduler::FrameMs() const { return 1000.0 / (std::max(0.1, speed) * fps); }

double FrameScheduler::ElapsedMsDouble() { return static_cast<double>(clock_->NowNs() - originNs.load()) / 1e6; }

std::int64_t FrameScheduler::NowMs() { return (clock_->NowNs() - originNs.load()) / 1000000; }

void FrameScheduler::Start(double rate) {
  fps = rate <= 0.0 ? 30.0 : rate;
  if (speed < 0.1) speed = 0.1;
  running_.store(true);
  originNs.store(clock_->NowNs());
  externalMs.store(-1);
  externalUpdateMs.store(0);
  rebaseBudget.store(0);
  // The first frame is due one interval after the origin, not at once.
  nextFrameMs = FrameMs();
  // Far enough in the past that the minimum rebase interval does not hold back an early rebase.
  lastRebaseMs = -1000000;
  totalRebases.store(0);
  recentRebases.store(0);
  windowStartMs = windowResetMs = NowMs();
  windowLengthMs = 10000;
  Log(kLogInfo, "FrameScheduler: started with fps=", fps);
}

void FrameScheduler::Stop() {
  running_.store(false);
  wake_.notify_all();
  fps = 0.0;
  speed = 1.0;
  nextFrameMs = 0.0;
  lastRebaseMs = -1000000;
  Log(kLogInfo, "FrameScheduler: stopped; total rebase count = ", totalRebases.load(),
      ", recent window count = ", recentRebases.load());
}

void FrameScheduler::CountRebase() {
  const std::int64_t t = NowMs();
  ++totalRebases;
  ++recentRebases;
  if (windowStartMs == 0) windowStartMs = t;
  if (t - windowStartMs >= windowLengthMs) {
    recentRebases.store(0);
    windowStartMs = t;
  }
}

// Plans the next frame one interval from now, which drops any backlog or lead.
void FrameScheduler::Rebase() {
  if (fps <= 0.0) return;
  nextFrameMs = ElapsedMsDouble() + FrameMs();
  lastRebaseMs = NowMs();
  CountRebase();
}

void FrameScheduler::SetExternalClockMs(std::int64_t ms) {
  const std::int64_t previous = externalMs.exchange(ms);
  if (ms < 0) {
    externalUpdateMs.store(0);
    return;
  }
  // The first position after none is adopted whatever the difference: with ms = 5000 the origin
  // moves to 5 s ago, so NowMs reads 5000.
  if (previous < 0) {
    originNs.store(clock_->NowNs() - ms * 1000000);
    Rebase();
    rebaseBudget.store(3);
    externalUpdateMs.store(NowMs());
    lastRebaseMs = NowMs();
    CountRebase();
    return;
  }
  const std::int64_t t = NowMs();
  externalUpdateMs.store(t);
  // Small or frequent corrections are skipped: a report of 5000 at elapsed 5100 is 100 ms off and
  // just refreshes the stored position, while at 5150 it moves the origin if 700 ms have passed
  // since the last rebase.
  if (std::llabs(ms - t) < 120 || t - lastRebaseMs < kMinRebaseIntervalMs) return;
  originNs.store(clock_->NowNs() - ms * 1000000);
  Rebase();
  rebaseBudget.store(2);
  lastRebaseMs = NowMs();
  CountRebase();
}

std::int64_t FrameScheduler::GetDriftMs() {
  const std::int64_t ext = externalMs.load();
  if (ext < 0 || fps <= 0.0 || speed <= 0.0 || !running_.load()) return 0;
  const double f = 1000.0 / (speed * fps);
  const std::int64_t now = NowMs();
  // Local time is cut down to the start of its frame. At 25 fps, now = 1015 gives 1000; a position
  // of 900 reported at 950 counts as 965 below, so the drift is 35.
  const auto local = static_cast<std::int64_t>(std::floor(static_cast<double>(now) / f) * f);
  const std::int64_t update = externalUpdateMs.load();
  const std::int64_t external = update > 0 ? ext + (now - update) : ext;
  return std::clamp<std::int64_t>(local - external, -500, 500);
}

// Also true with no external clock or while stopped, as the drift then reads 0.
bool FrameScheduler::IsSynced() { return std::llabs(GetDriftMs()) <= kToleranceMs; }

void FrameScheduler::WaitNextFrame() {
  if (!running_.load() || fps <= 0.0) return;
  const double frameMs = FrameMs();
  const double slack = nextFrameMs - ElapsedMsDouble();
  const bool follow = externalMs.load() >= 0 && rebaseBudget.load() > 0;
  const std::int64_t since = NowMs() - lastRebaseMs;
  auto selfRebase = [&] {
    nextFrameMs = ElapsedMsDouble() + frameMs;
    lastRebaseMs = NowMs();
    CountRebase();
    if (rebaseBudget.load() > 0) --rebaseBudget;
  };
  // A grid that is off by a whole frame or more is realigned at the cost of one unit of budget.
  // Otherwise a late frame is made up by passing through without a wait.
  if (follow && std::fabs(slack) >= frameMs && since >= kMinRebaseIntervalMs) selfRebase();

  const std::int64_t deadline = originNs.load() + static_cast<std::int64_t>(nextFrameMs * 1e6);
  if (deadline > clock_->NowNs()) {
    // The sleep aims 1 ms before the deadline and the yield loop covers the rest, since a timed
    // wait can overrun.
    const std::int64_t wakeAt =
        deadline - clock_->NowNs() > 1000000 ? deadline - 1000000 : deadline;
    std::unique_lock<std::mutex> lock(mutex_);
    while (running_.load()) {
      const std::int64_t now = clock_->NowNs();
      if (now >= wakeAt) break;
      // Rounded up so that a remainder under 1 ms does not become a zero wait: 4.3 ms left asks
      // for 5 ms. The cap is one day.
      const std::int64_t remainingMs = std::min<std::int64_t>((wakeAt - now + 999999) / 1000000, 86400000);
      clock_->WaitFor(wake_, lock, remainingMs);
    }
  }
  if (!running_.load()) return;
  while (running_.load() && clock_->NowNs() < deadline) clock_->Yield();
  // Advances from the planned time, not from now, so that small delays do not add up over the
  // frames.
  nextFrameMs += frameMs;
  if (follow && nextFrameMs - ElapsedMsDouble() > 2 * frameMs && since >= kMinRebaseIntervalMs) selfRebase();
  const std::int64_t t = NowMs();
  if (t - windowResetMs >= windowLengthMs) {
    recentRebases.store(0);
    windowStartMs = windowResetMs = t;
  }
}

}  // namespace veltheora
