// C interface of the audio library velaudio (libvelaudio.so): the library
// frame and the Vorbis player. Handles are opaque; a null handle gives each
// export's failure value. Wide text is UTF-16 (char16_t). No export throws.
#pragma once

#include <stdint.h>

#include "torvex_plugin_info.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct VorbisPlayerHandle VorbisPlayerHandle;

const TorvexPluginInfo* TorvexPlugin_GetInfo(void);

/* Family start-up and shut-down; neither is required for the players. */
int Vorbis_InternalInit(void);
void Vorbis_FinalizeAll(void);
int Opus_InternalInit(void);
void Opus_FinalizeAll(void);
const char16_t* Vorbis_GetVersionString(void);
const char16_t* Opus_GetVersionString(void);
const char16_t* Vorbis_GetBuildInfo(void);
const char16_t* Opus_GetBuildInfo(void);
/* Per-thread last-error texts (written only by the encoders). */
const char* Vorbis_GetLastError(void);
const char* Opus_GetLastError(void);
const char* Vorbis_DebugSimd(void);
const char* Opus_DebugSimd(void);

VorbisPlayerHandle* VorbisPlayer_Create(void);
void VorbisPlayer_Destroy(VorbisPlayerHandle* h);
int VorbisPlayer_LoadFile(VorbisPlayerHandle* h, const char16_t* path);
int VorbisPlayer_LoadFromMemory(VorbisPlayerHandle* h, const void* data, int64_t size);
int VorbisPlayer_Play(VorbisPlayerHandle* h);
void VorbisPlayer_Stop(VorbisPlayerHandle* h);
int VorbisPlayer_Pause(VorbisPlayerHandle* h, int paused);
int VorbisPlayer_SetLoop(VorbisPlayerHandle* h, int loop);
int VorbisPlayer_SetLoopPoints(VorbisPlayerHandle* h, int64_t start_frame, int64_t end_frame);
int VorbisPlayer_SeekMs(VorbisPlayerHandle* h, int64_t ms);
int VorbisPlayer_SetVolume(VorbisPlayerHandle* h, float volume);
float VorbisPlayer_GetVolume(VorbisPlayerHandle* h);
int VorbisPlayer_SetPan(VorbisPlayerHandle* h, float pan);
float VorbisPlayer_GetPan(VorbisPlayerHandle* h);
int VorbisPlayer_SetMute(VorbisPlayerHandle* h, int mute);
int VorbisPlayer_IsMuted(VorbisPlayerHandle* h);
int VorbisPlayer_IsPlaying(VorbisPlayerHandle* h);
int VorbisPlayer_IsPaused(VorbisPlayerHandle* h);
int VorbisPlayer_GetPositionMs(VorbisPlayerHandle* h);
int64_t VorbisPlayer_GetTotalMs(VorbisPlayerHandle* h);
int64_t VorbisPlayer_GetTotalSamples(VorbisPlayerHandle* h);
int VorbisPlayer_GetSampleRate(VorbisPlayerHandle* h);
int VorbisPlayer_GetChannels(VorbisPlayerHandle* h);
int VorbisPlayer_GetBitrate(VorbisPlayerHandle* h);
int VorbisPlayer_StartFadeIn(VorbisPlayerHandle* h, int ms);
int VorbisPlayer_StartFadeOut(VorbisPlayerHandle* h, int ms);
int VorbisPlayer_SetTempoPitch(VorbisPlayerHandle* h, float tempo, float semitones);
void VorbisPlayer_SetTryExclusive(VorbisPlayerHandle* h, int on);
const char* VorbisPlayer_DumpState(VorbisPlayerHandle* h);

#ifdef __cplusplus
}
#endif
