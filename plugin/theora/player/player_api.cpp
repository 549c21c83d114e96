// The Theora_* exports: plain C functions over an opaque player handle. A null
// handle gives the failure value; no exception leaves an export.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "platform/text.h"
#include "plugin/include/veltheora.h"
#include "plugin/theora/player/theora_player.h"

// Marks a function to stay visible in the shared library even when the build hides symbols by
// default.
#define VELTHEORA_EXPORT __attribute__((visibility("default")))

using veltheora::TheoraPlayer;

namespace {

// A plain cast with no check: the handle has to be the very pointer Theora_Create returned and
// must not have been destroyed yet.
TheoraPlayer* P(void* handle) { return static_cast<TheoraPlayer*>(handle); }

// R is deduced from the failure value alone, so that argument also fixes the return type. A getter
// of 64-bit values must pass int64_t{0}: with a plain 0, R would be int and a large result would
// be narrowed.
template <typename R, typename F>
R Guard(void* handle, R failure, F&& body) {
  // The null test comes before body runs, so with a null handle the out parameters of an export
  // are left untouched.
  if (handle == nullptr) return failure;
  try {
    return body(*P(handle));
  } catch (...) {
    return failure;
  }
}

// The variant for exports without a result: a null handle or an exception simply ends the call.
template <typename F>
void GuardVoid(void* handle, F&& body) {
  if (handle == nullptr) return;
  try {
    body(*P(handle));
  } catch (...) {
  }
}

// Turns a bool into the 1 or 0 the C interface returns.
int32_t B(bool v) { return v ? 1 : 0; }

// Unqualified MaskRect is the public C record, not veltheora::MaskRect. Callers pass arrays of it,
// so a change of its size would shift each element after the first.
static_assert(sizeof(MaskRect) == 20);

// Copies member by member, because the two MaskRect types are unrelated and even name the last
// field differently: flag here, flags in the player.
veltheora::MaskRect ToPlayerRect(const MaskRect& r) {
  veltheora::MaskRect out;
  out.left = r.left;
  out.top = r.top;
  out.right = r.right;
  out.bottom = r.bottom;
  out.flags = r.flag;
  return out;
}

// Backs the pointer Theora_DumpState returns. With one string per thread, a dump on one thread
// does not overwrite text another thread is still reading.
thread_local std::string tDumpText;

}  // namespace

extern "C" {

// A failed allocation gives null through the nothrow new; an exception from the constructor is
// caught and gives null as well.
VELTHEORA_EXPORT void* Theora_Create(void) {
  try {
    return new (std::nothrow) TheoraPlayer();
  } catch (...) {
    return nullptr;
  }
}

// The destructor stops playback and frees the graphics objects before the memory goes. The handle
// is dangling afterwards and must not be passed to any export, this one included.
VELTHEORA_EXPORT void Theora_Destroy(void* player) {
  GuardVoid(player, [](TheoraPlayer& p) { delete &p; });
}

VELTHEORA_EXPORT int32_t Theora_LoadFileRange(void* player, const char16_t* path, int64_t offset, int64_t length) {
  // Tested before the string is built, since constructing a u16string from null is undefined. The
  // string itself is built inside the guarded body, so running out of memory there gives 0.
  if (path == nullptr) return 0;
  return Guard(player, 0, [&](TheoraPlayer& p) { return B(p.Load(std::u16string(path), offset, length)); });
}

// Offset and length 0 pass the sign check in Load and go to the demuxer unchanged.
VELTHEORA_EXPORT int32_t Theora_LoadFile(void* player, const char16_t* path) {
  return Theora_LoadFileRange(player, path, 0, 0);
}

// window must have been a TargetWindow* when it became a void*. The cast back adjusts nothing, so
// a pointer to a derived class with another base first would be misread. Any non-zero scaleMode
// counts as 1.
VELTHEORA_EXPORT int32_t Theora_Start(void* player, void* window, int32_t x, int32_t y, int32_t width,
                                      int32_t height, int32_t scaleMode, int32_t loop) {
  return Guard(player, 0, [&](TheoraPlayer& p) {
    return B(p.Start(static_cast<veltheora::TargetWindow*>(window), x, y, width, height, scaleMode != 0 ? 1 : 0,
                     loop != 0));
  });
}

VELTHEORA_EXPORT void Theora_Stop(void* player) {
  GuardVoid(player, [](TheoraPlayer& p) { p.Stop(); });
}

VELTHEORA_EXPORT int32_t Theora_Pause(void* player, int32_t pause) {
  return Guard(player, 0, [&](TheoraPlayer& p) { return B(p.SetPaused(pause != 0)); });
}

// During playback, 1 means the seek was queued, not that it has finished; see RequestSeek.
VELTHEORA_EXPORT int32_t Theora_SeekMs(void* player, int64_t ms) {
  return Guard(player, 0, [&](TheoraPlayer& p) { return B(p.RequestSeek(ms)); });
}

VELTHEORA_EXPORT int32_t Theora_StepFrame(void* player) {
  return Guard(player, 0, [](TheoraPlayer& p) { return B(p.StepFrame()); });
}

VELTHEORA_EXPORT int32_t Theora_OnResize(void* player, int32_t width, int32_t height) {
  return Guard(player, 0, [&](TheoraPlayer& p) { return B(p.OnResize(width, height)); });
}

// Writes the flag straight into the player, so it can be changed at any time and does not depend
// on a loaded file.
VELTHEORA_EXPORT int32_t Theora_SetLoop(void* player, int32_t loop) {
  return Guard(player, 0, [&](TheoraPlayer& p) {
    p.loop_.store(loop != 0);
    return 1;
  });
}

VELTHEORA_EXPORT int32_t Theora_SetLoopRange(void* player, int64_t startMs, int64_t endMs) {
  return Guard(player, 0, [&](TheoraPlayer& p) { return B(p.SetLoopRange(startMs, endMs)); });
}

VELTHEORA_EXPORT int32_t Theora_SetSpeed(void* player, double speed) {
  return Guard(player, 0, [&](TheoraPlayer& p) { return B(p.SetSpeed(speed)); });
}

VELTHEORA_EXPORT int32_t Theora_SetVolume(void* player, float volume) {
  return Guard(player, 0, [&](TheoraPlayer& p) { return B(p.SetVolume(volume)); });
}

VELTHEORA_EXPORT float Theora_GetVolume(void* player) {
  return Guard(player, 0.0f, [](TheoraPlayer& p) { return p.volume(); });
}

VELTHEORA_EXPORT int32_t Theora_SetMute(void* player, int32_t mute) {
  return Guard(player, 0, [&](TheoraPlayer& p) { return B(p.SetMuted(mute != 0)); });
}

VELTHEORA_EXPORT int32_t Theora_IsMuted(void* player) {
  return Guard(player, 0, [](TheoraPlayer& p) { return B(p.IsMuted()); });
}

// Only the pointer is stored, and the player calls the window through it later. The window object
// must therefore outlive its use as a target, or be replaced here first.
VELTHEORA_EXPORT int32_t Theora_SetTarget(void* player, void* window, int32_t x, int32_t y, int32_t width,
                                          int32_t height) {
  return Guard(player, 0, [&](TheoraPlayer& p) {
    p.hwnd_.store(static_cast<veltheora::TargetWindow*>(window));
    p.targetX_.store(x);
    p.targetY_.store(y);
    p.targetWidth_.store(width);
    p.targetHeight_.store(height);
    return 1;
  });
}

VELTHEORA_EXPORT int32_t Theora_SetScaleMode(void* player, int32_t mode) {
  return Guard(player, 0, [&](TheoraPlayer& p) {
    // The same folding as in Theora_Start: 0 stays 0, and any other value, such as 5 or -1,
    // becomes 1.
    p.scaleMode_.store(mode != 0 ? 1 : 0);
    return 1;
  });
}

VELTHEORA_EXPORT int32_t Theora_GetColorSpace(void* player) {
  return Guard(player, 0, [](TheoraPlayer& p) { return p.colorSpace(); });
}

VELTHEORA_EXPORT int32_t Theora_SetColorSpace(void* player, int32_t colorSpace) {
  return Guard(player, 0, [&](TheoraPlayer& p) {
    // Values other than 1 and 2 become 0, so 7 is stored as 0. Even a 0 counts as an explicit
    // choice and stops Load from picking by picture size.
    return B(p.SetColorSpace(colorSpace == 1 || colorSpace == 2 ? colorSpace : 0));
  });
}

VELTHEORA_EXPORT void Theora_SetCallbacks(void* player, const TheoraCallbacks* callbacks) {
  GuardVoid(player, [&](TheoraPlayer& p) { p.SetCallbacks(callbacks); });
}

VELTHEORA_EXPORT int32_t Theora_IsPlaying(void* player) {
  return Guard(player, 0, [](TheoraPlayer& p) { return B(p.IsPlaying()); });
}

VELTHEORA_EXPORT int32_t Theora_IsPaused(void* player) {
  return Guard(player, 0, [](TheoraPlayer& p) { return B(p.IsPaused()); });
}

VELTHEORA_EXPORT int32_t Theora_HasAudio(void* player) {
  // hasAudio() is a number in the player; comparing it with 0 keeps the result to 1 or 0.
  return Guard(player, 0, [](TheoraPlayer& p) { return B(p.hasAudio() != 0); });
}

VELTHEORA_EXPORT int32_t Theora_GetWidth(void* player) {
  // The picture size from the stream headers, which can be smaller than the coded frame, since
  // Theora codes whole 16-pixel blocks.
  return Guard(player, 0, [](TheoraPlayer& p) { return static_cast<int32_t>(p.decoder().info().pic_width); });
}

VELTHEORA_EXPORT int32_t Theora_GetHeight(void* player) {
  return Guard(player, 0, [](TheoraPlayer& p) { return static_cast<int32_t>(p.decoder().info().pic_height); });
}

VELTHEORA_EXPORT double Theora_GetFps(void* player) {
  return Guard(player, 0.0, [](TheoraPlayer& p) { return p.decoder().GetFps(); });
}

// The first call after a load opens the file and scans its end, so it can block on disk. Later
// calls return the cached value.
VELTHEORA_EXPORT int64_t Theora_GetDurationMs(void* player) {
  return Guard(player, int64_t{0}, [](TheoraPlayer& p) { return p.GetDurationMs(); });
}

VELTHEORA_EXPORT int64_t Theora_GetTotalFrames(void* player) {
  return Guard(player, int64_t{0}, [](TheoraPlayer& p) { return p.GetTotalFrames(); });
}

VELTHEORA_EXPORT int64_t Theora_GetPositionMs(void* player) {
  return Guard(player, int64_t{0}, [](TheoraPlayer& p) { return p.positionMs(); });
}

VELTHEORA_EXPORT int64_t Theora_GetFrameIndex(void* player) {
  return Guard(player, int64_t{0}, [](TheoraPlayer& p) { return p.frameIndex(); });
}

VELTHEORA_EXPORT int64_t Theora_GetDriftMs(void* player) {
  // Limits just the reported number: a drift of 1200 ms reads as 500 and -900 as -500, while the
  // scheduler keeps its own value.
  return Guard(player, int64_t{0},
               [](TheoraPlayer& p) { return std::clamp<int64_t>(p.scheduler().GetDriftMs(), -500, 500); });
}

VELTHEORA_EXPORT int32_t Theora_IsSynced(void* player) {
  return Guard(player, 0, [](TheoraPlayer& p) { return B(p.IsSynced()); });
}

// dstStride is in bytes and must be at least four times the width: 7680 for a picture 1920 wide.
// dst needs dstStride times height bytes, as its size is not passed and cannot be checked.
VELTHEORA_EXPORT int32_t Theora_CopyCurrentFrameBgra32(void* player, uint8_t* dst, int32_t dstStride,
                                                       int32_t* outWidth, int32_t* outHeight, int32_t* outStride) {
  return Guard(player, 0, [&](TheoraPlayer& p) {
    return B(p.CopyFrameBgra32(dst, dstStride, outWidth, outHeight, outStride));
  });
}

// The caller sizes the planes with rounding up. A 5x5 picture needs a y stride of at least 5 with
// 5 rows, and u and v strides of at least 3 with 3 rows each. The out strides repeat the ones
// passed in.
VELTHEORA_EXPORT int32_t Theora_CopyCurrentFrameYuv420(void* player, uint8_t* y, int32_t yStride, uint8_t* u,
                                                       int32_t uStride, uint8_t* v, int32_t vStride,
                                                       int32_t* outWidth, int32_t* outHeight, int32_t* outYStride,
                                                       int32_t* outUStride, int32_t* outVStride) {
  return Guard(player, 0, [&](TheoraPlayer& p) {
    return B(p.CopyFrameYuv420(y, yStride, u, uStride, v, vStride, outWidth, outHeight, outYStride, outUStride,
                               outVStride));
  });
}

VELTHEORA_EXPORT int32_t Theora_AddCuePoint(void* player, int64_t timeMs, void (*handler)(void* user), void* user) {
  return Guard(player, 0, [&](TheoraPlayer& p) { return B(p.AddCuePoint(timeMs, handler, user)); });
}

VELTHEORA_EXPORT void Theora_ClearCuePoints(void* player) {
  GuardVoid(player, [](TheoraPlayer& p) { p.ClearCuePoints(); });
}

// The window argument is ignored. The result belongs to the caller and comes from malloc, so it
// must be released with free, not delete.
VELTHEORA_EXPORT TheoraFrameBitmap* Theora_GetCurrentFrameBitmap(void* player, void* /*window*/) {
  return Guard(player, static_cast<TheoraFrameBitmap*>(nullptr), [](TheoraPlayer& p) -> TheoraFrameBitmap* {
    // The unique_ptr frees the intermediate surface on each way out, also when the malloc below
    // fails.
    const std::unique_ptr<veltheora::DibSurface> copy = p.GetFrameBitmap();
    if (!copy) return nullptr;
    // Widened before multiplying so that a large picture does not overflow int. A 1920x1080
    // surface with stride 7680 takes 8294400 bytes, any row padding included.
    const std::size_t bytes = static_cast<std::size_t>(copy->stride) * static_cast<std::size_t>(copy->height);
    // One block: the record, then the rows.
    auto* bitmap = static_cast<TheoraFrameBitmap*>(std::malloc(sizeof(TheoraFrameBitmap) + bytes));
    if (bitmap == nullptr) return nullptr;
    bitmap->width = copy->width;
    bitmap->height = copy->height;
    bitmap->stride = copy->stride;
    bitmap->bitsPerPixel = copy->bitsPerPixel;
    // The rows start right behind the record, so bits is never freed on its own and becomes
    // invalid together with the record.
    bitmap->bits = reinterpret_cast<uint8_t*>(bitmap + 1);
    std::memcpy(bitmap->bits, copy->bits(), bytes);
    return bitmap;
  });
}

VELTHEORA_EXPORT int32_t Theora_SetMaskRect(void* player, const MaskRect* rect) {
  return Guard(player, 0, [&](TheoraPlayer& p) {
    if (rect == nullptr) return B(p.SetMaskRect(nullptr));
    // The converted rectangle lives on this stack frame, so the pointer given to the player is
    // valid just for the call.
    const veltheora::MaskRect copy = ToPlayerRect(*rect);
    return B(p.SetMaskRect(&copy));
  });
}

// A null array or a count of 0 or less gives the player an empty list rather than a failure.
VELTHEORA_EXPORT int32_t Theora_SetMaskRects(void* player, const MaskRect* rects, int32_t count) {
  return Guard(player, 0, [&](TheoraPlayer& p) {
    std::vector<veltheora::MaskRect> list;
    if (rects != nullptr && count > 0) {
      list.reserve(static_cast<std::size_t>(count));
      for (int32_t i = 0; i < count; ++i) list.push_back(ToPlayerRect(rects[i]));
    }
    return B(p.SetMaskRects(list));
  });
}

VELTHEORA_EXPORT int32_t Theora_AnimateMaskRect(void* player, const MaskRect* from, const MaskRect* to,
                                                int32_t durationMs) {
  // Both ends are dereferenced for the conversion, so both must be present; there is no default
  // for either.
  if (from == nullptr || to == nullptr) return 0;
  return Guard(player, 0, [&](TheoraPlayer& p) {
    return B(p.AnimateMaskRect(ToPlayerRect(*from), ToPlayerRect(*to), durationMs));
  });
}

// The alias below refers to this function by its name in a string. Renaming it means changing that
// string too, and the alias needs the definition to stay in the same source file with C linkage.
VELTHEORA_EXPORT int32_t Theora_SetMaskBitmap(void* player, const MaskBitmap* bitmap) {
  return Guard(player, 0, [&](TheoraPlayer& p) {
    if (bitmap == nullptr) return B(p.SetMaskBitmap(nullptr));
    veltheora::MaskBitmap copy;
    copy.bitmap = bitmap->bitmap;
    // Exactly four entries are copied, so both MaskBitmap types must keep at least four in fields.
    std::copy_n(bitmap->fields, 4, copy.fields);
    return B(p.SetMaskBitmap(&copy));
  });
}

// A second export name of the same function.
VELTHEORA_EXPORT int32_t Theora_UpdateMaskBitmap(void* player, const MaskBitmap* bitmap)
    __attribute__((alias("Theora_SetMaskBitmap")));

VELTHEORA_EXPORT int32_t Theora_SetMaskBlendMode(void* player, int32_t mode) {
  return Guard(player, 0, [&](TheoraPlayer& p) { return B(p.SetMaskBlendMode(mode)); });
}

VELTHEORA_EXPORT int32_t Theora_SetMaskCombineMode(void* player, int32_t mode) {
  return Guard(player, 0, [&](TheoraPlayer& p) { return B(p.SetMaskCombineMode(mode)); });
}

VELTHEORA_EXPORT int32_t Theora_DrawTextOverlay(void* player, const char16_t* text, int32_t x, int32_t y,
                                                uint32_t color) {
  if (text == nullptr) return 0;
  return Guard(player, 0, [&](TheoraPlayer& p) { return B(p.DrawTextOverlay(std::u16string(text), x, y, color)); });
}

// Only text is required here; fontName goes on as a raw pointer, null included.
VELTHEORA_EXPORT int32_t Theora_DrawTextOverlayEx(void* player, const char16_t* text, int32_t x, int32_t y,
                                                  uint32_t color, const char16_t* fontName, int32_t height) {
  if (text == nullptr) return 0;
  return Guard(player, 0, [&](TheoraPlayer& p) {
    return B(p.DrawTextOverlayEx(std::u16string(text), x, y, color, fontName, height));
  });
}

// Does not use Guard, because a null handle still has to give readable text. The pointer is valid
// until the next dump on the same thread or until that thread ends, and must not be freed.
VELTHEORA_EXPORT const char* Theora_DumpState(void* player) {
  try {
    if (player == nullptr) {
      tDumpText = "TheoraPlayer { null }";
      return tDumpText.c_str();
    }
    TheoraPlayer& p = *P(player);
    // The text is built in a local stream and assigned at the end, so an exception halfway leaves
    // no partial dump in tDumpText.
    std::ostringstream out;
    out << std::boolalpha << "TheoraPlayer {\n"
        << "  path=" << torvex::WideToUtf8(p.path()) << ",\n"
        << "  playing=" << p.IsPlaying() << ",\n"
        << "  paused=" << p.IsPaused() << ",\n"
        << "  size=" << p.decoder().info().pic_width << "x" << p.decoder().info().pic_height << ",\n"
        << "  fps=" << p.decoder().GetFps() << ",\n"
        << "  frameIndex=" << p.frameIndex() << ",\n"
        << "  positionMs=" << p.positionMs() << ",\n"
        << "  volume=" << p.volume() << ",\n"
        << "  muted=" << p.IsMuted() << ",\n"
        << "  hasAudio=" << (p.hasAudio() != 0) << ",\n"
        << "  useDx12=" << p.useDx12() << "\n}";
    tDumpText = out.str();
  } catch (...) {
    // An exception gives an empty string, never a null pointer. clear() does not throw, so nothing
    // can escape from the handler.
    tDumpText.clear();
  }
  return tDumpText.c_str();
}

// No operation of the library records an error text.
VELTHEORA_EXPORT const char* Theora_GetLastError(void) { return ""; }

VELTHEORA_EXPORT const char* Theora_GetVersionString(void) { return "veltheora 1.1.0.0"; }

// The date and time are fixed when this source file is compiled. An incremental build that leaves
// it alone keeps the old stamp.
VELTHEORA_EXPORT const char* Theora_GetBuildInfo(void) { return "Release build, " __DATE__ " " __TIME__; }

}  // extern "C"
