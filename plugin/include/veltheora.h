// C interface of the Theora video library veltheora (libveltheora.so): the
// player behind an opaque handle and the encoder. Buffers the encoder hands
// out are freed only with TheoraEncoder_FreeBuffer.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/// Handlers of one player; null entries are skipped. onError is never called.
typedef struct TheoraCallbacks {
  void (*onStarted)(void* user);
  void (*onStopped)(void* user);
  void (*onFrame)(void* user, int64_t frameIndex, double ptsSeconds);
  void (*OnEndOfStream)(void* user);
  void (*onError)(void* user, int32_t code, const char* message);
  void* user;
} TheoraCallbacks;

/// A mask rectangle as the caller means it; the player stores it unread.
typedef struct MaskRect {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
  uint8_t flag;
  uint8_t reserved[3];
} MaskRect;

/// A mask bitmap descriptor, stored as given; a null `bitmap` means none.
typedef struct MaskBitmap {
  void* bitmap;
  int32_t fields[4];
} MaskBitmap;

/// A copy of the current frame from Theora_GetCurrentFrameBitmap: 32-bit
/// B, G, R, A rows, top row first, in one block the caller frees with free().
typedef struct TheoraFrameBitmap {
  int32_t width;
  int32_t height;
  int32_t stride;
  int32_t bitsPerPixel;
  uint8_t* bits;
} TheoraFrameBitmap;

/// The window argument is the player's target window object or null.
void* Theora_Create(void);
void Theora_Destroy(void* player);
int32_t Theora_LoadFile(void* player, const char16_t* path);
int32_t Theora_LoadFileRange(void* player, const char16_t* path, int64_t offset, int64_t length);
int32_t Theora_Start(void* player, void* window, int32_t x, int32_t y, int32_t width, int32_t height,
                     int32_t scaleMode, int32_t loop);
void Theora_Stop(void* player);
int32_t Theora_Pause(void* player, int32_t pause);
int32_t Theora_SeekMs(void* player, int64_t ms);
int32_t Theora_StepFrame(void* player);
int32_t Theora_OnResize(void* player, int32_t width, int32_t height);
int32_t Theora_SetLoop(void* player, int32_t loop);
int32_t Theora_SetLoopRange(void* player, int64_t startMs, int64_t endMs);
int32_t Theora_SetSpeed(void* player, double speed);
int32_t Theora_SetVolume(void* player, float volume);
float Theora_GetVolume(void* player);
int32_t Theora_SetMute(void* player, int32_t mute);
int32_t Theora_IsMuted(void* player);
int32_t Theora_SetTarget(void* player, void* window, int32_t x, int32_t y, int32_t width, int32_t height);
int32_t Theora_SetScaleMode(void* player, int32_t mode);
int32_t Theora_GetColorSpace(void* player);
int32_t Theora_SetColorSpace(void* player, int32_t colorSpace);
void Theora_SetCallbacks(void* player, const TheoraCallbacks* callbacks);
int32_t Theora_IsPlaying(void* player);
int32_t Theora_IsPaused(void* player);
int32_t Theora_HasAudio(void* player);
int32_t Theora_GetWidth(void* player);
int32_t Theora_GetHeight(void* player);
double Theora_GetFps(void* player);
int64_t Theora_GetDurationMs(void* player);
int64_t Theora_GetTotalFrames(void* player);
int64_t Theora_GetPositionMs(void* player);
int64_t Theora_GetFrameIndex(void* player);
int64_t Theora_GetDriftMs(void* player);
int32_t Theora_IsSynced(void* player);
int32_t Theora_CopyCurrentFrameBgra32(void* player, uint8_t* dst, int32_t dstStride, int32_t* outWidth,
                                      int32_t* outHeight, int32_t* outStride);
int32_t Theora_CopyCurrentFrameYuv420(void* player, uint8_t* y, int32_t yStride, uint8_t* u, int32_t uStride,
                                      uint8_t* v, int32_t vStride, int32_t* outWidth, int32_t* outHeight,
                                      int32_t* outYStride, int32_t* outUStride, int32_t* outVStride);
/// The frame with the surface's full (aligned) size, or null; the window is not used.
TheoraFrameBitmap* Theora_GetCurrentFrameBitmap(void* player, void* window);
int32_t Theora_AddCuePoint(void* player, int64_t timeMs, void (*handler)(void* user), void* user);
void Theora_ClearCuePoints(void* player);
int32_t Theora_SetMaskRect(void* player, const MaskRect* rect);
int32_t Theora_SetMaskRects(void* player, const MaskRect* rects, int32_t count);
int32_t Theora_AnimateMaskRect(void* player, const MaskRect* from, const MaskRect* to, int32_t durationMs);
/// Theora_UpdateMaskBitmap is a second name of the same function.
int32_t Theora_SetMaskBitmap(void* player, const MaskBitmap* bitmap);
int32_t Theora_UpdateMaskBitmap(void* player, const MaskBitmap* bitmap);
int32_t Theora_SetMaskBlendMode(void* player, int32_t mode);
int32_t Theora_SetMaskCombineMode(void* player, int32_t mode);
int32_t Theora_DrawTextOverlay(void* player, const char16_t* text, int32_t x, int32_t y, uint32_t color);
int32_t Theora_DrawTextOverlayEx(void* player, const char16_t* text, int32_t x, int32_t y, uint32_t color,
                                 const char16_t* fontName, int32_t height);
/// Texts of the calling thread, valid until its next call of the same function.
const char* Theora_DumpState(void* player);
const char* Theora_GetLastError(void);
const char* Theora_GetVersionString(void);
const char* Theora_GetBuildInfo(void);

/// Null when libtheora rejects the parameters.
void* TheoraEncoder_Create(int32_t width, int32_t height, int32_t fpsNum, int32_t fpsDen, int32_t quality);
void TheoraEncoder_Destroy(void* handle);
/// 1 with the identification, comment and setup headers; only before the first frame.
int32_t TheoraEncoder_GetHeaders(void* handle, uint8_t** ident, int32_t* identLen, uint8_t** comment,
                                 int32_t* commentLen, uint8_t** setup, int32_t* setupLen);
/// Encodes one 4:2:0 frame of the picture size; 1 with its packet.
int32_t TheoraEncoder_EncodeFrame(void* handle, const uint8_t* y, int32_t yStride, const uint8_t* cb,
                                  int32_t cbStride, const uint8_t* cr, int32_t crStride, uint8_t** packet,
                                  int32_t* packetLen, int64_t* granule);
int32_t TheoraEncoder_Flush(void* handle, uint8_t** packet, int32_t* packetLen, int64_t* granule);
int32_t TheoraEncoder_Finish(void* handle, uint8_t** buffer, int32_t* length);
void TheoraEncoder_FreeBuffer(uint8_t* buffer);
int32_t TheoraEncoder_GetGranuleShift(void* handle);
const char* TheoraEncoder_GetVersion(void);

#ifdef __cplusplus
}
#endif

/// TheoraEncoder_PollPacket is exported only under its C++ (decorated) name:
/// int (void* handle, unsigned char** packet, int* packetLen, long long* granule).
#define VELTHEORA_POLL_PACKET_SYMBOL "_Z24TheoraEncoder_PollPacketPvPPhPiPx"
typedef int (*TheoraEncoderPollPacketFn)(void* handle, unsigned char** packet, int* packetLen, long long* granule);
