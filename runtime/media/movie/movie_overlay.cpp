/*
 * Brings the movie library's current picture into the render core's overlay texture. Each
 * CopyFrameTo call finds the loaded library, resolves its exports if the module changed, and
 * uploads the frame only when it differs from the last one, as I420 where possible and otherwise
 * as BGRA. One OverlayPumpState holds the exports and what was last uploaded; GetInfo reads from
 * it. The upload functions receive a callback, through which the library writes the pixels
 * straight into the destination they supply.
 */
#include "runtime/media/movie/movie_overlay.h"

#include <cstdint>
#include <cstdio>

#include "platform/module.h"
#include "runtime/core/diag_log.h"
#include "runtime/media/movie/movie_dll_binding.h"
#include "runtime/render/render_core.h"

namespace torvex::MovieOverlay {
namespace {

using IsPlayingFn = int (*)();
using FrameSizeFn = int (*)(int* width, int* height);
using FrameIndexFn = int (*)(std::uint64_t* index);
using ColorSpaceFn = int (*)();
using BackendTagFn = int (*)(int* tag);
using CopyBgraFn = int (*)(std::uint8_t* dst, int dst_stride, int* width, int* height, int* stride);
using CopyI420Fn = int (*)(std::uint8_t* y, int y_stride, std::uint8_t* u, int u_stride, std::uint8_t* v,
                           int v_stride, int* width, int* height, int* y_stride_out, int* u_stride_out,
                           int* v_stride_out);

// Matches case 1 in GetInfo. Frames of this backend are not tried as I420.
constexpr int kMediaFoundationTag = 1;

// The module handle is the key of this cache: the pointers belong to that module only, and any of
// them may be null.
struct Library {
  ModuleHandle module = nullptr;
  IsPlayingFn isPlaying = nullptr;
  FrameSizeFn frameSize = nullptr;
  FrameIndexFn frameIndex = nullptr;
  ColorSpaceFn colorSpace = nullptr;
  BackendTagFn backendTag = nullptr;
  CopyBgraFn copyBgra = nullptr;
  CopyI420Fn copyI420 = nullptr;
};

struct OverlayPumpState {
  Library lib;
  bool showing = false;
  // The largest value means that no index is known, so it compares as changed.
  std::uint64_t lastIndex = UINT64_MAX;
  int width = 0;
  int height = 0;
  // Only string literals are stored here, so the bare pointer stays valid.
  const char* path = "";
  bool loggedI420 = false;
  bool loggedBgra = false;
};

OverlayPumpState& Pump() {
  static OverlayPumpState state;
  return state;
}

template <typename Fn>
Fn Export(ModuleHandle module, const char* name) {
  return reinterpret_cast<Fn>(GetProcAddressSafe(module, name));
}

/// The movie library: the binding's module, else a loaded txmovie, else a
/// loaded veltheora.
ModuleHandle FindLibrary() {
  if (ModuleHandle m = MovieDllBinding::Instance().Module(); m != nullptr) return m;
  if (ModuleHandle m = GetLoadedModule("txmovie.dll"); m != nullptr) return m;
  return GetLoadedModule("veltheora.dll");
}

const Library& Resolve(ModuleHandle module) {
  Library& lib = Pump().lib;
  // Also covers a null module on an empty cache, where all the pointers are null already.
  if (lib.module == module) return lib;
  // Starts from an empty set, so an export missing in the new library cannot keep the old
  // library's pointer.
  lib = Library{};
  lib.module = module;
  if (module == nullptr) return lib;
  lib.isPlaying = Export<IsPlayingFn>(module, "Movie_IsPlaying");
  lib.frameSize = Export<FrameSizeFn>(module, "Movie_GetCurrentFrameSize");
  lib.frameIndex = Export<FrameIndexFn>(module, "Movie_GetCurrentFrameIndex");
  lib.colorSpace = Export<ColorSpaceFn>(module, "Movie_GetCurrentFrameColorSpace");
  lib.backendTag = Export<BackendTagFn>(module, "Movie_GetActiveBackendTag");
  lib.copyBgra = Export<CopyBgraFn>(module, "Movie_CopyCurrentFrameBgra32");
  lib.copyI420 = Export<CopyI420Fn>(module, "Movie_CopyCurrentFrameYuv420");
  return lib;
}

// Gives -1 both when the export is missing and when the query fails, which GetInfo shows as
// "Unknown".
int BackendTag(const Library& lib) {
  int tag = -1;
  if (lib.backendTag == nullptr || lib.backendTag(&tag) == 0) return -1;
  return tag;
}

// The outputs are written only on success. copyBgra is not tested here because CopyFrameTo
// installs this callback only when it exists.
bool CopyBgra(std::uint8_t* dest, std::uint32_t pitch, std::uint32_t* width, std::uint32_t* height,
              std::uint32_t* stride, void* user) {
  const Library& lib = *static_cast<const Library*>(user);
  int w = 0, h = 0, s = 0;
  if (lib.copyBgra(dest, static_cast<int>(pitch), &w, &h, &s) == 0) return false;
  *width = static_cast<std::uint32_t>(w);
  *height = static_cast<std::uint32_t>(h);
  *stride = static_cast<std::uint32_t>(s);
  return true;
}

bool CopyI420(std::uint8_t* y, std::uint32_t y_pitch, std::uint8_t* u, std::uint32_t u_pitch, std::uint8_t* v,
              std::uint32_t v_pitch, std::uint32_t* outs, void* user) {
  const Library& lib = *static_cast<const Library*>(user);
  int w = 0, h = 0, ys = 0, us = 0, vs = 0;
  if (lib.copyI420(y, static_cast<int>(y_pitch), u, static_cast<int>(u_pitch), v, static_cast<int>(v_pitch), &w, &h,
                   &ys, &us, &vs) == 0) {
    return false;
  }
  // The order in outs is fixed: width, height, then the strides of Y, U and V.
  const int values[5] = {w, h, ys, us, vs};
  for (int i = 0; i < 5; ++i) outs[i] = static_cast<std::uint32_t>(values[i]);
  return true;
}

/// The colour space the library reports (outside 0..2 reads as 0); without
/// the query, 1 for HD frames and 0 below.
int ColorSpaceOf(const Library& lib, int width, int height) {
  // Both limits must be met: 1280x720 gives 1, while 1920x600 gives 0.
  if (lib.colorSpace == nullptr) return width >= 1280 && height >= 720 ? 1 : 0;
  const int value = lib.colorSpace();
  return value >= 0 && value <= 2 ? value : 0;
}

// The overlay is released only if this code put a frame there, so another user's overlay is left
// alone. Clearing lastIndex makes the next movie's first frame count as new, even if its index
// equals the last one shown.
void Release(RenderCore& core) {
  OverlayPumpState& pump = Pump();
  if (pump.showing) core.ReleaseOverlay();
  pump.showing = false;
  pump.lastIndex = UINT64_MAX;
  pump.width = pump.height = 0;
}

}  // namespace

void CopyFrame() { CopyFrameTo(GetRenderCore()); }

void CopyFrameTo(RenderCore& core) {
  OverlayPumpState& pump = Pump();
  const Library& lib = Resolve(FindLibrary());
  if (lib.isPlaying == nullptr || lib.frameSize == nullptr || lib.isPlaying() == 0) {
    Release(core);
    return;
  }
  int width = 0, height = 0;
  std::uint64_t index = UINT64_MAX;
  // The picture shown so far stays up while the library has no frame to give.
  if (lib.frameSize(&width, &height) == 0 || width <= 0 || height <= 0) return;  // no frame yet
  if (lib.frameIndex != nullptr) lib.frameIndex(&index);
  // If index 41 was shown and 41 comes again at the same size, the upload is skipped. Without an
  // index export the value stays at its maximum and every call uploads.
  const bool changed = !pump.showing || index == UINT64_MAX || index != pump.lastIndex || width != pump.width ||
                       height != pump.height;
  if (changed) {
    bool copied = false;
    const bool i420 =
        lib.copyI420 != nullptr && !core.IsUsingWarp() && BackendTag(lib) != kMediaFoundationTag;
    if (i420) {
      // The callback data is a plain void pointer, hence the const_cast; CopyI420 turns it back
      // into a const reference.
      copied = core.UpdateOverlayTextureFromYuv420WithCallback(width, height, &CopyI420, const_cast<Library*>(&lib),
                                                               ColorSpaceOf(lib, width, height));
      if (copied) {
        pump.path = "I420";
        if (!pump.loggedI420) DiagLog::Write("[MovieOverlay] フレームを I420 で転送");
        pump.loggedI420 = true;
      }
    }
    // Reached when I420 was ruled out and also when its upload failed.
    if (!copied && lib.copyBgra != nullptr) {
      copied = core.UpdateOverlayTextureFromBgra32WithCallback(width, height, &CopyBgra, const_cast<Library*>(&lib));
      if (copied) {
        pump.path = "BGRA";
        if (!pump.loggedBgra) DiagLog::Write("[MovieOverlay] フレームを BGRA で転送");
        pump.loggedBgra = true;
      }
    }
    // The state is left as it was, so the same frame is tried again on the next call.
    if (!copied) return;
    pump.showing = true;
    pump.lastIndex = index;
    pump.width = width;
    pump.height = height;
  }
  // A movie frame never runs on the overlay's own timeline.
  core.ClearOverlayTiming();
}

// The outputs stay untouched when nothing is shown. The size is that of the last upload, while the
// backend is asked for at the time of the call.
bool GetInfo(std::string* backend, int* width, int* height) {
  const OverlayPumpState& pump = Pump();
  if (!pump.showing) return false;
  switch (BackendTag(pump.lib)) {
    case 0: *backend = "DirectShow"; break;
    case 1: *backend = "MediaFoundation"; break;
    case 2: *backend = "Theora"; break;
    default: *backend = "Unknown"; break;
  }
  *width = pump.width;
  *height = pump.height;
  return true;
}

// Answers -1 without the export, 0 when there is no current frame, and 1 with the index stored.
// The output is written only in the last case.
int CurrentFrameIndex(std::uint64_t* index) {
  const Library& lib = Resolve(FindLibrary());
  if (lib.frameIndex == nullptr) return -1;
  std::uint64_t value = UINT64_MAX;
  if (lib.frameIndex(&value) == 0 || value == UINT64_MAX) return 0;
  *index = value;
  return 1;
}

const char* LastPathForTest() { return Pump().path; }

// Also empties the export cache, so the next call resolves the library again. The render core's
// overlay is not released here.
void ResetForTest() { Pump() = OverlayPumpState{}; }

}  // namespace torvex::MovieOverlay
