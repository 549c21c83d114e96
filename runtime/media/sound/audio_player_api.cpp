/*
 * Looks up a sound library's exports by names built from a family prefix, stores them as function
 * pointers in one record per family, and looks after the SE players and the SE pool kept in that
 * record. Bind does its work once per record and afterwards only reports whether the required
 * exports are there. Any other export may be missing, so each pointer is tested before it is
 * called. Release undoes the initialisation and empties the record, after which Bind starts from
 * the beginning.
 */
#include "runtime/media/sound/audio_player_api.h"

#include <algorithm>
#include <cstdio>

#include "runtime/plugins/plugin_loader.h"

namespace torvex {
namespace {

constexpr int kSePoolVoices = 32;

// The cast takes its type from the field, so the signature declared in the record must match the
// library's function; nothing checks it here.
template <typename Fn>
void Resolve(ModuleHandle module, const char* name, Fn* field) {
  *field = reinterpret_cast<Fn>(GetProcAddressSafe(module, name));
}

// "%s_<op>", "%sPlayer_<op>" or "%sSePool_<op>" with the family prefix.
template <typename Fn>
void ResolveOp(ModuleHandle module, const char* format, const char* prefix, const char* op, Fn* field) {
  char name[128];
  // The format must take exactly two strings, prefix then operation: "%sPlayer_%s" with "Opus" and
  // "Play" gives "OpusPlayer_Play". Names longer than 127 characters would be cut.
  std::snprintf(name, sizeof(name), format, prefix, op);
  Resolve(module, name, field);
}

// None of these exports counts for HasRequired; EnsureSePool tests the ones it needs.
void BindSePool(ModuleHandle module, const char* prefix, AudioPlayerApi* api) {
  constexpr const char* kPool = "%sSePool_%s";
  ResolveOp(module, kPool, prefix, "Init", &api->SePoolInit);
  ResolveOp(module, kPool, prefix, "Finalize", &api->SePoolFinalize);
  ResolveOp(module, kPool, prefix, "Play", &api->SePoolPlay);
  ResolveOp(module, kPool, prefix, "Stop", &api->SePoolStop);
  ResolveOp(module, kPool, prefix, "StopAll", &api->SePoolStopAll);
  ResolveOp(module, kPool, prefix, "SetVolume", &api->SePoolSetVolume);
}

}  // namespace

void DestroyAudioPlayer(AudioPlayerApi* api, AudioPlayerApi::PlayerHandle player) {
  if (api->Destroy != nullptr && player != nullptr) api->Destroy(player);
}

bool AudioPlayerApi::HasRequired() const {
  return Create != nullptr && Destroy != nullptr && LoadFile != nullptr && Play != nullptr && Stop != nullptr;
}

bool BindAudioPlayerApi(ModuleHandle module, const char* prefix, AudioPlayerApi* api) {
  ResolveOp(module, "%s_%s", prefix, "InternalInit", &api->InternalInit);
  ResolveOp(module, "%s_%s", prefix, "FinalizeAll", &api->FinalizeAll);
  constexpr const char* kPlayer = "%sPlayer_%s";
  ResolveOp(module, kPlayer, prefix, "Create", &api->Create);
  ResolveOp(module, kPlayer, prefix, "Destroy", &api->Destroy);
  ResolveOp(module, kPlayer, prefix, "LoadFile", &api->LoadFile);
  ResolveOp(module, kPlayer, prefix, "LoadFromMemory", &api->LoadFromMemory);
  ResolveOp(module, kPlayer, prefix, "Play", &api->Play);
  ResolveOp(module, kPlayer, prefix, "Stop", &api->Stop);
  ResolveOp(module, kPlayer, prefix, "Pause", &api->Pause);
  ResolveOp(module, kPlayer, prefix, "SetLoop", &api->SetLoop);
  ResolveOp(module, kPlayer, prefix, "SetVolume", &api->SetVolume);
  ResolveOp(module, kPlayer, prefix, "GetVolume", &api->GetVolume);
  ResolveOp(module, kPlayer, prefix, "IsPlaying", &api->IsPlaying);
  ResolveOp(module, kPlayer, prefix, "GetPositionMs", &api->GetPositionMs);
  ResolveOp(module, kPlayer, prefix, "GetLevel", &api->GetLevel);
  ResolveOp(module, kPlayer, prefix, "SeekMs", &api->SeekMs);
  ResolveOp(module, kPlayer, prefix, "GetTotalMs", &api->GetTotalMs);
  ResolveOp(module, kPlayer, prefix, "SetPan", &api->SetPan);
  ResolveOp(module, kPlayer, prefix, "StartFadeIn", &api->StartFadeIn);
  ResolveOp(module, kPlayer, prefix, "StartFadeOut", &api->StartFadeOut);
  ResolveOp(module, kPlayer, prefix, "SetTempoPitch", &api->SetTempoPitch);
  ResolveOp(module, kPlayer, prefix, "GetSampleRate", &api->GetSampleRate);
  ResolveOp(module, kPlayer, prefix, "SetLoopPoints", &api->SetLoopPoints);
  return api->HasRequired();
}

bool AudioPlayerApi::Bind(AudioPlayerApi* api, const char* combined, const char* legacy, const char* prefix) {
  if (!api->bindTried) {
    // Set before loading, so a library that could not be loaded is not looked for again on every
    // call.
    api->bindTried = true;
    ModuleHandle module = EnsurePluginLoadedWithLegacy(combined, legacy);
    if (module == nullptr) return false;
    BindAudioPlayerApi(module, prefix, api);
    BindSePool(module, prefix, api);
    // The flag is set whatever InternalInit answers, and Release relies on it to decide whether
    // FinalizeAll is due.
    if (api->HasRequired() && api->InternalInit != nullptr && !api->initialised) {
      api->InternalInit();
      api->initialised = true;
    }
  }
  return api->HasRequired();
}

void AudioPlayerApi::PruneFinishedSePlayers(AudioPlayerApi* api) {
  std::vector<PlayerHandle> kept;
  for (PlayerHandle player : api->sePlayers) {
    // Without the IsPlaying export nothing can be known to be still playing, so every player falls
    // through to be destroyed.
    if (api->IsPlaying != nullptr && api->IsPlaying(player) != 0) {
      kept.push_back(player);
      continue;
    }
    DestroyAudioPlayer(api, player);
    // A loop entry must go together with its player, because a later player could be given the
    // same handle value and would inherit the slot.
    std::erase_if(api->seLoops, [player](const std::pair<PlayerHandle, int>& loop) { return loop.first == player; });
  }
  api->sePlayers = std::move(kept);
}

void AudioPlayerApi::StopAllSePlayers(AudioPlayerApi* api) {
  for (PlayerHandle player : api->sePlayers) {
    if (api->Stop != nullptr) api->Stop(player);
    DestroyAudioPlayer(api, player);
  }
  api->sePlayers.clear();
  api->seLoops.clear();
}

bool AudioPlayerApi::EnsureSePool(AudioPlayerApi* api) {
  // SePoolFinalize is not demanded here, which is why Release tests it separately.
  if (!api->sePoolReady && api->SePoolInit != nullptr && api->SePoolPlay != nullptr &&
      api->SePoolStopAll != nullptr) {
    api->SePoolInit(kSePoolVoices);
    api->sePoolReady = true;  // whatever the library answered
  }
  return api->sePoolReady;
}

void AudioPlayerApi::Release(AudioPlayerApi* api) {
  // The pool is closed before the library as a whole. The assignment at the end empties the player
  // slots without calling Destroy on them, and clears `bindTried`.
  if (api->sePoolReady && api->SePoolFinalize != nullptr) api->SePoolFinalize();
  if (api->initialised && api->FinalizeAll != nullptr) api->FinalizeAll();
  *api = AudioPlayerApi{};
}

AudioPlayerApi& OpusApi() {
  static AudioPlayerApi s_api;
  return s_api;
}

AudioPlayerApi& VorbisApi() {
  static AudioPlayerApi s_api;
  return s_api;
}

// Both families name the same combined library first and differ in the older library and the
// prefix, yet each has its own record and its own initialisation.
bool BindOpusApi() { return AudioPlayerApi::Bind(&OpusApi(), "velaudio.dll", "velopus.dll", "Opus"); }
bool BindVorbisApi() { return AudioPlayerApi::Bind(&VorbisApi(), "velaudio.dll", "velvorbis.dll", "Vorbis"); }

}  // namespace torvex
