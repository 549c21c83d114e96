// Owned players behind handles: the TXMovie_* family (HRESULT results) and
// the flat MediaFoundation_* / DirectShow_* families (1/0 results).
#include <algorithm>
#include <string>

#include "plugin/include/txmovie.h"
#include "plugin/movie/exports.h"
#include "plugin/movie/movie_facade.h"
#include "plugin/movie/movie_log.h"
#include "plugin/movie/movie_player.h"

// State behind one TXMovie_* handle, which owns its player. kind (1 or 0) must stay the value the
// player was built with, since it is passed along to several Player* helpers. Loading only fills
// path, offset, length and hint; TXMovie_Play hands them to the player. A length of 0 stands for
// no range.
struct TXMovieHandle {
  int kind = 1;
  txmovie::IMoviePlayer* player = nullptr;
  std::u16string path;
  bool has_path = false;
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
  std::u16string hint;
  bool loop = false;
  float opacity = 1.0f;
  TXMovieCallback callback = nullptr;
  void* callback_user = nullptr;
};

// Handle shared by both flat families, with kind telling them apart: 1 from
// MediaFoundation_Create, 0 from DirectShow_Create. Unlike TXMovieHandle it has no fields for a
// source range.
struct BackendHandle {
  int kind = 1;
  txmovie::IMoviePlayer* player = nullptr;
  std::u16string path;
  bool has_path = false;
  bool loop = false;
};

using namespace txmovie;

namespace {

// A new initialised player of `kind`, or null (the failed one is freed).
IMoviePlayer* NewInitialisedPlayer(int kind) {
  IMoviePlayer* player = NewFrameCopyPlayer(kind);
  if (player->Initialize()) return player;
  // Finalize runs even after a failed Initialize; Stop is left out, as nothing was played.
  player->Finalize();
  delete player;
  return nullptr;
}

// Stop comes before Finalize and delete comes last, so playback is ended before the player is torn
// down. Null is accepted.
void DestroyPlayer(IMoviePlayer* player) {
  if (player == nullptr) return;
  player->Stop();
  player->Finalize();
  delete player;
}

// Two results only: the reason for a player's failure is lost here. kInvalidArg comes from the
// callers' own argument checks.
std::int32_t Hr(bool ok) { return ok ? kOk : kFail; }

BackendHandle* CreateBackend(int kind) {
  IMoviePlayer* player = NewInitialisedPlayer(kind);
  if (player == nullptr) return nullptr;
  auto* h = new BackendHandle();
  h->kind = kind;
  h->player = player;
  return h;
}

// Gate for calls that belong to one family: a DirectShow handle given to MediaFoundation_Pause
// yields 0. Start, Stop, SeekMs, SetLoop, Destroy and the frame getters skip it and take either
// kind, which is why their DirectShow_* versions can simply forward.
bool OfKind(BackendHandle* h, int kind) { return h != nullptr && h->player != nullptr && h->kind == kind; }

}  // namespace

// No apartment to prepare on this platform: the players need nothing set up per thread.
TXMOVIE_EXPORT int32_t TXMovie_Initialize(void) { return kOk; }

// No list of handles is kept here, so handles still open need their own TXMovie_DestroyPlayer
// call.
TXMOVIE_EXPORT void TXMovie_Shutdown(void) { ResetFacade(); }

TXMOVIE_EXPORT const char* TXMovie_GetVersion(void) { return "1.1.0"; }

TXMOVIE_EXPORT TXMovieHandle* TXMovie_CreatePlayer(int use_media_foundation) {
  const int kind = use_media_foundation != 0 ? 1 : 0;
  IMoviePlayer* player = NewInitialisedPlayer(kind);
  if (player == nullptr) return nullptr;
  auto* h = new TXMovieHandle();
  h->kind = kind;
  h->player = player;
  return h;
}

TXMOVIE_EXPORT void TXMovie_DestroyPlayer(TXMovieHandle* h) {
  if (h == nullptr) return;
  DestroyPlayer(h->player);
  delete h;
}

// Only remembers the path; the file is not opened here, so a missing one shows up in TXMovie_Play
// at the earliest. A player already running is not touched.
TXMOVIE_EXPORT int32_t TXMovie_Load(TXMovieHandle* h, const char16_t* path) {
  if (h == nullptr || path == nullptr) return kInvalidArg;
  h->path = path;
  h->has_path = true;
  // Drops a range from an earlier TXMovie_LoadRange, which would otherwise be applied to the new
  // path.
  h->offset = h->length = 0;
  h->hint.clear();
  return kOk;
}

TXMOVIE_EXPORT int32_t TXMovie_LoadRange(TXMovieHandle* h, const char16_t* path, uint64_t offset, uint64_t length,
                                         const char16_t* kind_hint) {
  // Length 0 is refused because TXMovie_Play reads it as no range. An empty path is refused too,
  // unlike in TXMovie_Load. A refused call leaves the earlier source in place.
  if (h == nullptr || path == nullptr || path[0] == 0 || length == 0) return kInvalidArg;
  h->path = path;
  h->has_path = true;
  h->offset = offset;
  h->length = length;
  h->hint = WideOrEmpty(kind_hint);
  return kOk;
}

TXMOVIE_EXPORT int32_t TXMovie_Play(TXMovieHandle* h, int loop) {
  if (h == nullptr || h->player == nullptr || !h->has_path) return kFail;
  h->loop = loop != 0;
  // The range has to reach the player before Play starts it. After TXMovie_LoadRange with offset
  // 4096 and length 1000 the player gets both numbers and the hint; after TXMovie_Load the length
  // is 0 and this step is skipped.
  if (h->length != 0) h->player->SetSourceRange(h->offset, h->length, h->hint.c_str());
  // No window is involved: null is passed with a 1x1 rectangle at 0,0, and the caller fetches
  // pictures through the TXMovie_CopyFrame* calls.
  return Hr(h->player->Play(h->path.c_str(), nullptr, 0, 0, 1, 1, h->loop));
}

TXMOVIE_EXPORT void TXMovie_Stop(TXMovieHandle* h) {
  if (h != nullptr && h->player != nullptr) h->player->Stop();
}

TXMOVIE_EXPORT int32_t TXMovie_Pause(TXMovieHandle* h, int pause) {
  if (h == nullptr || h->player == nullptr) return kFail;
  return Hr(PlayerPause(h->player, h->kind, pause != 0));
}

TXMOVIE_EXPORT int32_t TXMovie_SeekMs(TXMovieHandle* h, int64_t ms) {
  if (h == nullptr || h->player == nullptr) return kFail;
  return Hr(h->player->SeekMs(ms));
}

// Passed to the player now and kept on the handle, but the next TXMovie_Play overwrites it with
// its own loop argument.
TXMOVIE_EXPORT int32_t TXMovie_SetLoop(TXMovieHandle* h, int loop) {
  if (h == nullptr || h->player == nullptr) return kFail;
  h->loop = loop != 0;
  h->player->SetLoop(h->loop);
  return kOk;
}

TXMOVIE_EXPORT int32_t TXMovie_SetSpeed(TXMovieHandle* h, double rate) {
  if (h == nullptr || h->player == nullptr) return kFail;
  return Hr(PlayerSetSpeed(h->player, h->kind, rate));
}

TXMOVIE_EXPORT int32_t TXMovie_SetVolume(TXMovieHandle* h, int volume) {
  if (h == nullptr || h->player == nullptr) return kFail;
  return Hr(h->player->SetVolume(volume));
}

// Needs only the handle, not a player. Values outside the range are pulled in: 1.5 is kept as 1,
// -0.2 as 0.
TXMOVIE_EXPORT int32_t TXMovie_SetOpacity(TXMovieHandle* h, float opacity) {
  if (h == nullptr) return kInvalidArg;
  h->opacity = std::clamp(opacity, 0.0f, 1.0f);
  return kOk;
}

TXMOVIE_EXPORT int32_t TXMovie_SetCallback(TXMovieHandle* h, TXMovieCallback callback, void* user) {
  if (h == nullptr) return kInvalidArg;
  h->callback = callback;
  h->callback_user = user;
  return kOk;
}

TXMOVIE_EXPORT int32_t TXMovie_GetFrameSize(TXMovieHandle* h, int* width, int* height) {
  if (h == nullptr || h->player == nullptr || width == nullptr || height == nullptr) return kInvalidArg;
  return Hr(h->player->GetCurrentFrameSize(width, height));
}

// There is no buffer size to check, so dst must have room for dst_stride times the frame height.
// TXMovie_CopyFrameBgra32Cap takes the size as well.
TXMOVIE_EXPORT int32_t TXMovie_CopyFrameBgra32(TXMovieHandle* h, uint8_t* dst, int dst_stride, int* width, int* height,
                                               int* stride) {
  if (h == nullptr || h->player == nullptr || dst == nullptr || width == nullptr || height == nullptr ||
      stride == nullptr) {
    return kInvalidArg;
  }
  return Hr(h->player->CopyCurrentFrameBgra32(dst, dst_stride, width, height, stride));
}

TXMOVIE_EXPORT int32_t TXMovie_CopyFrameBgra32Cap(TXMovieHandle* h, uint8_t* dst, int dst_stride, int dst_capacity,
                                                  int* width, int* height, int* stride) {
  // The capacity must be positive before the cast below: -1 would become the largest std::size_t
  // and pass for an endless buffer.
  if (h == nullptr || h->player == nullptr || dst == nullptr || width == nullptr || height == nullptr ||
      stride == nullptr || dst_capacity <= 0) {
    return kInvalidArg;
  }
  return Hr(h->player->CopyCurrentFrameBgra32Cap(dst, dst_stride, static_cast<std::size_t>(dst_capacity), width,
                                                 height, stride));
}

// 0 also covers a null handle and a failed query, so it cannot be told apart from a real 0.
TXMOVIE_EXPORT int64_t TXMovie_GetDurationMs(TXMovieHandle* h) {
  std::int64_t ms = 0;
  if (h == nullptr || h->player == nullptr || !PlayerGetDurationMs(h->player, &ms)) return 0;
  return ms;
}

TXMOVIE_EXPORT int64_t TXMovie_GetPositionMs(TXMovieHandle* h) {
  std::int64_t ms = 0;
  if (h == nullptr || h->player == nullptr || !PlayerGetPositionMs(h->player, &ms)) return 0;
  return ms;
}

TXMOVIE_EXPORT int TXMovie_IsPaused(TXMovieHandle* h) {
  return h != nullptr && h->player != nullptr && PlayerIsPaused(h->player, h->kind) ? 1 : 0;
}

TXMOVIE_EXPORT int TXMovie_IsPlaying(TXMovieHandle* h) {
  return h != nullptr && h->player != nullptr && PlayerIsPlaying(h->player, h->kind) ? 1 : 0;
}

// Decided by the kind stored at creation. The strings are literals, so they stay valid after the
// handle is destroyed and must not be freed.
TXMOVIE_EXPORT const char* TXMovie_GetBackendName(TXMovieHandle* h) {
  if (h == nullptr) return "None";
  return h->kind == 1 ? "MediaFoundation" : "DirectShow";
}

// The flat families.

TXMOVIE_EXPORT BackendHandle* MediaFoundation_Create(void) { return CreateBackend(1); }
TXMOVIE_EXPORT BackendHandle* DirectShow_Create(void) { return CreateBackend(0); }

// There is no kind check, so a handle is freed whichever family made it.
TXMOVIE_EXPORT void MediaFoundation_Destroy(BackendHandle* h) {
  if (h == nullptr) return;
  DestroyPlayer(h->player);
  delete h;
}
TXMOVIE_EXPORT void DirectShow_Destroy(BackendHandle* h) { MediaFoundation_Destroy(h); }

// Stores the path without opening the file: 1 means the handle fits the family and the path was
// not null, not that the file exists.
static int LoadFileOfKind(BackendHandle* h, const char16_t* path, int kind) {
  if (!OfKind(h, kind) || path == nullptr) return 0;
  h->path = path;
  h->has_path = true;
  return 1;
}
TXMOVIE_EXPORT int MediaFoundation_LoadFile(BackendHandle* h, const char16_t* path) { return LoadFileOfKind(h, path, 1); }
TXMOVIE_EXPORT int DirectShow_LoadFile(BackendHandle* h, const char16_t* path) { return LoadFileOfKind(h, path, 0); }

// Gives 0 until a file was loaded. The kind is not tested here; LoadFileOfKind already did so when
// it stored the path.
TXMOVIE_EXPORT int MediaFoundation_Start(BackendHandle* h, void* window, int x, int y, int width, int height, int loop) {
  if (h == nullptr || h->player == nullptr || !h->has_path) return 0;
  h->loop = loop != 0;
  return h->player->Play(h->path.c_str(), window, x, y, width, height, h->loop) ? 1 : 0;
}
TXMOVIE_EXPORT int DirectShow_Start(BackendHandle* h, void* window, int x, int y, int width, int height, int loop) {
  return MediaFoundation_Start(h, window, x, y, width, height, loop);
}

TXMOVIE_EXPORT void MediaFoundation_Stop(BackendHandle* h) {
  if (h != nullptr && h->player != nullptr) h->player->Stop();
}
TXMOVIE_EXPORT void DirectShow_Stop(BackendHandle* h) { MediaFoundation_Stop(h); }

TXMOVIE_EXPORT int MediaFoundation_Pause(BackendHandle* h, int pause) {
  return OfKind(h, 1) && PlayerPause(h->player, 1, pause != 0) ? 1 : 0;
}
TXMOVIE_EXPORT int DirectShow_Pause(BackendHandle* h, int pause) {
  return OfKind(h, 0) && PlayerPause(h->player, 0, pause != 0) ? 1 : 0;
}

TXMOVIE_EXPORT int MediaFoundation_SeekMs(BackendHandle* h, int64_t ms) {
  return h != nullptr && h->player != nullptr && h->player->SeekMs(ms) ? 1 : 0;
}
TXMOVIE_EXPORT int DirectShow_SeekMs(BackendHandle* h, int64_t ms) { return MediaFoundation_SeekMs(h, ms); }

// 1 reports only that the flag was handed over; no outcome is asked of the player.
TXMOVIE_EXPORT int MediaFoundation_SetLoop(BackendHandle* h, int loop) {
  if (h == nullptr || h->player == nullptr) return 0;
  h->loop = loop != 0;
  h->player->SetLoop(h->loop);
  return 1;
}
TXMOVIE_EXPORT int DirectShow_SetLoop(BackendHandle* h, int loop) { return MediaFoundation_SetLoop(h, loop); }

TXMOVIE_EXPORT int MediaFoundation_SetSpeed(BackendHandle* h, double rate) {
  return OfKind(h, 1) && PlayerSetSpeed(h->player, 1, rate) ? 1 : 0;
}
TXMOVIE_EXPORT int DirectShow_SetSpeed(BackendHandle* h, double rate) {
  return OfKind(h, 0) && PlayerSetSpeed(h->player, 0, rate) ? 1 : 0;
}

// The && makes the result exactly 1 or 0. A handle of the other family also gives 0, so 0 from an
// IsPaused call does not mean playing.
TXMOVIE_EXPORT int MediaFoundation_IsPaused(BackendHandle* h) { return OfKind(h, 1) && PlayerIsPaused(h->player, 1); }
TXMOVIE_EXPORT int DirectShow_IsPaused(BackendHandle* h) { return OfKind(h, 0) && PlayerIsPaused(h->player, 0); }
TXMOVIE_EXPORT int MediaFoundation_IsPlaying(BackendHandle* h) { return OfKind(h, 1) && PlayerIsPlaying(h->player, 1); }
TXMOVIE_EXPORT int DirectShow_IsPlaying(BackendHandle* h) { return OfKind(h, 0) && PlayerIsPlaying(h->player, 0); }

// Serves position as well as duration, chosen by the last argument. A wrong kind or a failed query
// returns 0, and whatever a failed query left in ms is not passed on.
static int64_t DurationOfKind(BackendHandle* h, int kind, bool position) {
  std::int64_t ms = 0;
  if (!OfKind(h, kind)) return 0;
  const bool ok = position ? PlayerGetPositionMs(h->player, &ms) : PlayerGetDurationMs(h->player, &ms);
  return ok ? ms : 0;
}
TXMOVIE_EXPORT int64_t MediaFoundation_GetDurationMs(BackendHandle* h) { return DurationOfKind(h, 1, false); }
TXMOVIE_EXPORT int64_t DirectShow_GetDurationMs(BackendHandle* h) { return DurationOfKind(h, 0, false); }
TXMOVIE_EXPORT int64_t MediaFoundation_GetPositionMs(BackendHandle* h) { return DurationOfKind(h, 1, true); }
TXMOVIE_EXPORT int64_t DirectShow_GetPositionMs(BackendHandle* h) { return DurationOfKind(h, 0, true); }

TXMOVIE_EXPORT int MediaFoundation_GetCurrentFrameSize(BackendHandle* h, int* width, int* height) {
  if (h == nullptr || h->player == nullptr || width == nullptr || height == nullptr) return 0;
  return h->player->GetCurrentFrameSize(width, height) ? 1 : 0;
}
TXMOVIE_EXPORT int DirectShow_GetCurrentFrameSize(BackendHandle* h, int* width, int* height) {
  return MediaFoundation_GetCurrentFrameSize(h, width, height);
}

TXMOVIE_EXPORT int MediaFoundation_GetCurrentFrameIndex(BackendHandle* h, uint64_t* index) {
  // Written before the other checks, so that even a null handle leaves UINT64_MAX, not an old
  // index, in the output. MfFrameStore gives the same value for no frame, by casting -1.
  if (index != nullptr) *index = UINT64_MAX;
  if (h == nullptr || h->player == nullptr || index == nullptr) return 0;
  return h->player->GetCurrentFrameIndex(index) ? 1 : 0;
}
TXMOVIE_EXPORT int DirectShow_GetCurrentFrameIndex(BackendHandle* h, uint64_t* index) {
  return MediaFoundation_GetCurrentFrameIndex(h, index);
}

TXMOVIE_EXPORT int MediaFoundation_CopyCurrentFrameBgra32(BackendHandle* h, uint8_t* dst, int dst_stride, int* width,
                                                          int* height, int* stride) {
  if (h == nullptr || h->player == nullptr || dst == nullptr || width == nullptr || height == nullptr ||
      stride == nullptr) {
    return 0;
  }
  return h->player->CopyCurrentFrameBgra32(dst, dst_stride, width, height, stride) ? 1 : 0;
}
TXMOVIE_EXPORT int DirectShow_CopyCurrentFrameBgra32(BackendHandle* h, uint8_t* dst, int dst_stride, int* width,
                                                     int* height, int* stride) {
  return MediaFoundation_CopyCurrentFrameBgra32(h, dst, dst_stride, width, height, stride);
}

TXMOVIE_EXPORT int MediaFoundation_CopyCurrentFrameYuv420(BackendHandle* h, uint8_t* y, int y_stride, uint8_t* u,
                                                          int u_stride, uint8_t* v, int v_stride, int* width,
                                                          int* height, int* y_stride_out, int* u_stride_out,
                                                          int* v_stride_out) {
  // The size and stride outputs are required at this level, although
  // MfFrameStore::CopyCurrentFrameYuv420 lets them be null. y, u and v each need room for their
  // stride times the plane's rows, as no capacity is passed.
  if (h == nullptr || h->player == nullptr || y == nullptr || u == nullptr || v == nullptr || width == nullptr ||
      height == nullptr || y_stride_out == nullptr || u_stride_out == nullptr || v_stride_out == nullptr) {
    return 0;
  }
  return h->player->CopyCurrentFrameYuv420(y, y_stride, u, u_stride, v, v_stride, width, height, y_stride_out,
                                           u_stride_out, v_stride_out)
             ? 1
             : 0;
}

TXMOVIE_EXPORT int MediaFoundation_GetCurrentFrameColorSpace(BackendHandle* h) {
  // A null handle gives 0, the same number MfFrameStore uses for BT.601, so 0 alone does not show
  // that a frame exists.
  if (h == nullptr || h->player == nullptr) return 0;
  return h->player->GetCurrentFrameColorSpace();
}
