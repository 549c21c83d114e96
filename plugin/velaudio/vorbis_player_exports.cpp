// VorbisPlayer_* exports: a handle is the player's address; a null handle
// answers the failure value. Nothing thrown inside leaves the library.
#include <new>
#include <string>

#include "platform/debug_output.h"
#include "plugin/include/velaudio.h"
#include "plugin/velaudio/exports.h"
#include "plugin/velaudio/simd_level.h"
#include "plugin/velaudio/vorbis_player.h"

using velaudio::VorbisPlayer;

using velaudio::Guard;
using velaudio::GuardVoid;

namespace {

VorbisPlayer* P(VorbisPlayerHandle* h) { return reinterpret_cast<VorbisPlayer*>(h); }

thread_local std::string t_dump, t_debug_player, t_debug_pcm, t_debug_all;

}  // namespace

extern "C" {

VELAUDIO_EXPORT VorbisPlayerHandle* VorbisPlayer_Create(void) {
  return Guard<VorbisPlayerHandle*>(nullptr, [] {
    return reinterpret_cast<VorbisPlayerHandle*>(new (std::nothrow) VorbisPlayer());
  });
}

VELAUDIO_EXPORT void VorbisPlayer_Destroy(VorbisPlayerHandle* h) {
  if (!h) return;
  try {
    delete P(h);
  } catch (...) {
  }
}

VELAUDIO_EXPORT int VorbisPlayer_LoadFile(VorbisPlayerHandle* h, const char16_t* path) {
  if (!h || !path) return 0;
  return Guard(0, [&] { return P(h)->Load(std::u16string(path)) ? 1 : 0; });
}

VELAUDIO_EXPORT int VorbisPlayer_LoadFromMemory(VorbisPlayerHandle* h, const void* data, int64_t size) {
  if (!h || !data || size <= 0) return 0;
  return Guard(0, [&] { return P(h)->LoadFromMemory(data, static_cast<std::size_t>(size)) ? 1 : 0; });
}

VELAUDIO_EXPORT int VorbisPlayer_Play(VorbisPlayerHandle* h) {
  if (!h) return 0;
  return Guard(0, [&] { return P(h)->Play() ? 1 : 0; });
}

VELAUDIO_EXPORT void VorbisPlayer_Stop(VorbisPlayerHandle* h) {
  if (!h) return;
  try {
    P(h)->Stop();
  } catch (...) {
  }
}

VELAUDIO_EXPORT int VorbisPlayer_Pause(VorbisPlayerHandle* h, int paused) {
  if (!h) return 0;
  return Guard(0, [&] { return P(h)->Pause(paused != 0); });
}

VELAUDIO_EXPORT int VorbisPlayer_SetLoop(VorbisPlayerHandle* h, int loop) {
  if (!h) return 0;
  P(h)->SetLoop(loop != 0);
  return 1;
}

VELAUDIO_EXPORT int VorbisPlayer_SetLoopPoints(VorbisPlayerHandle* h, int64_t start_frame, int64_t end_frame) {
  if (!h) return 0;
  return Guard(0, [&] { return P(h)->SetPlayerLoopPoints(start_frame, end_frame) ? 1 : 0; });
}

VELAUDIO_EXPORT int VorbisPlayer_SeekMs(VorbisPlayerHandle* h, int64_t ms) {
  if (!h) return 0;
  return Guard(0, [&] { return P(h)->Seek(ms) ? 1 : 0; });
}

VELAUDIO_EXPORT int VorbisPlayer_SetVolume(VorbisPlayerHandle* h, float volume) {
  if (!h) return 0;
  P(h)->SetVolume(volume);
  return 1;
}

VELAUDIO_EXPORT float VorbisPlayer_GetVolume(VorbisPlayerHandle* h) { return h ? P(h)->volume() : 0.0f; }

VELAUDIO_EXPORT int VorbisPlayer_SetPan(VorbisPlayerHandle* h, float pan) {
  if (!h) return 0;
  P(h)->SetPan(pan);
  return 1;
}

VELAUDIO_EXPORT float VorbisPlayer_GetPan(VorbisPlayerHandle* h) { return h ? P(h)->pan() : 0.0f; }

VELAUDIO_EXPORT int VorbisPlayer_SetMute(VorbisPlayerHandle* h, int mute) {
  if (!h) return 0;
  P(h)->SetMute(mute != 0);
  return 1;
}

VELAUDIO_EXPORT int VorbisPlayer_IsMuted(VorbisPlayerHandle* h) { return h && P(h)->muted() ? 1 : 0; }
VELAUDIO_EXPORT int VorbisPlayer_IsPlaying(VorbisPlayerHandle* h) { return h && P(h)->IsPlaying() ? 1 : 0; }
VELAUDIO_EXPORT int VorbisPlayer_IsPaused(VorbisPlayerHandle* h) { return h && P(h)->IsPaused() ? 1 : 0; }
VELAUDIO_EXPORT int VorbisPlayer_GetPositionMs(VorbisPlayerHandle* h) { return h ? P(h)->GetPositionMs() : 0; }
VELAUDIO_EXPORT int64_t VorbisPlayer_GetTotalMs(VorbisPlayerHandle* h) { return h ? P(h)->TotalMs() : 0; }
VELAUDIO_EXPORT int64_t VorbisPlayer_GetTotalSamples(VorbisPlayerHandle* h) { return h ? P(h)->TotalSamples() : 0; }
VELAUDIO_EXPORT int VorbisPlayer_GetSampleRate(VorbisPlayerHandle* h) { return h ? P(h)->SampleRate() : 0; }
VELAUDIO_EXPORT int VorbisPlayer_GetChannels(VorbisPlayerHandle* h) { return h ? P(h)->Channels() : 0; }
VELAUDIO_EXPORT int VorbisPlayer_GetBitrate(VorbisPlayerHandle* h) { return h ? P(h)->NominalBitrate() : 0; }

VELAUDIO_EXPORT int VorbisPlayer_StartFadeIn(VorbisPlayerHandle* h, int ms) {
  if (!h) return 0;
  P(h)->StartFadeIn(ms);
  return 1;
}

VELAUDIO_EXPORT int VorbisPlayer_StartFadeOut(VorbisPlayerHandle* h, int ms) {
  if (!h) return 0;
  P(h)->StartFadeOut(ms);
  return 1;
}

VELAUDIO_EXPORT int VorbisPlayer_SetTempoPitch(VorbisPlayerHandle* h, float tempo, float semitones) {
  if (!h) return 0;
  P(h)->SetTempoPitch(tempo, semitones);
  return 1;
}

VELAUDIO_EXPORT void VorbisPlayer_SetTryExclusive(VorbisPlayerHandle* h, int on) {
  if (!h) return;
  try {
    P(h)->SetTryExclusive(on != 0);
  } catch (...) {
  }
}

VELAUDIO_EXPORT const char* VorbisPlayer_DumpState(VorbisPlayerHandle* h) {
  if (!h) return "VorbisPlayer { null }";
  try {
    t_dump = P(h)->DumpState();
  } catch (...) {
    t_dump.clear();
  }
  return t_dump.c_str();
}

VELAUDIO_EXPORT const char* Vorbis_DebugPlayerState(VorbisPlayerHandle* h) {
  try {
    t_debug_player = h ? P(h)->DumpState() : "Vorbis_DebugPlayerState: null handle";
    torvex::DebugOutA(t_debug_player.c_str());
  } catch (...) {
  }
  return t_debug_player.c_str();
}

VELAUDIO_EXPORT const char* Vorbis_DebugPcmState(VorbisPlayerHandle* h) {
  try {
    t_debug_pcm = h ? P(h)->output().DumpState() : "Vorbis_DebugPcmState: null handle";
    torvex::DebugOutA(t_debug_pcm.c_str());
  } catch (...) {
  }
  return t_debug_pcm.c_str();
}

VELAUDIO_EXPORT const char* Vorbis_DebugDumpAll(VorbisPlayerHandle* h) {
  try {
    t_debug_all = std::string("DebugDumpAll { CPU=") + velaudio::SimdLevelName(velaudio::CpuDispatcherLevel()) +
                  ", PcmSimd=" + velaudio::SimdLevelName(velaudio::PcmSimdLevel()) +
                  ", Player=" + (h ? P(h)->DumpState() : std::string("VorbisPlayer: null")) + " }";
    torvex::DebugOutA(t_debug_all.c_str());
  } catch (...) {
  }
  return t_debug_all.c_str();
}

VELAUDIO_EXPORT void Vorbis_SetForceUnityRate(VorbisPlayerHandle* h, int enable) {
  if (!h) return;
  torvex::DebugOutA(enable != 0 ? "[VorbisPlayer] ForceUnityRate ENABLED for this player\n"
                                : "[VorbisPlayer] ForceUnityRate DISABLED for this player\n");
}

}  // extern "C"
