#include "runtime/plugins/live2d_bridge.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/gpu.h"
#include "runtime/core/diag_log.h"
#include "runtime/plugins/live2d_private.h"
#include "runtime/plugins/plugin_loader.h"
#include "runtime/render/render_core.h"
#include "runtime/render/render_device.h"
#include "runtime/storage/pack_archive.h"
#include "runtime/storage/path_forms.h"
#include "runtime/storage/storage_resolver.h"

namespace torvex {
namespace live2d {
namespace {

constexpr int kCanvasCount = kLive2DMaxCanvases;
constexpr float kDesignWidth = 1280.0f;
constexpr float kDesignHeight = 720.0f;
// Canvases wider than this cost more memory than any output needs.
constexpr float kMaxCanvasWidth = 4096.0f;
constexpr float kClampedScale = 3.2f;
// A window dragged to a new size passes through many sizes; the canvases
// are rebuilt only once the size has held this long.
constexpr std::uint64_t kResizeSettleMs = 400;

struct Live2DBridge {
  std::uint64_t read_time_ms = 0;
  int read_count = 0;
  Live2DExports exports;
  bool bound = false;
  int texture_ids[kCanvasCount] = {};
  // Only compared, never used: the library owns its textures.
  const GpuTexture* resources[kCanvasCount] = {};
  std::uint32_t device_generation = 0;
  // The old device is about to go: the library was shut down with it and
  // is built again on the new one.
  bool rebuild_pending = false;
  // The models and layers as they were before that shutdown; the rebuilt
  // library is given them again.
  std::vector<std::uint8_t> rebuild_snapshot;
  int sound_mode = 1;
  int logged_output_w = -1;
  int logged_output_h = -1;
  int pending_w = 0;
  int pending_h = 0;
  std::uint64_t pending_since_ms = 0;
};

Live2DBridge& Bridge() {
  static Live2DBridge* bridge = new Live2DBridge();  // never destroyed: callbacks may come late
  return *bridge;
}

Live2DSoundHooks& SoundHooks() {
  static Live2DSoundHooks hooks;
  return hooks;
}

Live2DHostCallbacks MakeCallbacks() {
  Live2DHostCallbacks callbacks{};
  callbacks.readAsset = &Live2DReadAssetCallback;
  callbacks.freeAsset = &Live2DFreeCallback;
  callbacks.log = &Live2DLogCallback;
  callbacks.user = &Bridge();
  callbacks.playSound = &Live2DSoundCallback;
  return callbacks;
}

template <typename Fn>
void BindLive2DExport(ModuleHandle module, const char* name, Fn* slot, bool* all) {
  *slot = reinterpret_cast<Fn>(GetProcAddressSafe(module, name));
  if (*slot == nullptr) *all = false;
}

bool BindAllLive2DExports(ModuleHandle module, Live2DExports* e) {
  bool all = true;
#define TORVEX_BIND_LIVE2D(field) BindLive2DExport(module, "Live2D_" #field, &e->field, &all)
  TORVEX_BIND_LIVE2D(GetApiVersion);
  TORVEX_BIND_LIVE2D(Init);
  TORVEX_BIND_LIVE2D(Shutdown);
  TORVEX_BIND_LIVE2D(IsInitialized);
  TORVEX_BIND_LIVE2D(SetDesignSize);
  TORVEX_BIND_LIVE2D(GetCanvasSize);
  TORVEX_BIND_LIVE2D(SetCanvasCount);
  TORVEX_BIND_LIVE2D(GetCanvasCount);
  TORVEX_BIND_LIVE2D(ResizeCanvas);
  BindLive2DExport(module, "Live2D_GetCanvasD3D12ResourceAt", &e->GetCanvasResourceAt, &all);
  TORVEX_BIND_LIVE2D(GetCanvasGLTextureAt);
  TORVEX_BIND_LIVE2D(SetModelCanvas);
  TORVEX_BIND_LIVE2D(GetModelCanvas);
  TORVEX_BIND_LIVE2D(LoadModel);
  TORVEX_BIND_LIVE2D(RemoveModel);
  TORVEX_BIND_LIVE2D(RemoveAll);
  TORVEX_BIND_LIVE2D(HasModel);
  TORVEX_BIND_LIVE2D(GetModelCount);
  TORVEX_BIND_LIVE2D(SetPlacement);
  TORVEX_BIND_LIVE2D(GetPlacement);
  TORVEX_BIND_LIVE2D(PlayMotion);
  TORVEX_BIND_LIVE2D(PlayRandomMotion);
  TORVEX_BIND_LIVE2D(StopMotion);
  TORVEX_BIND_LIVE2D(IsMotionFinished);
  TORVEX_BIND_LIVE2D(SetExpression);
  TORVEX_BIND_LIVE2D(SetRandomExpression);
  TORVEX_BIND_LIVE2D(GetExpression);
  TORVEX_BIND_LIVE2D(GetCurrentMotion);
  TORVEX_BIND_LIVE2D(SetParam);
  TORVEX_BIND_LIVE2D(AddParam);
  TORVEX_BIND_LIVE2D(GetParam);
  TORVEX_BIND_LIVE2D(SetDrag);
  TORVEX_BIND_LIVE2D(SetLipSync);
  TORVEX_BIND_LIVE2D(SetAutoBlink);
  TORVEX_BIND_LIVE2D(SetAutoBreath);
  TORVEX_BIND_LIVE2D(GetAutoBlink);
  TORVEX_BIND_LIVE2D(GetAutoBreath);
  TORVEX_BIND_LIVE2D(HitTest);
  TORVEX_BIND_LIVE2D(Update);
  TORVEX_BIND_LIVE2D(Render);
#undef TORVEX_BIND_LIVE2D
  return all;
}

// Forgets the canvas textures without releasing them: after a device loss
// the render core has dropped every id already.
void ForgetCanvasTextures() {
  Live2DBridge& b = Bridge();
  for (int i = 0; i < kCanvasCount; ++i) {
    b.texture_ids[i] = 0;
    b.resources[i] = nullptr;
  }
}

// The library's textures live on our device and may not outlive it: shut
// the library down before a recovery or the render core's end destroys it.
void WatchDeviceRelease() {
  GetRenderCore().AddDeviceReleaseListener(&Bridge(), [] {
    Live2DBridge& b = Bridge();
    // Once is enough: the rebuild on the new device watches again.
    GetRenderCore().RemoveDeviceReleaseListener(&b);
    if (!IsLive2DLive()) return;
    b.rebuild_snapshot = Live2DSaveState();
    ForgetCanvasTextures();
    b.exports.Shutdown();
    b.rebuild_pending = true;
  });
}

// The texture the library reports for a canvas; the library hands out its
// own reference, the render core takes one of its own.
GpuTexturePtr CanvasTexture(int index) {
  void* resource = Bridge().exports.GetCanvasResourceAt(index);
  if (resource == nullptr) return nullptr;
  return *static_cast<const GpuTexturePtr*>(resource);
}

}  // namespace

const Live2DExports& Exports() { return Bridge().exports; }

const Live2DSoundHooks& Hooks() { return SoundHooks(); }

std::string ExeFolderTrimmed() {
  std::string exe = GetExeFolder();
  while (!exe.empty() && (exe.back() == '/' || exe.back() == '\\')) exe.pop_back();
  return exe;
}

}  // namespace live2d

using live2d::Bridge;

bool BindLive2DDll() {
  live2d::Live2DBridge& b = Bridge();
  if (b.bound) return true;
  ModuleHandle module = EnsurePluginLoaded("vellive2d.dll");
  if (module == nullptr) return false;
  live2d::Live2DExports exports;
  // A refused library stays unbound: the next call asks again and says again
  // why (the log's bound per source keeps a caller of every frame in check).
  if (!live2d::BindAllLive2DExports(module, &exports)) {
    Live2DLog("[Live2D] vellive2d の口が揃っていない（版が違う？）\n");
    return false;
  }
  const int version = exports.GetApiVersion();
  if (version != kLive2DApiVersion) {
    Live2DLog("[Live2D] vellive2d の版が違う（DLL=%d / エンジン=%d）\n", version, kLive2DApiVersion);
    return false;
  }
  b.exports = exports;
  b.bound = true;
  return true;
}

bool Live2DIsAvailable() { return BindLive2DDll(); }

bool IsLive2DLive() {
  const live2d::Live2DBridge& b = Bridge();
  return b.bound && b.exports.IsInitialized() != 0;
}

bool EnsureLive2DReady() {
  if (!BindLive2DDll()) return false;
  live2d::Live2DBridge& b = Bridge();
  if (b.exports.IsInitialized() != 0) return true;
  RenderCore& core = GetRenderCore();
  GpuDevice* device = core.IsInitialized() ? core.GetD3D12Device() : nullptr;
  if (device == nullptr) return false;
  // Our device submits for itself: its one queue is named by the device.
  Live2DDeviceInfo info{kLive2DDeviceKindVulkan, device, device};
  int width = 0;
  int height = 0;
  ComputeLive2DCanvasSize(&width, &height);
  const std::string folder = FindLive2DShaderFolder();
  const Live2DHostCallbacks callbacks = live2d::MakeCallbacks();
  if (b.exports.Init(&info, width, height, &callbacks, folder.c_str()) == 0) return false;
  b.exports.SetDesignSize(live2d::kDesignWidth, live2d::kDesignHeight);
  live2d::ForgetCanvasTextures();
  if (!SyncLive2DCanvasTextures()) {
    b.exports.Shutdown();
    return false;
  }
  b.device_generation = core.GetDeviceGeneration();
  b.rebuild_pending = false;
  live2d::WatchDeviceRelease();
  Live2DLog("[Live2D] init: canvas texture=%d (%dx%d)\n", b.texture_ids[0], width, height);
  return true;
}

bool Live2DInit() { return EnsureLive2DReady(); }

void ComputeLive2DCanvasSizeFor(int output_width, int output_height, int* width, int* height) {
  int w = 1280;
  int h = 720;
  if (output_width > 0 && output_height > 0) {
    float s = std::max(static_cast<float>(output_width) / live2d::kDesignWidth,
                       static_cast<float>(output_height) / live2d::kDesignHeight);
    s = std::max(s, 0.5f);
    if (s * live2d::kDesignWidth > live2d::kMaxCanvasWidth) s = live2d::kClampedScale;
    w = std::max(2, static_cast<int>(s * live2d::kDesignWidth + 0.5f));
    h = std::max(2, static_cast<int>(s * live2d::kDesignHeight + 0.5f));
  }
  live2d::Live2DBridge& b = Bridge();
  if (output_width != b.logged_output_w || output_height != b.logged_output_h) {
    b.logged_output_w = output_width;
    b.logged_output_h = output_height;
    Live2DLog("[Live2D] 出力=%dx%d → 画布の望み=%dx%d\n", output_width, output_height, w, h);
  }
  *width = w;
  *height = h;
}

void ComputeLive2DCanvasSize(int* width, int* height) {
  int ow = 0;
  int oh = 0;
  RenderCore& core = GetRenderCore();
  RenderCoreDevice* device = core.IsInitialized() ? core.GetDevice() : nullptr;
  if (device != nullptr && device->SwapChain() != nullptr) {
    ow = static_cast<int>(device->SwapChain()->Width());
    oh = static_cast<int>(device->SwapChain()->Height());
  }
  ComputeLive2DCanvasSizeFor(ow, oh, width, height);
}

std::string FindLive2DShaderFolder() {
  static constexpr const char* kPrefixes[] = {"data4/live2d/FrameworkShaders/", "data8/live2d/FrameworkShaders/"};
  static constexpr const char* kFiles[] = {"CubismEffect.fx", "FragShaderSrc.frag"};
  const std::string exe = live2d::ExeFolderTrimmed();
  for (const char* prefix : kPrefixes) {
    for (const char* file : kFiles) {
      if (FileExists(exe + "/GameData/" + prefix + file)) return prefix;
    }
  }
  return kPrefixes[0];
}

bool SyncLive2DCanvasTextures() {
  if (!IsLive2DLive()) return false;
  live2d::Live2DBridge& b = Bridge();
  int width = 0;
  int height = 0;
  b.exports.GetCanvasSize(&width, &height);
  const int n = b.exports.GetCanvasCount();
  RenderCore& core = GetRenderCore();
  for (int i = 0; i < live2d::kCanvasCount; ++i) {
    GpuTexturePtr texture = i < n ? live2d::CanvasTexture(i) : nullptr;
    if (texture.get() == b.resources[i]) {
      if (texture == nullptr || b.texture_ids[i] > 0) continue;
      b.texture_ids[i] = 0;
    } else {
      if (b.texture_ids[i] > 0) core.ReleaseTexture(b.texture_ids[i]);
      b.texture_ids[i] = 0;
      b.resources[i] = texture.get();
      if (texture == nullptr) continue;
    }
    const int id = core.RegisterTexture(texture, width, height);
    if (id <= 0) {
      b.resources[i] = nullptr;
      if (i == 0) return false;
      continue;
    }
    b.texture_ids[i] = id;
  }
  return b.texture_ids[0] > 0;
}

bool Live2DCheckDevice() {
  live2d::Live2DBridge& b = Bridge();
  const bool live = IsLive2DLive();
  if (!live && !b.rebuild_pending) return false;
  const std::uint32_t now = GetRenderCore().GetDeviceGeneration();
  if (now == b.device_generation) return live;
  Live2DLog("[Live2D] デバイスが作り直された（世代 %u → %u）。Live2D を作り直す\n", b.device_generation, now);
  if (live) b.rebuild_snapshot = Live2DSaveState();
  const std::vector<std::uint8_t> snapshot = std::move(b.rebuild_snapshot);
  b.rebuild_snapshot.clear();
  live2d::ForgetCanvasTextures();
  if (live) b.exports.Shutdown();
  b.rebuild_pending = false;
  // The new library has no models: they are loaded again, placed and put
  // back on their canvases as a save would be.
  if (EnsureLive2DReady()) Live2DRestoreState(snapshot);
  return IsLive2DLive();
}

void Live2DFrameUpdate(float delta_ms) {
  if (!Live2DCheckDevice()) return;
  live2d::Live2DBridge& b = Bridge();
  int cw = 0;
  int ch = 0;
  b.exports.GetCanvasSize(&cw, &ch);
  int ww = 0;
  int wh = 0;
  ComputeLive2DCanvasSize(&ww, &wh);
  if (cw == ww && ch == wh) {
    b.pending_w = 0;
    b.pending_h = 0;
  } else if (ww != b.pending_w || wh != b.pending_h) {
    b.pending_w = ww;
    b.pending_h = wh;
    b.pending_since_ms = NowMs();
    Live2DLog("[Live2D] 出力の大きさが変わった: 画布 %dx%d → %dx%d（落ち着いたら作り直す）\n", cw, ch, ww, wh);
  } else if (NowMs() - b.pending_since_ms >= live2d::kResizeSettleMs) {
    if (b.exports.ResizeCanvas(ww, wh) != 0) {
      SyncLive2DCanvasTextures();
      Live2DLog("[Live2D] 画布を作り直した: %dx%d → %dx%d\n", cw, ch, ww, wh);
    } else {
      Live2DLog("[Live2D] 画布の作り直しに失敗（%dx%d）\n", ww, wh);
    }
  }
  // Actions due this frame change the models before the library moves them.
  Live2DTickSync(delta_ms);
  b.exports.Update(delta_ms);
}

int Live2DRender() {
  if (!Live2DCheckDevice()) return 0;
  if (Bridge().exports.Render() == 0) return 0;
  return Bridge().texture_ids[0];
}

void Live2DShutdown() {
  if (!IsLive2DLive()) return;
  live2d::Live2DBridge& b = Bridge();
  const std::uint64_t start = NowMs();
  for (int i = 0; i < live2d::kCanvasCount; ++i) {
    if (b.texture_ids[i] > 0) GetRenderCore().ReleaseTexture(b.texture_ids[i]);
  }
  live2d::ForgetCanvasTextures();
  b.exports.Shutdown();
  // Nothing of the library is left on the device; the library itself may
  // be unloaded before the device goes.
  GetRenderCore().RemoveDeviceReleaseListener(&b);
  Live2DLog("[Live2D] shutdown: %llums\n", static_cast<unsigned long long>(NowMs() - start));
}

void Live2DLog(const char* format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  DiagLog::Write(line);
}

int Live2DCanvasTextureIdAt(int canvas) {
  if (canvas < 0 || canvas >= live2d::kCanvasCount) return 0;
  return Bridge().texture_ids[canvas];
}

int Live2DGetMotionSoundMode() { return Bridge().sound_mode; }

void Live2DSetMotionSoundMode(int mode) { Bridge().sound_mode = std::clamp(mode, 0, 2); }

void SetLive2DSoundHooks(Live2DSoundHooks hooks) { live2d::SoundHooks() = std::move(hooks); }

std::uint64_t Live2DReadTimeMs() { return Bridge().read_time_ms; }
int Live2DReadCount() { return Bridge().read_count; }
void ResetLive2DReadStats() {
  Bridge().read_time_ms = 0;
  Bridge().read_count = 0;
}

void* Live2DReadAssetCallback(void* user, const char* path, std::int32_t* out_size) {
  if (out_size != nullptr) *out_size = 0;
  if (path == nullptr || *path == '\0') return nullptr;
  const std::uint64_t start = NowMs();
  std::string name(path);
  std::replace(name.begin(), name.end(), '\\', '/');
  // "//" was a network path ("\\server\share"): never a game file.
  bool refused = name.starts_with("//");
  if (!refused) {
    const std::size_t first = name.find_first_not_of('/');
    name.erase(0, first == std::string::npos ? name.size() : first);
    refused = !IsSafeRelativePath(name);
  }
  std::vector<std::uint8_t> data;
  if (refused) {
    ReportRefusedAssetName("Live2D の素材", name);
  } else {
    std::vector<std::string> candidates;
    const std::string exe = live2d::ExeFolderTrimmed();
    if (!exe.empty()) {
      candidates.push_back(exe + "/GameData/" + name);
      candidates.push_back(exe + "/" + name);
    }
    candidates.push_back("GameData/" + name);
    bool found = false;
    for (const std::string& candidate : candidates) {
      if (ReadWholeFile(candidate, &data) && !data.empty()) {
        found = true;
        break;
      }
    }
    if (!found && !(PackArchive::Instance().GetFileData(std::string_view(name), &data) && !data.empty())) {
      data.clear();
    }
  }
  void* buffer = nullptr;
  // The size crosses as an int: a larger file is not handed over at all.
  if (!data.empty() && data.size() <= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    buffer = std::malloc(data.size());
    if (buffer != nullptr) {
      std::memcpy(buffer, data.data(), data.size());
      if (out_size != nullptr) *out_size = static_cast<std::int32_t>(data.size());
    }
  }
  if (user != nullptr) {
    auto* b = static_cast<live2d::Live2DBridge*>(user);
    b->read_time_ms += NowMs() - start;
    b->read_count += 1;
  }
  return buffer;
}

void Live2DFreeCallback(void* /*user*/, void* buffer) { std::free(buffer); }

void Live2DLogCallback(void* /*user*/, const char* text) { Live2DLog("%s", text != nullptr ? text : ""); }

void Live2DSoundCallback(void* /*user*/, const char* /*text*/, const char* sound_path) {
  if (sound_path == nullptr || *sound_path == '\0') return;
  const Live2DSoundHooks& hooks = live2d::SoundHooks();
  switch (Bridge().sound_mode) {
    case 1:
      if (hooks.play_se) hooks.play_se(sound_path);
      break;
    case 2:
      if (hooks.play_voice) hooks.play_voice(sound_path);
      break;
    default:
      break;
  }
}

void ResetLive2DBridgeForTest() {
  GetRenderCore().RemoveDeviceReleaseListener(&Bridge());
  Bridge() = live2d::Live2DBridge{};
  live2d::ResetCanvasLayersForTest();
  live2d::ResetModelsForTest();
  live2d::SoundHooks() = Live2DSoundHooks{};
}

}  // namespace torvex
