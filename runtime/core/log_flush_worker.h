// Buffered log files reach the disk soon after a write whatever the main
// thread does: a worker flushes them at most kLogFlushDelayMs after a write
// left text in a buffer, also while a modal loop holds the frames or the
// main thread hangs before a crash. Owned by a log's state, which lives for
// the whole process.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

namespace torvex {

inline constexpr std::uint32_t kLogFlushDelayMs = 500;

class DelayedLogFlush final {
 public:
  /// `flush` runs on the worker; it takes the log's own lock.
  explicit DelayedLogFlush(std::function<void()> flush, std::uint32_t delay_ms = kLogFlushDelayMs);
  DelayedLogFlush(const DelayedLogFlush&) = delete;
  DelayedLogFlush& operator=(const DelayedLogFlush&) = delete;
  /// A write left text unflushed: a flush follows within the delay. Any
  /// thread, also under the log's lock; the worker starts on the first call.
  void Note();

 private:
  void Run();

  std::function<void()> m_flush;
  std::uint32_t m_delay_ms;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  bool m_pending = false;
  bool m_started = false;
};

}  // namespace torvex
