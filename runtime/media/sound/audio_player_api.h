// The binding of the audio library's Vorbis and Opus players: one record per
// family holds the resolved exports and the channel slots of that family.
// The library is loaded through the plug-in loader on the first use of a
// family and bound once; a family that failed to bind stays silent for the
// rest of the process. Main thread only.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/module.h"

namespace torvex {

struct AudioPlayerApi final {
  using PlayerHandle = void*;

  int (*InternalInit)() = nullptr;
  void (*FinalizeAll)() = nullptr;
  PlayerHandle (*Create)() = nullptr;
  void (*Destroy)(PlayerHandle) = nullptr;
  int (*LoadFile)(PlayerHandle, const char16_t* path) = nullptr;
  int (*LoadFromMemory)(PlayerHandle, const void* bytes, std::int64_t count) = nullptr;
  int (*Play)(PlayerHandle) = nullptr;
  void (*Stop)(PlayerHandle) = nullptr;
  int (*Pause)(PlayerHandle, int pause) = nullptr;
  int (*SetLoop)(PlayerHandle, int loop) = nullptr;
  int (*SetVolume)(PlayerHandle, float volume) = nullptr;
  float (*GetVolume)(PlayerHandle) = nullptr;
  int (*IsPlaying)(PlayerHandle) = nullptr;
  int (*GetPositionMs)(PlayerHandle) = nullptr;
  float (*GetLevel)(PlayerHandle) = nullptr;
  int (*SeekMs)(PlayerHandle, std::int64_t ms) = nullptr;
  std::int64_t (*GetTotalMs)(PlayerHandle) = nullptr;
  int (*SetPan)(PlayerHandle, float pan) = nullptr;
  void* StartFadeIn = nullptr;   // bound, not called
  void* StartFadeOut = nullptr;  // bound, not called
  int (*SetTempoPitch)(PlayerHandle, float tempo, float semitones) = nullptr;
  int (*GetSampleRate)(PlayerHandle) = nullptr;
  int (*SetLoopPoints)(PlayerHandle, std::int64_t start, std::int64_t end) = nullptr;
  int (*SePoolInit)(int voices) = nullptr;
  void (*SePoolFinalize)() = nullptr;
  int (*SePoolPlay)(const char16_t* path, float gain) = nullptr;
  void* SePoolStop = nullptr;  // bound, not called
  void (*SePoolStopAll)() = nullptr;
  void* SePoolSetVolume = nullptr;  // bound, not called

  bool bindTried = false;
  bool initialised = false;  ///< the internal init has run
  bool sePoolReady = false;

  // Channel slots of the family.
  PlayerHandle bgmPlayer = nullptr;
  PlayerHandle voicePlayer = nullptr;
  std::vector<PlayerHandle> sePlayers;                    ///< one-shot and looping SE players
  std::vector<std::pair<PlayerHandle, int>> seLoops;      ///< player and loop slot 0..31

  /// Loads and binds the family on the first call (`combined` is the current
  /// library name, `legacy` the family's older one, `prefix` "Opus" or
  /// "Vorbis"); later calls only answer. True when the five required
  /// exports (create, destroy, load file, play, stop) are bound.
  static bool Bind(AudioPlayerApi* api, const char* combined, const char* legacy, const char* prefix);
  /// Destroys the SE players that no longer play (all of them without the
  /// is-playing export) and forgets their loop slots.
  static void PruneFinishedSePlayers(AudioPlayerApi* api);
  /// Stops and destroys every SE player of the family.
  static void StopAllSePlayers(AudioPlayerApi* api);
  /// Initialises the family's SE pool with 32 voices once, when the pool
  /// exports are all there; true when the pool is ready.
  static bool EnsureSePool(AudioPlayerApi* api);
  /// Finalises a ready pool and the library-wide state, and empties the record.
  static void Release(AudioPlayerApi* api);

  bool HasRequired() const;
};

/// Resolves the library-wide, player and SE pool exports of `prefix`; true
/// when the five required exports are present.
bool BindAudioPlayerApi(ModuleHandle module, const char* prefix, AudioPlayerApi* api);

/// The two families of the process.
AudioPlayerApi& OpusApi();
AudioPlayerApi& VorbisApi();
/// Binds the Opus ("velopus.dll") or Vorbis ("velvorbis.dll") family.
bool BindOpusApi();
bool BindVorbisApi();

/// Destroys a player of the family; null players are left alone.
void DestroyAudioPlayer(AudioPlayerApi* api, AudioPlayerApi::PlayerHandle player);

}  // namespace torvex
