#include "runtime/media/quavena/audio_system.h"

#include "runtime/media/quavena/quavena.h"

namespace torvex::AudioSystem {

// The service's engine is the one GetQuavena answers, so the program opens
// one output and the frame step reaches the engine every sound call uses.
bool Initialize() { return GetQuavena() != nullptr; }

void Update(float seconds) {
  if (QuavenaAudio::Engine* engine = PeekQuavena()) engine->Update(seconds);
}

void Shutdown() { Quavena_Shutdown(); }

QuavenaAudio::Engine* GetEngine() { return PeekQuavena(); }

}  // namespace torvex::AudioSystem
