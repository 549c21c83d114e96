/*
 * Keeps one lazily built engine behind a mutex and lays plain functions over it that turn integer
 * levels into floats and bool results into 0 or 1. GetQuavena builds and starts the engine; the
 * playback functions take the pointer it gave and run without the holder's lock. Such a pointer
 * must not be used after Quavena_Shutdown, which destroys the engine but leaves the holder ready
 * for a new one. PollQuavenaBgmStream differs from them: it finds the engine itself and keeps a
 * flag between calls.
 */
#include "runtime/media/quavena/quavena.h"

#include <algorithm>
#include <memory>
#include <mutex>

namespace torvex {
namespace {

using QuavenaAudio::Engine;

// Owns the engine together with the mutex that guards the pointer. The destructor covers a process
// that ends without Quavena_Shutdown; after that call the pointer is null and nothing is shut down
// twice.
struct Holder {
  std::mutex mutex;
  std::unique_ptr<Engine> engine;
  ~Holder() {
    if (engine) engine->Shutdown();
  }
};

// C++ builds a function-local static once even when threads race, so the mutex exists before
// anyone locks it.
Holder& TheHolder() {
  static Holder holder;
  return holder;
}

// Clamps before dividing, so the engine gets 0.0 to 1.0: 75 becomes 0.75 and 130 becomes 1.0.
float Volume(int volume) { return static_cast<float>(std::clamp(volume, 0, 100)) / 100.0f; }
float Pan(int pan) { return static_cast<float>(std::clamp(pan, -100, 100)) / 100.0f; }

// Holds the last answer of PollBgmStream, so polling goes on after the busy flag has dropped,
// until the engine reports nothing pending.
bool g_stream_pending = false;

}  // namespace

Engine* GetQuavena() {
  Holder& holder = TheHolder();
  std::lock_guard lock(holder.mutex);
  if (!holder.engine) {
    holder.engine = std::make_unique<Engine>();
    // The channel layer ducks the music on every backend; this engine's own
    // step would duck it a second time.
    holder.engine->SetDuckingStep(false);
    // Still under the lock, so a second thread asking at the same moment waits and gets this
    // engine instead of building another.
    holder.engine->Initialize();
  }
  return holder.engine.get();
}

Engine* PeekQuavena() {
  Holder& holder = TheHolder();
  std::lock_guard lock(holder.mutex);
  return holder.engine.get();
}

void Quavena_Shutdown() {
  Holder& holder = TheHolder();
  std::lock_guard lock(holder.mutex);
  if (!holder.engine) return;
  holder.engine->Shutdown();
  // Shutdown has to come first because reset destroys the object. The empty pointer makes the next
  // GetQuavena build afresh.
  holder.engine.reset();
  // A new engine must not inherit a pending poll from the old one.
  g_stream_pending = false;
}

void PollQuavenaBgmStream() {
  if (!g_stream_pending && !QuavenaAudio::IsBgmStreamBusy()) return;
  Engine* engine = PeekQuavena();
  // Peeks, so polling never creates an engine. With none there the flag turns false and later
  // calls wait for the busy flag again.
  g_stream_pending = engine != nullptr && engine->PollBgmStream();
}

int Quavena_PlayBgm(Engine* engine, const char* path, int loop) {
  if (engine == nullptr || path == nullptr) return 0;
  return engine->PlayBgm(path, loop != 0) ? 1 : 0;
}
void Quavena_StopBgm(Engine* engine) {
  if (engine != nullptr) engine->StopBgm();
}
void Quavena_PauseBgm(Engine* engine) {
  if (engine != nullptr) engine->PauseBgm();
}
void Quavena_ResumeBgm(Engine* engine) {
  if (engine != nullptr) engine->ResumeBgm();
}
int Quavena_SeekBgm(Engine* engine, int milliseconds) {
  if (engine == nullptr) return 0;
  return engine->SeekBgm(milliseconds) ? 1 : 0;
}
int Quavena_GetBgmPositionMs(Engine* engine) {
  if (engine == nullptr) return 0;
  // The position is unsigned 32-bit; above 2147483647 the cast would turn it negative, so it stops
  // there.
  return static_cast<int>(std::min<std::uint32_t>(engine->GetBgmPositionMs(), 0x7fffffff));
}
int Quavena_SetBgmVolume(Engine* engine, int volume) {
  if (engine == nullptr) return 0;
  engine->SetBgmVolume(Volume(volume));
  // 1 means an engine took the value. Clamping is not reported: 250 sets full volume and still
  // gives 1.
  return 1;
}
void Quavena_SetBgmPan(Engine* engine, int pan) {
  if (engine != nullptr) engine->SetBgmPan(Pan(pan));
}
int Quavena_SetMasterVolume(Engine* engine, int volume) {
  if (engine == nullptr) return 0;
  engine->SetMasterVolume(Volume(volume));
  return 1;
}
int Quavena_PlaySe(Engine* engine, const char* path) {
  if (engine == nullptr || path == nullptr) return 0;
  return engine->PlaySe(path, 0.0f) ? 1 : 0;
}
int Quavena_PlaySePan(Engine* engine, const char* path, int pan) {
  if (engine == nullptr || path == nullptr) return 0;
  return engine->PlaySe(path, Pan(pan)) ? 1 : 0;
}
int Quavena_PlaySeLoop(Engine* engine, const char* path) {
  if (engine == nullptr || path == nullptr) return 0;
  return engine->PlaySeLoop(path, 0.0f) ? 1 : 0;
}
void Quavena_StopSeLoops(Engine* engine, int slot) {
  if (engine != nullptr) engine->StopSeSlot(slot);
}
void Quavena_StopAllSe(Engine* engine) {
  if (engine != nullptr) engine->StopAllSe();
}
void Quavena_SetSePan(Engine* engine, int pan) {
  if (engine != nullptr) engine->SetSePan(Pan(pan));
}
int Quavena_SetSeVolume(Engine* engine, int volume) {
  if (engine == nullptr) return 0;
  engine->SetSeVolume(Volume(volume));
  return 1;
}
int Quavena_PlaySeEx(Engine* engine, const char* path, int volume, int pan) {
  // The result is an id, so failure is -1 here and not 0.
  if (engine == nullptr || path == nullptr) return -1;
  return engine->PlaySeEx(path, Volume(volume), Pan(pan));
}
void Quavena_StopSe(Engine* engine, int id) {
  if (engine != nullptr) engine->StopSe(id);
}
int Quavena_PreloadSe(Engine* engine, const char* path) {
  if (engine == nullptr || path == nullptr) return 0;
  return engine->PreloadSe(path) ? 1 : 0;
}
void Quavena_UnloadSe(Engine* engine, const char* path) {
  if (engine != nullptr && path != nullptr) engine->UnloadSe(path);
}
void Quavena_ClearSeCache(Engine* engine) {
  if (engine != nullptr) engine->ClearSeCache();
}
void Quavena_UnloadAllSe(Engine* engine) {
  if (engine != nullptr) engine->UnloadAllSe();
}
int Quavena_GetSoundLengthMs(Engine* engine, const char* path) {
  if (engine == nullptr || path == nullptr) return -1;
  const float seconds = engine->GetSoundLength(path);
  if (seconds < 0.0f) return -1;
  // Rounds to nearest: 0.0625 s gives 62.5 + 0.5 = 63. The limit is applied in double, which holds
  // 2147483647 exactly where float does not.
  return static_cast<int>(std::min(static_cast<double>(seconds) * 1000.0 + 0.5, 2147483647.0));
}
int Quavena_PlayVoice(Engine* engine, const char* path) {
  if (engine == nullptr || path == nullptr) return 0;
  return engine->PlayVoice(path) ? 1 : 0;
}
void Quavena_StopVoice(Engine* engine) {
  if (engine != nullptr) engine->StopVoice();
}
void Quavena_PauseVoice(Engine* engine) {
  if (engine != nullptr) engine->PauseVoice();
}
void Quavena_ResumeVoice(Engine* engine) {
  if (engine != nullptr) engine->ResumeVoice();
}
void Quavena_SetVoicePan(Engine* engine, int pan) {
  if (engine != nullptr) engine->SetVoicePan(Pan(pan));
}
int Quavena_SetVoiceVolume(Engine* engine, int volume) {
  if (engine == nullptr) return 0;
  engine->SetVoiceVolume(Volume(volume));
  return 1;
}

}  // namespace torvex
