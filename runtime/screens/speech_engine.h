// The text-to-speech worker: a queue of speak and stop jobs that one worker
// thread takes and reads aloud through a speech backend. Without a backend
// the engine is unavailable and takes no jobs.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace torvex {

struct SpeechJob {
  int kind = 0;  ///< 0 speak, 1 stop
  std::u16string text;
  std::string language;
  int rate = 0;
  int request = 0;
};

/// Reads one text aloud; returns early when `cancelled` answers true.
using SpeechBackend = std::function<void(const SpeechJob& job, const std::function<bool()>& cancelled)>;

struct SpeechEngine {
  std::mutex mutex;
  std::deque<SpeechJob> queue;
  std::atomic<int> requestCounter{0};
  std::atomic<int> cancelMark{0};
  std::atomic<bool> speaking{false};
  std::condition_variable wake;
  bool workerRunning = false;
  bool unavailable = false;
  bool stopWorker = false;
  SpeechBackend backend;
  std::thread worker;

  ~SpeechEngine();
  /// Starts the worker when it is not running; without a backend marks the
  /// engine unavailable.
  void EnsureWorker();
};

SpeechEngine& GetSpeechEngine();
/// Stops the worker and installs the backend (null: none); tests.
void ResetSpeechEngine(SpeechBackend backend);

}  // namespace torvex
