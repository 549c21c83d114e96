// VorbisCrossfade_* / OpusCrossfade_* and VorbisSePool_* / OpusSePool_*:
// the crossfaders and sound-effect pools of both families, one template each.
// A crossfade handle is the crossfader's address; each family has one pool.
#include <atomic>
#include <new>
#include <string>

#include "plugin/include/velaudio.h"
#include "plugin/velaudio/crossfader.h"
#include "plugin/velaudio/exports.h"
#include "plugin/velaudio/family.h"
#include "plugin/velaudio/opus_player.h"
#include "plugin/velaudio/se_pool.h"
#include "plugin/velaudio/vorbis_player.h"

namespace velaudio {

// A Vorbis voice ends its thread as soon as its stream ends; an Opus voice
// only carries the mark.
void MarkPoolVoice(VorbisPlayer* player) { player->set_auto_stop(true); }
// The two overloads differ only in the player type, so template code can call
// MarkPoolVoice(player) once and get the setting of the right family. They stand outside the
// unnamed namespace below, which gives them external linkage: code in other source files can
// declare and call them.
void MarkPoolVoice(OpusPlayer* player) { player->set_pool_voice(true); }

namespace {

using VorbisFader = Crossfader<VorbisPlayer>;
using OpusFader = Crossfader<OpusPlayer>;
using VorbisPool = SePool<VorbisPlayer>;
using OpusPool = SePool<OpusPlayer>;

// Null means that the family has no pool: before Init, after Finalize, and after the family's
// FinalizeAll. The exports then answer without one: Play gives -1, SetVolume, GetVolume and
// GetActiveCount give 0, and the stop calls do nothing. Each export loads the pointer once into a
// local, so its null test and its call use the same value. It is atomic because those loads do not
// take the family mutex.
std::atomic<VorbisPool*> g_vorbis_pool{nullptr};
// Separate from the Vorbis pointer and paired with the Opus family mutex, so starting or ending
// one family's pool leaves the other's alone. Constant initialization to null means the pointer
// can be read before any constructor of the library has run.
std::atomic<OpusPool*> g_opus_pool{nullptr};

// Replaces the family's pool with a new one. It can be called again without a Finalize in between,
// for example to go from 8 voices to 16: the old pool is destroyed and a fresh one built, and
// nothing is carried over. The 1 it returns means success; a failure leaves as an exception, which
// Guard in the export turns into 0.
template <typename Pool>
int PoolInit(std::atomic<Pool*>* pool, std::mutex& family, int voices) {
  // Held for the whole swap, so two Init calls, or an Init and a Finalize or FinalizeAll, run one
  // after the other. Without it, two Init calls could both pass the exchange and then both store,
  // and the pool stored first would be leaked.
  std::lock_guard lock(family);
  // The pointer is cleared in the same step that takes the old pool out, so it is already null
  // while the destructor runs. Deleting null does nothing, which covers the first Init.
  delete pool->exchange(nullptr);
  // The old pool is gone before the new one is built, so the two never exist side by side. If the
  // allocation or the constructor throws, the store does not happen and the pointer stays null:
  // the family is then without a pool until an Init succeeds. A negative count becomes 0, so -3
  // builds the same pool as 0, while 8 is passed on as it is.
  pool->store(new Pool(voices < 0 ? 0 : voices));
  return 1;
}

// Takes the pool out and destroys it. A second call, or a call with no pool, finds null and does
// nothing. A later PoolInit can build a new pool.
template <typename Pool>
void PoolFinalize(std::atomic<Pool*>* pool, std::mutex& family) {
  // The same mutex as in PoolInit, so a pool just being built is either finished and then
  // destroyed here, or built after this call has ended.
  std::lock_guard lock(family);
  delete pool->exchange(nullptr);
}

}  // namespace

// The teardown that Family::destroy_pool points to. It takes no lock because FinalizeAll already
// holds the family mutex; going through PoolFinalize would lock the same std::mutex twice on one
// thread, which is undefined and in practice hangs. Any new caller must hold that mutex too.
void DestroyVorbisPoolLocked() { delete g_vorbis_pool.exchange(nullptr); }
// Like the Vorbis one, for the Opus mutex. The exchange leaves null behind, so an
// OpusSePool_Finalize after Opus_FinalizeAll has nothing left to delete.
void DestroyOpusPoolLocked() { delete g_opus_pool.exchange(nullptr); }

}  // namespace velaudio

using namespace velaudio;

// Both families share the same export bodies; FAMILY is Vorbis or Opus.
#define VELAUDIO_MIXING_EXPORTS(FAMILY, FADER, FADER_HANDLE, POOL, POOL_PTR, FAMILY_MUTEX)                           \
  VELAUDIO_EXPORT FADER_HANDLE* FAMILY##Crossfade_Create(void) {                                                     \
    return Guard<FADER_HANDLE*>(nullptr, [] { return reinterpret_cast<FADER_HANDLE*>(new (std::nothrow) FADER()); }); \
  }                                                                                                                  \
  VELAUDIO_EXPORT void FAMILY##Crossfade_Destroy(FADER_HANDLE* h) {                                                 \
    if (h) GuardVoid([&] { delete reinterpret_cast<FADER*>(h); });                                                   \
  }                                                                                                                  \
  VELAUDIO_EXPORT int FAMILY##Crossfade_Play(FADER_HANDLE* h, const char16_t* path, int loop) {                     \
    if (!h || !path) return 0;                                                                                       \
    return Guard(0, [&] { return reinterpret_cast<FADER*>(h)->Play(path, loop != 0) ? 1 : 0; });                     \
  }                                                                                                                  \
  VELAUDIO_EXPORT int FAMILY##Crossfade_CrossfadeTo(FADER_HANDLE* h, const char16_t* path, int duration_ms,         \
                                                    int loop) {                                                      \
    if (!h || !path) return 0;                                                                                       \
    return Guard(0, [&] {                                                                                            \
      return reinterpret_cast<FADER*>(h)->CrossfadeTo(path, duration_ms, loop != 0) ? 1 : 0;                        \
    });                                                                                                              \
  }                                                                                                                  \
  VELAUDIO_EXPORT void FAMILY##Crossfade_Stop(FADER_HANDLE* h, int fade_out_ms) {                                   \
    if (h) GuardVoid([&] { reinterpret_cast<FADER*>(h)->Stop(fade_out_ms); });                                       \
  }                                                                                                                  \
  VELAUDIO_EXPORT void FAMILY##Crossfade_Pause(FADER_HANDLE* h, int paused) {                                       \
    if (h) GuardVoid([&] { reinterpret_cast<FADER*>(h)->Pause(paused != 0); });                                      \
  }                                                                                                                  \
  VELAUDIO_EXPORT void FAMILY##Crossfade_SetVolume(FADER_HANDLE* h, float volume) {                                 \
    if (h) GuardVoid([&] { reinterpret_cast<FADER*>(h)->SetVolume(volume); });                                       \
  }                                                                                                                  \
  VELAUDIO_EXPORT float FAMILY##Crossfade_GetVolume(FADER_HANDLE* h) {                                              \
    return h ? reinterpret_cast<FADER*>(h)->volume() : 0.0f;                                                         \
  }                                                                                                                  \
  VELAUDIO_EXPORT int FAMILY##Crossfade_IsPlaying(FADER_HANDLE* h) {                                                \
    return h ? Guard(0, [&] { return reinterpret_cast<FADER*>(h)->IsPlaying() ? 1 : 0; }) : 0;                      \
  }                                                                                                                  \
  VELAUDIO_EXPORT int FAMILY##Crossfade_IsCrossfading(FADER_HANDLE* h) {                                            \
    return h && reinterpret_cast<FADER*>(h)->IsCrossfading() ? 1 : 0;                                                \
  }                                                                                                                  \
  VELAUDIO_EXPORT int FAMILY##Crossfade_GetPositionMs(FADER_HANDLE* h) {                                            \
    return h ? Guard(0, [&] { return reinterpret_cast<FADER*>(h)->GetPositionMs(); }) : 0;                          \
  }                                                                                                                  \
  VELAUDIO_EXPORT int FAMILY##SePool_Init(int voice_count) {                                                        \
    return Guard(0, [&] { return PoolInit(&POOL_PTR, FAMILY_MUTEX(), voice_count); });                               \
  }                                                                                                                  \
  VELAUDIO_EXPORT void FAMILY##SePool_Finalize(void) {                                                              \
    GuardVoid([] { PoolFinalize(&POOL_PTR, FAMILY_MUTEX()); });                                                      \
  }                                                                                                                  \
  VELAUDIO_EXPORT int FAMILY##SePool_Play(const char16_t* path, float volume) {                                     \
    POOL* pool = POOL_PTR.load();                                                                                    \
    if (!pool || !path || path[0] == 0) return -1;                                                                   \
    return Guard(-1, [&] { return pool->Play(path, volume); });                                                      \
  }                                                                                                                  \
  VELAUDIO_EXPORT void FAMILY##SePool_Stop(int index) {                                                             \
    if (POOL* pool = POOL_PTR.load()) GuardVoid([&] { pool->Stop(index); });                                         \
  }                                                                                                                  \
  VELAUDIO_EXPORT void FAMILY##SePool_StopAll(void) {                                                               \
    if (POOL* pool = POOL_PTR.load()) GuardVoid([&] { pool->StopAll(); });                                           \
  }                                                                                                                  \
  VELAUDIO_EXPORT int FAMILY##SePool_SetVolume(int index, float volume) {                                           \
    POOL* pool = POOL_PTR.load();                                                                                    \
    return pool ? Guard(0, [&] { return pool->SetVolume(index, volume) ? 1 : 0; }) : 0;                             \
  }                                                                                                                  \
  VELAUDIO_EXPORT float FAMILY##SePool_GetVolume(int index) {                                                       \
    POOL* pool = POOL_PTR.load();                                                                                    \
    return pool ? Guard(0.0f, [&] { return pool->GetVolume(index); }) : 0.0f;                                        \
  }                                                                                                                  \
  VELAUDIO_EXPORT int FAMILY##SePool_GetActiveCount(void) {                                                         \
    POOL* pool = POOL_PTR.load();                                                                                    \
    return pool ? Guard(0, [&] { return pool->GetActiveCount(); }) : 0;                                              \
  }

extern "C" {
// FAMILY is pasted onto each name, so Vorbis and Crossfade_Create become VorbisCrossfade_Create;
// renaming an argument changes exported symbols. The pool pointer is passed by name because the
// bodies both load it and take its address. A null fader handle answers 0 or does nothing. A
// handle is the object's address under an opaque type, so it must come from the same family's
// Create and must not be used after Destroy. volume() and IsCrossfading() are called without Guard
// and so must not throw.
VELAUDIO_MIXING_EXPORTS(Vorbis, VorbisFader, VorbisCrossfadeHandle, VorbisPool, g_vorbis_pool, VorbisFamilyMutex)
VELAUDIO_MIXING_EXPORTS(Opus, OpusFader, OpusCrossfadeHandle, OpusPool, g_opus_pool, OpusFamilyMutex)
}
