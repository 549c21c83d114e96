/*
 * Speaks texts on one worker thread, which creates the voice and is alone in using it. Speak and
 * Stop put a request into the queue under the mutex and wake the worker, which carries it out and
 * then keeps polling the voice to update m_busy. The newest request wins, since each one empties
 * the queue before it is added.
 */
#include "runtime/screens/speech_engine.h"

#include <algorithm>
#include <chrono>

#include "platform/clock.h"
#include "platform/debug_output.h"
#include "platform/text.h"

namespace torvex {

SpeechEngine::SpeechEngine(SpeechVoiceFactory factory) : m_factory(std::move(factory)) {}

SpeechEngine::~SpeechEngine() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stopWorker = true;
  }
  // The lock is released before the join, because the worker needs it to see the flag and return.
  m_wake.notify_all();
  if (m_worker.joinable()) m_worker.join();
}

void SpeechEngine::ResetForTest(SpeechVoiceFactory factory) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stopWorker = true;
  }
  m_wake.notify_all();
  if (m_worker.joinable()) m_worker.join();
  // Reset only after the join, so the old worker cannot touch the new state; clearing
  // m_workerStarted lets the next Speak start another thread.
  std::lock_guard<std::mutex> lock(m_mutex);
  m_queue.clear();
  m_workerStarted = false;
  m_stopWorker = false;
  m_busy = false;
  m_unavailable = false;
  m_factory = std::move(factory);
}

void SpeechEngine::EnsureWorker() {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_workerStarted) return;
  m_workerStarted = true;
  m_worker = std::thread([this] { WorkerMain(); });
}

bool SpeechEngine::Speak(const std::string& text, const std::string& language, int rate) {
  // Queued before the worker first starts, so a first request is taken
  // whether or not the voice can be made; once the worker has found it
  // cannot, every request is refused.
  if (m_unavailable) return false;
  SpeechRequest request;
  request.text = Utf8ToWide(text);
  request.language = language;
  request.rate = rate;
  request.id = ++m_requestCounter;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queue.clear();
    m_queue.push_back(std::move(request));
  }
  // Set here rather than left to the worker, so a caller asking right after Speak already finds
  // the engine busy.
  m_busy = true;
  EnsureWorker();
  m_wake.notify_one();
  return true;
}

void SpeechEngine::Stop() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_workerStarted) return;
    m_queue.clear();
    SpeechRequest stop;
    stop.kind = 1;
    m_queue.push_back(std::move(stop));
    // Counts the dropped requests as taken; otherwise the worker would see unequal ids and report
    // busy with nothing left to speak.
    m_lastTakenId = m_requestCounter.load();
  }
  m_busy = false;
  m_wake.notify_one();
}

std::size_t SpeechEngine::QueuedForTest() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_queue.size();
}

void SpeechEngine::WorkerMain() {
  std::unique_ptr<SpeechVoice> voice = m_factory ? m_factory() : nullptr;
  if (!voice) {
    DebugOut("[読み上げ] SAPI の声を作れませんでした（読み上げは使えません）\n");
    m_unavailable = true;
    m_busy = false;
    return;
  }
  std::string last_language;
  std::uint64_t speak_start = 0;
  for (;;) {
    SpeechRequest request;
    bool have = false;
    {
      std::unique_lock<std::mutex> lock(m_mutex);
      // The timeout makes the loop go round about every 50 ms without a request, which keeps the
      // busy state current.
      m_wake.wait_for(lock, std::chrono::milliseconds(50), [this] { return m_stopWorker || !m_queue.empty(); });
      if (m_stopWorker) return;
      if (!m_queue.empty()) {
        request = std::move(m_queue.front());
        m_queue.pop_front();
        have = true;
      }
    }
    if (have && request.kind == 1) {
      voice->Purge();
      speak_start = 0;
    } else if (have) {
      if (request.language != last_language) {
        SelectVoiceForLanguage(voice.get(), request.language);
        last_language = request.language;
      }
      voice->SetRate(SpeechRateForStep(request.rate));
      voice->Speak(request.text);
      speak_start = NowMs();
      m_lastTakenId = request.id;
    }
    bool speaking = false;
    if (voice->QuerySpeaking(&speaking)) {
      // A voice may not report speaking at once, so the engine stays busy for up to 500 ms after a
      // start. The first report of speaking ends this grace, and busy then falls as soon as the
      // speech does.
      const bool in_grace = speak_start != 0 && NowMs() - speak_start < 500;
      m_busy = speaking || m_lastTakenId.load() != m_requestCounter.load() || in_grace;
      if (speaking) speak_start = 0;
    }
  }
}

void SelectVoiceForLanguage(SpeechVoice* voice, const std::string& language) {
  if (language.size() < 2) return;
  // A prefix test: "ja-JP" selects "ja". Other languages leave the voice as it is.
  if (language.rfind("ja", 0) == 0) {
    voice->SelectLanguage("ja");
  } else if (language.rfind("en", 0) == 0) {
    voice->SelectLanguage("en");
  }
}

int SpeechRateForStep(int step) {
  static constexpr int kRates[] = {-4, -2, 0, 2, 4};
  // Steps outside 0..4 take the nearest end: 2 gives 0, 7 gives 4.
  return kRates[std::clamp(step, 0, 4)];
}

SpeechEngine& GetSpeechEngine() {
  static SpeechEngine engine([] { return CreateEspeakSpeechVoice(); });
  return engine;
}

}  // namespace torvex
