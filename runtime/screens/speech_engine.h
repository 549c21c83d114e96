// The text-to-speech engine: the main thread queues requests, one worker
// thread owns the voice and reads the newest request aloud. A new request
// always replaces what waits and cuts the line being spoken.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "platform/speech.h"

namespace torvex {

struct SpeechRequest {
  int kind = 0;  ///< 0 speak, 1 stop
  std::u16string text;
  std::string language;  ///< compared by its first two characters
  int rate = 2;          ///< step 0..4, 2 normal
  int id = 0;
};

class SpeechEngine final {
 public:
  explicit SpeechEngine(SpeechVoiceFactory factory);
  ~SpeechEngine();
  SpeechEngine(const SpeechEngine&) = delete;
  SpeechEngine& operator=(const SpeechEngine&) = delete;

  /// Starts the worker once.
  void EnsureWorker();
  /// Replaces every waiting request by this one; false once the voice could
  /// not be made.
  bool Speak(const std::string& text, const std::string& language, int rate);
  /// Replaces every waiting request by a stop; nothing before the worker ran.
  void Stop();
  bool IsAvailable() const { return !m_unavailable; }
  bool IsSpeaking() const { return m_busy && !m_unavailable; }

  /// Waiting requests (tests).
  std::size_t QueuedForTest();
  /// Requests made so far (tests).
  int RequestCountForTest() const { return m_requestCounter.load(); }
  /// Stops the worker and starts over with another voice (tests).
  void ResetForTest(SpeechVoiceFactory factory);

 private:
  void WorkerMain();

  SpeechVoiceFactory m_factory;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::deque<SpeechRequest> m_queue;
  bool m_workerStarted = false;
  bool m_stopWorker = false;
  std::thread m_worker;
  std::atomic<bool> m_busy{false};
  std::atomic<int> m_requestCounter{0};
  std::atomic<int> m_lastTakenId{0};
  std::atomic<bool> m_unavailable{false};
};

/// The process-wide engine over espeak-ng, made on first use.
SpeechEngine& GetSpeechEngine();
/// Makes the voice switch to the first voice of the tag's language ("ja",
/// "en"); other tags change nothing.
void SelectVoiceForLanguage(SpeechVoice* voice, const std::string& language);
/// The voice rate of a rate step (clamped to 0..4): -4, -2, 0, 2, 4.
int SpeechRateForStep(int step);

}  // namespace torvex
