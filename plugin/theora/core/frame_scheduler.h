// The picture clock of one player: plans frames on a fixed grid from an
// origin on the steady clock, sleeps the playback thread until each frame is
// due and follows an external position (the audio output) by rebasing.
// The playback thread paces; start, seek and stop come from the controlling
// thread while the playback thread is not running or is being stopped.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace veltheora {

/// Time source of the scheduler; tests give a manual one.
class SchedulerClock {
 public:
  virtual ~SchedulerClock() = default;
  virtual std::int64_t NowNs() = 0;
  /// Waits on cv for at most ms milliseconds (the caller holds lock).
  virtual void WaitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, std::int64_t ms) = 0;
  virtual void Yield() = 0;
};

/// The steady clock with real waits.
SchedulerClock& SteadySchedulerClock();

class FrameScheduler final {
 public:
  explicit FrameScheduler(SchedulerClock* clock = nullptr);

  void Start(double fps);
  void Stop();
  /// Ends a wait for the next frame without touching the timing fields.
  void Wake() {
    running_.store(false);
    std::lock_guard<std::mutex> lock(mutex_);
    wake_.notify_all();
  }
  void Rebase();
  void WaitNextFrame();
  void SetExternalClockMs(std::int64_t ms);
  std::int64_t NowMs();
  /// Moves the base time so that the elapsed time reads `ms` now.
  void SetElapsedMs(std::int64_t ms) { originNs.store(clock_->NowNs() - ms * 1000000); }
  /// Drops the external anchor without moving the clock.
  void ClearExternalClock() {
    externalMs.store(-1);
    externalUpdateMs.store(0);
    rebaseBudget.store(0);
  }
  std::int64_t GetDriftMs();
  bool IsSynced();
  void CountRebase();

  bool running() const { return running_.load(); }

  // Written directly by the player at playback start and on a seek.
  std::atomic<std::int64_t> originNs{0};
  std::atomic<std::int64_t> externalMs{-1};
  std::atomic<std::int64_t> externalUpdateMs{0};
  std::atomic<int> rebaseBudget{0};

  double fps = 0.0;
  double speed = 1.0;
  static constexpr int kToleranceMs = 60;  // the sync threshold
  double nextFrameMs = 0.0;
  std::int64_t lastRebaseMs = -1000000;
  static constexpr std::int64_t kMinRebaseIntervalMs = 700;
  std::atomic<std::int64_t> totalRebases{0};
  std::atomic<std::int64_t> recentRebases{0};
  std::int64_t windowStartMs = 0;
  std::int64_t windowLengthMs = 10000;
  std::int64_t windowResetMs = 0;

 private:
  double FrameMs() const;
  double ElapsedMsDouble();

  SchedulerClock* clock_;
  std::atomic<bool> running_{false};
  std::mutex mutex_;
  std::condition_variable wake_;
};

}  // namespace veltheora
