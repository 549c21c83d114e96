// C interface of the movie library txmovie (libtxmovie.so): the current
// movie of the process (Movie_*), owned handles (TXMovie_*, MediaFoundation_*,
// DirectShow_*) and transparent movie pairs (TXMovie_Pair*). Wide text is
// UTF-16 (char16_t). Movie_* and the backend exports answer 1/0, TXMovie_*
// answer HRESULT codes (0 = success). No export throws.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Incomplete types: callers hold pointers only and cannot create, copy or look into the objects.
typedef struct TXMovieHandle TXMovieHandle;
// Shared by the MediaFoundation_ and DirectShow_ exports, so the compiler accepts a handle of one
// backend in a call of the other. The caller must keep each handle with the prefix that created
// it.
typedef struct BackendHandle BackendHandle;
typedef struct MoviePair MoviePair;
// Has the same signature as TXMovieCallback, so a mix-up of the two compiles.
typedef void (*MovieCompletionCallback)(void* user, int32_t code);
typedef void (*TXMovieCallback)(void* user, int32_t event);

/* The current movie. `window` is the caller's host window (opaque). */
int Movie_Play(const char16_t* path, void* window, int x, int y, int width, int height, int loop);
void Movie_Stop(void);
// The flag carries the direction; there is no separate resume export.
int Movie_Pause(int pause);
int Movie_IsPlaying(void);
int Movie_SetVolume(int volume);
int Movie_SeekMs(int64_t ms);
int Movie_SetSpeed(double rate);
int64_t Movie_GetPositionMs(void);
int64_t Movie_GetDurationMs(void);
int Movie_Preload(const char16_t* path);
// The answer is 64 bits wide, unlike that of Movie_Preload; storing it in an int can cut it.
int64_t Movie_PreloadEx(const char16_t* path);
// Names no file, so the range has a meaning only together with a call that passes a path. Nothing
// is returned, so the caller cannot see from this call whether the range was taken.
void Movie_SetNextSourceRange(uint64_t offset, uint64_t length, const char16_t* kind_hint);
int Movie_CanPlayRange(const char16_t* kind_hint);
int Movie_SetBackend(int backend);
// The tag comes back through the pointer; the return value only tells whether that worked.
int Movie_GetActiveBackendTag(int* tag);
void Movie_UpdateViewport(int x, int y, int width, int height);
int Movie_GetCurrentFrameSize(int* width, int* height);
// No capacity goes with dst, so the caller must provide at least dst_stride * height bytes. A 1280
// x 720 frame with a stride of 5120 needs 3686400.
int Movie_CopyCurrentFrameBgra32(uint8_t* dst, int dst_stride, int* width, int* height, int* stride);
// Each plane has its own stride. In 4:2:0 the U and V planes have half the width and height: 1920
// x 1080 luma goes with two planes of 960 x 540, 3110400 bytes in all when rows are packed.
int Movie_CopyCurrentFrameYuv420(uint8_t* y, int y_stride, uint8_t* u, int u_stride, uint8_t* v, int v_stride,
                                 int* width, int* height, int* y_stride_out, int* u_stride_out, int* v_stride_out);
int Movie_GetCurrentFrameColorSpace(void);
// The index goes through the pointer, which keeps index 0 apart from the failure value 0.
int Movie_GetCurrentFrameIndex(uint64_t* index);
int Movie_SetOpacity(float opacity);
float Movie_GetOpacity(void);
int Movie_FadeOpacity(float target, int duration);
int Movie_FadeVolume(int target, int duration);
void Movie_Update(int elapsed);
// `user` comes back as the callback's first argument, so what it points to must live as long as
// the callback can still be called.
int Movie_SetCompletionCallback(MovieCompletionCallback callback, void* user);

/* The player object itself (an IMoviePlayer*, opaque to C callers). */
void* CreateMoviePlayer(void);
// Takes void*, so the compiler would let a TXMovieHandle or BackendHandle through. Pass only what
// CreateMoviePlayer returned.
void DestroyMoviePlayer(void* player);

/* Owned handles. */
int32_t TXMovie_Initialize(void);
void TXMovie_Shutdown(void);
const char* TXMovie_GetVersion(void);
// Returns a pointer and no HRESULT, so a failure can show only as null.
TXMovieHandle* TXMovie_CreatePlayer(int use_media_foundation);
void TXMovie_DestroyPlayer(TXMovieHandle* h);
// Success is 0 here but 1 in the Movie_* set: `if (TXMovie_Load(h, path))` is entered on failure,
// `if (Movie_Play(...))` on success.
int32_t TXMovie_Load(TXMovieHandle* h, const char16_t* path);
int32_t TXMovie_LoadRange(TXMovieHandle* h, const char16_t* path, uint64_t offset, uint64_t length,
                          const char16_t* kind_hint);
int32_t TXMovie_Play(TXMovieHandle* h, int loop);
void TXMovie_Stop(TXMovieHandle* h);
int32_t TXMovie_Pause(TXMovieHandle* h, int pause);
int32_t TXMovie_SeekMs(TXMovieHandle* h, int64_t ms);
int32_t TXMovie_SetLoop(TXMovieHandle* h, int loop);
int32_t TXMovie_SetSpeed(TXMovieHandle* h, double rate);
int32_t TXMovie_SetVolume(TXMovieHandle* h, int volume);
int32_t TXMovie_SetOpacity(TXMovieHandle* h, float opacity);
int32_t TXMovie_SetCallback(TXMovieHandle* h, TXMovieCallback callback, void* user);
int32_t TXMovie_GetFrameSize(TXMovieHandle* h, int* width, int* height);
int32_t TXMovie_CopyFrameBgra32(TXMovieHandle* h, uint8_t* dst, int dst_stride, int* width, int* height,
                                int* stride);
// Carries the buffer's size, which TXMovie_CopyFrameBgra32 lacks. As an int it can state at most
// 2147483647 bytes.
int32_t TXMovie_CopyFrameBgra32Cap(TXMovieHandle* h, uint8_t* dst, int dst_stride, int dst_capacity, int* width,
                                   int* height, int* stride);
int64_t TXMovie_GetDurationMs(TXMovieHandle* h);
int64_t TXMovie_GetPositionMs(TXMovieHandle* h);
int TXMovie_IsPaused(TXMovieHandle* h);
int TXMovie_IsPlaying(TXMovieHandle* h);
// The header has no export to free this text; the caller must not free it.
const char* TXMovie_GetBackendName(TXMovieHandle* h);

/* Flat handles per backend. */
BackendHandle* MediaFoundation_Create(void);
BackendHandle* DirectShow_Create(void);
void MediaFoundation_Destroy(BackendHandle* h);
void DirectShow_Destroy(BackendHandle* h);
int MediaFoundation_LoadFile(BackendHandle* h, const char16_t* path);
int DirectShow_LoadFile(BackendHandle* h, const char16_t* path);
// Takes no path: LoadFile on the same handle comes first. The backend sets have no export to move
// the viewport later.
int MediaFoundation_Start(BackendHandle* h, void* window, int x, int y, int width, int height, int loop);
int DirectShow_Start(BackendHandle* h, void* window, int x, int y, int width, int height, int loop);
void MediaFoundation_Stop(BackendHandle* h);
void DirectShow_Stop(BackendHandle* h);
int MediaFoundation_Pause(BackendHandle* h, int pause);
int DirectShow_Pause(BackendHandle* h, int pause);
int MediaFoundation_SeekMs(BackendHandle* h, int64_t ms);
int DirectShow_SeekMs(BackendHandle* h, int64_t ms);
int MediaFoundation_SetLoop(BackendHandle* h, int loop);
int DirectShow_SetLoop(BackendHandle* h, int loop);
int MediaFoundation_SetSpeed(BackendHandle* h, double rate);
int DirectShow_SetSpeed(BackendHandle* h, double rate);
int MediaFoundation_IsPaused(BackendHandle* h);
int DirectShow_IsPaused(BackendHandle* h);
int MediaFoundation_IsPlaying(BackendHandle* h);
int DirectShow_IsPlaying(BackendHandle* h);
int64_t MediaFoundation_GetDurationMs(BackendHandle* h);
int64_t DirectShow_GetDurationMs(BackendHandle* h);
int64_t MediaFoundation_GetPositionMs(BackendHandle* h);
int64_t DirectShow_GetPositionMs(BackendHandle* h);
int MediaFoundation_GetCurrentFrameSize(BackendHandle* h, int* width, int* height);
int DirectShow_GetCurrentFrameSize(BackendHandle* h, int* width, int* height);
int MediaFoundation_GetCurrentFrameIndex(BackendHandle* h, uint64_t* index);
int DirectShow_GetCurrentFrameIndex(BackendHandle* h, uint64_t* index);
int MediaFoundation_CopyCurrentFrameBgra32(BackendHandle* h, uint8_t* dst, int dst_stride, int* width, int* height,
                                           int* stride);
int DirectShow_CopyCurrentFrameBgra32(BackendHandle* h, uint8_t* dst, int dst_stride, int* width, int* height,
                                      int* stride);
// YUV planes and the colour space are offered for MediaFoundation only; DirectShow frames can be
// copied as BGRA alone.
int MediaFoundation_CopyCurrentFrameYuv420(BackendHandle* h, uint8_t* y, int y_stride, uint8_t* u, int u_stride,
                                           uint8_t* v, int v_stride, int* width, int* height, int* y_stride_out,
                                           int* u_stride_out, int* v_stride_out);
int MediaFoundation_GetCurrentFrameColorSpace(BackendHandle* h);

/* Transparent pairs: a colour movie and an alpha movie (green = opacity). */
MoviePair* TXMovie_PairOpen(const char16_t* color_path, const char16_t* alpha_path, int loop);
// Each movie has its own path and range, so both may lie in one container file.
MoviePair* TXMovie_PairOpenRange(const char16_t* color_path, uint64_t color_offset, uint64_t color_length,
                                 const char16_t* alpha_path, uint64_t alpha_offset, uint64_t alpha_length, int loop);
void TXMovie_PairClose(MoviePair* pair);
void TXMovie_PairPause(MoviePair* pair, int pause);
int32_t TXMovie_PairGetState(MoviePair* pair);
// last_index goes in by value and the frame's index comes back through `index`, so the caller
// keeps that value between calls.
int32_t TXMovie_PairCopyFrame(MoviePair* pair, uint8_t* dst, int dst_stride, int dst_size, int last_index,
                              int* width, int* height, int* index);

#ifdef __cplusplus
}
#endif
