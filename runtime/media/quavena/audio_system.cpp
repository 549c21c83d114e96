#include "runtime/media/quavena/audio_system.h"

#include <memory>

namespace torvex::AudioSystem {
namespace {
std::unique_ptr<QuavenaAudio::Engine> g_engine;
}  // namespace

bool Initialize() {
  if (!g_engine) g_engine = std::make_unique<QuavenaAudio::Engine>();
  return g_engine->Initialize();
}

void Update(float seconds) {
  if (g_engine) g_engine->Update(seconds);
}

void Shutdown() {
  if (!g_engine) return;
  g_engine->Shutdown();
  g_engine.reset();
}

QuavenaAudio::Engine* GetEngine() { return g_engine.get(); }

}  // namespace torvex::AudioSystem
