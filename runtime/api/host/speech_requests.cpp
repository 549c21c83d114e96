#include "runtime/api/host/speech_requests.h"

#include "platform/text.h"
#include "runtime/screens/speech_engine.h"

namespace torvex {

bool SpeechSpeak(const std::string& text, const std::string& language, int rate) {
  SpeechEngine& engine = GetSpeechEngine();
  engine.EnsureWorker();
  SpeechJob job;
  {
    std::lock_guard<std::mutex> lock(engine.mutex);
    if (engine.unavailable) return false;
    job.kind = 0;
    job.text = Utf8ToWide(text);
    job.language = language;
    job.rate = rate;
    job.request = ++engine.requestCounter;
    engine.queue.clear();
    engine.queue.push_back(std::move(job));
  }
  engine.speaking = true;
  engine.wake.notify_one();
  return true;
}

void SpeechStop() {
  SpeechEngine& engine = GetSpeechEngine();
  {
    std::lock_guard<std::mutex> lock(engine.mutex);
    if (!engine.workerRunning) return;
    engine.queue.clear();
    SpeechJob stop;
    stop.kind = 1;
    engine.queue.push_back(std::move(stop));
    engine.cancelMark = engine.requestCounter.load();
  }
  engine.speaking = false;
  engine.wake.notify_one();
}

}  // namespace torvex
