#include "runtime/media/quavena/audio_system.h"

#include "runtime/media/quavena/quavena.h"

namespace torvex::AudioSystem {

// The service's engine is the one GetQuavena answers, so the program opens
// one output and the frame step reaches the engine every sound call uses.
bool Initialize() { return GetQuavena() != nullptr; }

void Update(float seconds) {
  if (QuavenaAudio::Engine* engine = PeekQuavena()) engine->Update(seconds);
}

std::uint64_t NextUpdateDueMs(std::uint64_t now_ms) {
  const QuavenaAudio::Engine* engine = PeekQuavena();
  if (engine == nullptr) return UINT64_MAX;
  if (engine->DuckingMoves()) return now_ms;
  return engine->HasQueuedSegments() ? now_ms + kSegmentPollMs : UINT64_MAX;
}

void Shutdown() { Quavena_Shutdown(); }

QuavenaAudio::Engine* GetEngine() { return PeekQuavena(); }

}  // namespace torvex::AudioSystem
