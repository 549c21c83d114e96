#include "runtime/screens/speech_engine.h"

namespace torvex {
namespace {

void StopWorker(SpeechEngine& engine) {
  {
    std::lock_guard<std::mutex> lock(engine.mutex);
    engine.stopWorker = true;
  }
  engine.wake.notify_all();
  if (engine.worker.joinable()) engine.worker.join();
  std::lock_guard<std::mutex> lock(engine.mutex);
  engine.workerRunning = false;
  engine.stopWorker = false;
  engine.queue.clear();
}

void WorkerLoop(SpeechEngine* engine) {
  std::unique_lock<std::mutex> lock(engine->mutex);
  for (;;) {
    engine->wake.wait(lock, [engine] { return engine->stopWorker || !engine->queue.empty(); });
    if (engine->stopWorker) return;
    SpeechJob job = std::move(engine->queue.front());
    engine->queue.pop_front();
    if (job.kind != 0) continue;
    lock.unlock();
    engine->backend(job, [engine, &job] { return engine->cancelMark.load() >= job.request; });
    lock.lock();
    if (engine->queue.empty()) engine->speaking = false;
  }
}

}  // namespace

SpeechEngine::~SpeechEngine() { StopWorker(*this); }

void SpeechEngine::EnsureWorker() {
  std::lock_guard<std::mutex> lock(mutex);
  if (workerRunning) return;
  if (!backend) {
    unavailable = true;
    return;
  }
  unavailable = false;
  workerRunning = true;
  worker = std::thread(WorkerLoop, this);
}

SpeechEngine& GetSpeechEngine() {
  static SpeechEngine engine;
  return engine;
}

void ResetSpeechEngine(SpeechBackend backend) {
  SpeechEngine& engine = GetSpeechEngine();
  StopWorker(engine);
  std::lock_guard<std::mutex> lock(engine.mutex);
  engine.backend = std::move(backend);
  engine.unavailable = false;
  engine.speaking = false;
}

}  // namespace torvex
