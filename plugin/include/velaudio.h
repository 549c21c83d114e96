// C interface of the audio library velaudio (libvelaudio.so): the library
// frame, the Vorbis and Opus players, crossfaders, sound-effect pools,
// encoders, Ogg writers and diagnostics. Handles are opaque; a null handle gives each
// export's failure value. Wide text is UTF-16 (char16_t). No export throws.
#pragma once

#include <stdint.h>

#include "torvex_plugin_info.h"

#ifdef __cplusplus
extern "C" {
#endif

// The handle types are distinct structs, so passing a Vorbis handle to an Opus export is a compile
// error in C++.
typedef struct VorbisPlayerHandle VorbisPlayerHandle;
typedef struct OpusPlayerHandle OpusPlayerHandle;
typedef struct VorbisCrossfadeHandle VorbisCrossfadeHandle;
typedef struct OpusCrossfadeHandle OpusCrossfadeHandle;
typedef struct VorbisEncoderHandle VorbisEncoderHandle;
typedef struct OpusEncoderHandle OpusEncoderHandle;
// The callback is not told which player it comes from; when several players share one function,
// `user` has to tell them apart.
typedef void (*OpusCallbackFn)(void* user);
// Here `user` comes last, while the movie library's callbacks take it first.
typedef void (*OpusCueCallbackFn)(int cue_id, void* user);

// The name and signature match TorvexPluginGetInfoFn, and C linkage keeps the exported name plain
// for a lookup by name. The record is read-only for the caller.
const TorvexPluginInfo* TorvexPlugin_GetInfo(void);

/* Family start-up and shut-down; neither is required for the players. */
int Vorbis_InternalInit(void);
void Vorbis_FinalizeAll(void);
int Opus_InternalInit(void);
void Opus_FinalizeAll(void);
// Version and build texts are UTF-16, whereas the error and debug texts are plain char; a "%s"
// cannot print these.
const char16_t* Vorbis_GetVersionString(void);
const char16_t* Opus_GetVersionString(void);
const char16_t* Vorbis_GetBuildInfo(void);
const char16_t* Opus_GetBuildInfo(void);
/* Per-thread last-error texts (written only by the encoders). */
const char* Vorbis_GetLastError(void);
// Read it on the thread that made the failing encoder call, since another thread sees its own
// text. It says nothing about a failed player call.
const char* Opus_GetLastError(void);
const char* Vorbis_DebugSimd(void);
const char* Opus_DebugSimd(void);
/* Gaps in playing streams since the library loaded, over every output of
   both families: a stream that ran out of samples and then went on. */
uint64_t Velaudio_GetUnderrunCount(void);

VorbisPlayerHandle* VorbisPlayer_Create(void);
void VorbisPlayer_Destroy(VorbisPlayerHandle* h);
int VorbisPlayer_LoadFile(VorbisPlayerHandle* h, const char16_t* path);
int VorbisPlayer_LoadFromMemory(VorbisPlayerHandle* h, const void* data, int64_t size);
int VorbisPlayer_Play(VorbisPlayerHandle* h);
void VorbisPlayer_Stop(VorbisPlayerHandle* h);
int VorbisPlayer_Pause(VorbisPlayerHandle* h, int paused);
int VorbisPlayer_SetLoop(VorbisPlayerHandle* h, int loop);
// Positions are frames, one sample for every channel: 1.5 s at 44100 Hz is frame 66150 in mono and
// stereo alike.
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
// An int here but int64_t for the total and for the Opus position. In milliseconds an int reaches
// about 24.8 days.
int VorbisPlayer_GetPositionMs(VorbisPlayerHandle* h);
int64_t VorbisPlayer_GetTotalMs(VorbisPlayerHandle* h);
int64_t VorbisPlayer_GetTotalSamples(VorbisPlayerHandle* h);
int VorbisPlayer_GetSampleRate(VorbisPlayerHandle* h);
int VorbisPlayer_GetChannels(VorbisPlayerHandle* h);
int VorbisPlayer_GetBitrate(VorbisPlayerHandle* h);
int VorbisPlayer_StartFadeIn(VorbisPlayerHandle* h, int ms);
int VorbisPlayer_StartFadeOut(VorbisPlayerHandle* h, int ms);
// Sets both values at once and has no getter, so a caller that changes one must remember the
// other. Twelve semitones are an octave, a frequency factor of 2; seven are about 1.498.
int VorbisPlayer_SetTempoPitch(VorbisPlayerHandle* h, float tempo, float semitones);
// Returns nothing, so the call itself does not show whether exclusive output was obtained.
void VorbisPlayer_SetTryExclusive(VorbisPlayerHandle* h, int on);
const char* VorbisPlayer_DumpState(VorbisPlayerHandle* h);

const char* Vorbis_DebugPlayerState(VorbisPlayerHandle* h);
const char* Vorbis_DebugPcmState(VorbisPlayerHandle* h);
const char* Vorbis_DebugDumpAll(VorbisPlayerHandle* h);
// Works on the one player given, although the name lacks the VorbisPlayer_ prefix.
void Vorbis_SetForceUnityRate(VorbisPlayerHandle* h, int enable);

OpusPlayerHandle* OpusPlayer_Create(void);
void OpusPlayer_Destroy(OpusPlayerHandle* h);
int OpusPlayer_LoadFile(OpusPlayerHandle* h, const char16_t* path);
int OpusPlayer_LoadFromMemory(OpusPlayerHandle* h, const void* data, int64_t size);
int OpusPlayer_Play(OpusPlayerHandle* h);
void OpusPlayer_Stop(OpusPlayerHandle* h);
int OpusPlayer_Pause(OpusPlayerHandle* h, int pause);
int OpusPlayer_IsPlaying(OpusPlayerHandle* h);
int OpusPlayer_IsPaused(OpusPlayerHandle* h);
int OpusPlayer_SeekMs(OpusPlayerHandle* h, int64_t ms);
int64_t OpusPlayer_GetPositionMs(OpusPlayerHandle* h);
int64_t OpusPlayer_GetTotalMs(OpusPlayerHandle* h);
int64_t OpusPlayer_GetTotalSamples(OpusPlayerHandle* h);
int OpusPlayer_GetSampleRate(OpusPlayerHandle* h);
int OpusPlayer_GetChannels(OpusPlayerHandle* h);
int OpusPlayer_GetBitrate(OpusPlayerHandle* h);
int OpusPlayer_SetLoop(OpusPlayerHandle* h, int loop);
int OpusPlayer_SetLoopPoints(OpusPlayerHandle* h, int64_t start_frame, int64_t end_frame);
// Takes milliseconds where SetLoopPoints and SetLoopRangeSamples take frames. At 48 kHz, 2000 ms
// corresponds to frame 96000, so passing one unit for the other is wrong by a factor of 48.
int OpusPlayer_SetLoopRangeMs(OpusPlayerHandle* h, int a_ms, int b_ms);
int OpusPlayer_SetLoopRangeSamples(OpusPlayerHandle* h, int64_t a_frame, int64_t b_frame);
void OpusPlayer_SetRepeatSegment(OpusPlayerHandle* h, int a_ms, int b_ms);
// Counterpart of SetRepeatSegment; the loop-point and loop-range setters have no clearing export
// of their own.
void OpusPlayer_ClearRepeatSegment(OpusPlayerHandle* h);
int OpusPlayer_EnableSeamlessLoop(OpusPlayerHandle* h, int enable);
int OpusPlayer_SetVolume(OpusPlayerHandle* h, float volume);
float OpusPlayer_GetVolume(OpusPlayerHandle* h);
int OpusPlayer_SetMute(OpusPlayerHandle* h, int mute);
int OpusPlayer_IsMuted(OpusPlayerHandle* h);
int OpusPlayer_SetPan(OpusPlayerHandle* h, float pan);
float OpusPlayer_GetPan(OpusPlayerHandle* h);
int OpusPlayer_SetPlaybackRate(OpusPlayerHandle* h, float rate);
// GetPlaybackRate returns the rate alone, so `type` cannot be read back and the caller has to keep
// it.
int OpusPlayer_SetPlaybackRateHQ(OpusPlayerHandle* h, float rate, int type);
float OpusPlayer_GetPlaybackRate(OpusPlayerHandle* h);
int OpusPlayer_SetTempoPitch(OpusPlayerHandle* h, float tempo, float semitones);
int OpusPlayer_StartFadeIn(OpusPlayerHandle* h, int ms);
int OpusPlayer_StartFadeOut(OpusPlayerHandle* h, int ms);
float OpusPlayer_GetLevel(OpusPlayerHandle* h);
// One call passes all four callbacks with a single `user`. To change one of them, pass the other
// three again.
void OpusPlayer_SetCallbacks(OpusPlayerHandle* h, OpusCallbackFn on_started, OpusCallbackFn on_stopped,
                             OpusCallbackFn on_end_of_stream, OpusCueCallbackFn on_cue_point, void* user);
// The time comes before the id, and both are ints, so swapped arguments compile: (h, 5000, 3) is
// cue 3 at five seconds, (h, 3, 5000) is cue 5000 at 3 ms.
int OpusPlayer_AddCuePoint(OpusPlayerHandle* h, int ms, int id);
void OpusPlayer_ClearCuePoints(OpusPlayerHandle* h);
void OpusPlayer_SetTryExclusive(OpusPlayerHandle* h, int try_exclusive);
const char16_t* OpusPlayer_GetTitle(OpusPlayerHandle* h);
const char16_t* OpusPlayer_GetArtist(OpusPlayerHandle* h);
const char16_t* OpusPlayer_GetAlbum(OpusPlayerHandle* h);
// The index is an int while GetCommentCount answers int64_t, so a loop over the comments has to
// convert one of them.
const char16_t* OpusPlayer_GetComment(OpusPlayerHandle* h, int index);
int64_t OpusPlayer_GetCommentCount(OpusPlayerHandle* h);
const char* OpusPlayer_DumpState(OpusPlayerHandle* h);

/* Whole Opus image to interleaved S16 at 48 kHz; free with Opus_FreePcm16. */
int Opus_DecodeMemoryToPcm16(const void* data, uint64_t size, int16_t** pcm, int* frames, int* channels,
                             int* sample_rate);
// The buffer holds frames * channels values: three seconds of stereo at 48 kHz are 144000 frames,
// 288000 values or 576000 bytes.
void Opus_FreePcm16(int16_t* pcm);
const char* Opus_DebugPlayerState(OpusPlayerHandle* h);
const char* Opus_DebugPcmState(OpusPlayerHandle* h);
const char* Opus_DebugDumpAll(OpusPlayerHandle* h);
void Opus_SetForceUnityRate(OpusPlayerHandle* h, int enable);

/* Crossfaders; the Opus set is the same with OpusCrossfade_ and its handle. */
VorbisCrossfadeHandle* VorbisCrossfade_Create(void);
void VorbisCrossfade_Destroy(VorbisCrossfadeHandle* h);
int VorbisCrossfade_Play(VorbisCrossfadeHandle* h, const char16_t* path, int loop);
// duration_ms stands where VorbisCrossfade_Play has `loop`. Both are ints, so a call adapted from
// Play with the two swapped still compiles.
int VorbisCrossfade_CrossfadeTo(VorbisCrossfadeHandle* h, const char16_t* path, int duration_ms, int loop);
void VorbisCrossfade_Stop(VorbisCrossfadeHandle* h, int fade_out_ms);
void VorbisCrossfade_Pause(VorbisCrossfadeHandle* h, int paused);
void VorbisCrossfade_SetVolume(VorbisCrossfadeHandle* h, float volume);
float VorbisCrossfade_GetVolume(VorbisCrossfadeHandle* h);
int VorbisCrossfade_IsPlaying(VorbisCrossfadeHandle* h);
int VorbisCrossfade_IsCrossfading(VorbisCrossfadeHandle* h);
int VorbisCrossfade_GetPositionMs(VorbisCrossfadeHandle* h);
// A handle type of its own: the Opus crossfader cannot be driven with the VorbisCrossfade_
// exports.
OpusCrossfadeHandle* OpusCrossfade_Create(void);
void OpusCrossfade_Destroy(OpusCrossfadeHandle* h);
int OpusCrossfade_Play(OpusCrossfadeHandle* h, const char16_t* path, int loop);
int OpusCrossfade_CrossfadeTo(OpusCrossfadeHandle* h, const char16_t* path, int duration_ms, int loop);
void OpusCrossfade_Stop(OpusCrossfadeHandle* h, int fade_out_ms);
void OpusCrossfade_Pause(OpusCrossfadeHandle* h, int paused);
void OpusCrossfade_SetVolume(OpusCrossfadeHandle* h, float volume);
float OpusCrossfade_GetVolume(OpusCrossfadeHandle* h);
int OpusCrossfade_IsPlaying(OpusCrossfadeHandle* h);
int OpusCrossfade_IsCrossfading(OpusCrossfadeHandle* h);
int OpusCrossfade_GetPositionMs(OpusCrossfadeHandle* h);

/* Sound-effect pools, one per family; Play answers the voice index or -1. */
int VorbisSePool_Init(int voice_count);
// The pool has no handle, so all its users in the process share its voices; Finalize and StopAll
// affect the sounds of every one of them.
void VorbisSePool_Finalize(void);
// Voice 0 is a valid answer, so compare with -1 and do not test the result for truth.
int VorbisSePool_Play(const char16_t* path, float volume);
// The index names a voice, not a sound. Once the voice plays something else, an index kept from
// before reaches the new sound.
void VorbisSePool_Stop(int index);
void VorbisSePool_StopAll(void);
int VorbisSePool_SetVolume(int index, float volume);
float VorbisSePool_GetVolume(int index);
int VorbisSePool_GetActiveCount(void);
// Separate from the Vorbis pool. Voice indices of both are plain ints, so the caller must remember
// which pool each came from.
int OpusSePool_Init(int voice_count);
void OpusSePool_Finalize(void);
int OpusSePool_Play(const char16_t* path, float volume);
void OpusSePool_Stop(int index);
void OpusSePool_StopAll(void);
int OpusSePool_SetVolume(int index, float volume);
float OpusSePool_GetVolume(int index);
int OpusSePool_GetActiveCount(void);

/* Encoders: packets and headers in malloc'd buffers (free with *_FreeBuffer). */
VorbisEncoderHandle* VorbisEncoder_Create(int channels, int sample_rate, float quality);
void VorbisEncoder_Destroy(VorbisEncoderHandle* h);
// Gives three separate buffers, each to be freed on its own. They are the id, comment and setup
// packets that Vorbis_WriteOggFileFromPacketsW takes, in the same order.
int VorbisEncoder_GetHeaders(VorbisEncoderHandle* h, unsigned char** id_buf, int* id_size, unsigned char** comment_buf,
                             int* comment_size, unsigned char** setup_buf, int* setup_size);
// Samples are planar, one array per channel, while OpusEncoder_EncodeFrame wants them interleaved.
// In stereo, the second channel of frame 10 is channel_data[1][10] here and interleaved[21] there.
int VorbisEncoder_EncodeFrame(VorbisEncoderHandle* h, const float* const* channel_data, int frames,
                              unsigned char** packet, int* packet_size, int64_t* granule_pos);
// Has room for one packet per call, so several waiting packets take several calls, and each buffer
// must be freed before its pointer is reused.
int VorbisEncoder_PollPacket(VorbisEncoderHandle* h, unsigned char** packet, int* packet_size, int64_t* granule_pos);
int VorbisEncoder_Flush(VorbisEncoderHandle* h, unsigned char** packet, int* packet_size, int64_t* granule_pos);
// Has no packet outputs; packets can be collected only through EncodeFrame, PollPacket and Flush.
int VorbisEncoder_Finish(VorbisEncoderHandle* h);
void VorbisEncoder_FreeBuffer(void* buffer);
// Needs no handle, so it can also be asked after VorbisEncoder_Create returned null.
const char* VorbisEncoder_GetLastError(void);
const char* VorbisEncoder_DumpState(VorbisEncoderHandle* h);
OpusEncoderHandle* OpusEncoder_Create(int channels, int sample_rate, int bitrate, int application,
                                      int frame_size_ms);
void OpusEncoder_Destroy(OpusEncoderHandle* h);
// Opus has two header packets where Vorbis has three; there is no setup packet.
int OpusEncoder_GetHeaders(OpusEncoderHandle* h, unsigned char** head_buf, int* head_size, unsigned char** tags_buf,
                           int* tags_size);
int OpusEncoder_EncodeFrame(OpusEncoderHandle* h, const float* interleaved, int frames, unsigned char** packet,
                            int* packet_size, int64_t* granule_pos);
int OpusEncoder_PollPacket(OpusEncoderHandle* h, unsigned char** packet, int* packet_size, int64_t* granule_pos);
int OpusEncoder_Flush(OpusEncoderHandle* h, unsigned char** packet, int* packet_size, int64_t* granule_pos);
int OpusEncoder_Finish(OpusEncoderHandle* h);
// Takes void*, so any pointer compiles. Pass only header and packet buffers of the encoder;
// decoded PCM goes to Opus_FreePcm16.
void OpusEncoder_FreeBuffer(void* buffer);
const char* OpusEncoder_GetLastError(void);
const char* OpusEncoder_DumpState(OpusEncoderHandle* h);

/* Ogg files from packets; 1 written, 0 failed with the message in error_buf. */
int Vorbis_WriteOggFileFromPacketsW(const char16_t* out_path, const unsigned char* id_packet, int id_size,
                                    const unsigned char* comment_packet, int comment_size,
                                    const unsigned char* setup_packet, int setup_size,
                                    const unsigned char* const* packets, const int* packet_sizes, int packet_count,
                                    const int64_t* packet_granule_pos, int64_t final_granule_pos, char* error_buf,
                                    int error_buf_size);
// packets, packet_sizes and packet_granule_pos run in parallel and need packet_count entries each.
// Ogg Opus counts granule positions at 48 kHz whatever the input rate, so a 20 ms packet advances
// them by 960 and 100 such packets by 96000.
int Opus_WriteOggFileFromPacketsW(const char16_t* out_path, const unsigned char* head_packet, int head_size,
                                  const unsigned char* tags_packet, int tags_size, const unsigned char* const* packets,
                                  const int* packet_sizes, int packet_count, const int64_t* packet_granule_pos,
                                  int64_t final_granule_pos, char* error_buf, int error_buf_size);

#ifdef __cplusplus
}
#endif
