/*
 * Connects the engine to the two animation DLLs: it resolves their exports into one static table
 * per family, then calls Init with the host's texture and drawing callbacks. The order is bind,
 * Init, optional host hooks and, for motion only, the GPU renderer; the flags in the table let
 * later calls skip what is done. The host side of the hooks is here too, reading pack files and
 * decoding images for the libraries. RefreshMotionGpuRenderer ties the motion renderer to the
 * current device generation, and the shutdown functions reset the tables so that a later Ensure
 * call starts again from binding.
 */
#include "runtime/plugins/motion_bindings.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/debug_output.h"
#include "platform/module.h"
#include "platform/text.h"
#include "plugin/include/velmotion.h"
#include "runtime/core/diag_log.h"
#include "runtime/core/work_key.h"
#include "runtime/plugins/model_draw.h"
#include "runtime/plugins/plugin_loader.h"
#include "runtime/render/frame_composition.h"
#include "runtime/render/image/image_loader.h"
#include "runtime/render/image/named_images.h"
#include "runtime/render/texture_registry.h"
#include "runtime/render/render_core.h"
#include "runtime/storage/pack_archive.h"
#include "runtime/storage/storage_resolver.h"

namespace torvex {
namespace {

// The slot's own type drives the cast, so the signature declared in the table must match the one
// in the DLL; the compiler cannot check this. Whatever the lookup yields is stored, null included.
template <typename Fn>
void BindName(ModuleHandle module, const char* name, Fn* slot) {
  *slot = reinterpret_cast<Fn>(GetProcAddressSafe(module, name));
}

// The least a library needs to be usable. Exports not named here are optional, so code that calls
// them has to test for null first.
bool HasRequired(const MotionLibraryExports& e) {
  return e.Init != nullptr && e.Shutdown != nullptr && e.LoadModel != nullptr && e.CreateInstance != nullptr &&
         e.Update != nullptr && e.Render != nullptr;
}

// The names both libraries export under their own prefix.
void BindCommon(ModuleHandle m, const std::string& p, MotionLibraryExports& e) {
  // Joins prefix and name, so "Anime_" and "Init" give "Anime_Init". Each joined string is a
  // temporary that lives until the end of its statement, long enough for the lookup that uses its
  // c_str().
  auto n = [&p](const char* name) { return p + name; };
  BindName(m, n("Init").c_str(), &e.Init);
  BindName(m, n("Shutdown").c_str(), &e.Shutdown);
  BindName(m, n("LoadModel").c_str(), &e.LoadModel);
  BindName(m, n("LoadMotion").c_str(), &e.LoadMotion);
  BindName(m, n("LoadExpression").c_str(), &e.LoadExpression);
  BindName(m, n("UnloadModel").c_str(), &e.UnloadModel);
  BindName(m, n("UnloadAll").c_str(), &e.UnloadAll);
  BindName(m, n("CreateInstance").c_str(), &e.CreateInstance);
  BindName(m, n("DestroyInstance").c_str(), &e.DestroyInstance);
  BindName(m, n("DestroyAllInstances").c_str(), &e.DestroyAllInstances);
  BindName(m, n("SetPosition").c_str(), &e.SetPosition);
  BindName(m, n("SetScale").c_str(), &e.SetScale);
  BindName(m, n("SetAlpha").c_str(), &e.SetAlpha);
  BindName(m, n("SetVisible").c_str(), &e.SetVisible);
  BindName(m, n("SetDrawOrder").c_str(), &e.SetDrawOrder);
  BindName(m, n("PlayMotion").c_str(), &e.PlayMotion);
  BindName(m, n("StopMotion").c_str(), &e.StopMotion);
  BindName(m, n("IsMotionPlaying").c_str(), &e.IsMotionPlaying);
  BindName(m, n("IsMotionFinished").c_str(), &e.IsMotionFinished);
  BindName(m, n("SetExpression").c_str(), &e.SetExpression);
  BindName(m, n("ClearExpression").c_str(), &e.ClearExpression);
  BindName(m, n("SetWind").c_str(), &e.SetWind);
  BindName(m, n("ResetPhysics").c_str(), &e.ResetPhysics);
  BindName(m, n("SetGlobalWind").c_str(), &e.SetGlobalWind);
  BindName(m, n("Update").c_str(), &e.Update);
  BindName(m, n("Render").c_str(), &e.Render);
  BindName(m, n("SetRenderLayer").c_str(), &e.SetRenderLayer);
  BindName(m, n("RenderLayer").c_str(), &e.RenderLayer);
  BindName(m, n("GetPosition").c_str(), &e.GetPosition);
  BindName(m, n("HasInstances").c_str(), &e.HasInstances);
  BindName(m, n("GetInstanceCount").c_str(), &e.GetInstanceCount);
}

// These slots are filled only in the anime table; in the motion table they keep their initial
// value.
void BindAnimeOnly(ModuleHandle m, MotionLibraryExports& e) {
  BindName(m, "Anime_PlayOverlay", &e.PlayOverlay);
  BindName(m, "Anime_StopOverlay", &e.StopOverlay);
  BindName(m, "Anime_StopAllOverlays", &e.StopAllOverlays);
  BindName(m, "Anime_SetPartVisible", &e.SetPartVisible);
  BindName(m, "Anime_SetPartTexture", &e.SetPartTexture);
  BindName(m, "Anime_Set3DSetup", &e.Set3DSetup);
  BindName(m, "Anime_Set3DAngles", &e.Set3DAngles);
  BindName(m, "Anime_Set3DStrength", &e.Set3DStrength);
}

// The counterpart for the motion table. SetGraphics and SetGpuOutput are optional like the others,
// and RefreshMotionGpuRenderer leaves the GPU path alone unless both were found.
void BindMotionOnly(ModuleHandle m, MotionLibraryExports& e) {
  BindName(m, "Motion_SetParameter", &e.SetParameter);
  BindName(m, "Motion_GetParameter", &e.GetParameter);
  BindName(m, "Motion_ResetParameters", &e.ResetParameters);
  BindName(m, "Motion_Set3D", &e.Set3D);
  BindName(m, "Motion_GetCanvasSize", &e.GetCanvasSize);
  BindName(m, "Motion_GetApiVersion", &e.GetApiVersion);
  BindName(m, "Motion_PlayMotionEx", &e.PlayMotionEx);
  BindName(m, "Motion_StopMotionFade", &e.StopMotionFade);
  BindName(m, "Motion_SetMotionFadeDefault", &e.SetMotionFadeDefault);
  BindName(m, "Motion_GetCurrentMotionName", &e.GetCurrentMotionName);
  BindName(m, "Motion_SetAutoBlink", &e.SetAutoBlink);
  BindName(m, "Motion_GetAutoBlink", &e.GetAutoBlink);
  BindName(m, "Motion_SetAutoBlinkTiming", &e.SetAutoBlinkTiming);
  BindName(m, "Motion_SetAutoBlinkParams", &e.SetAutoBlinkParams);
  BindName(m, "Motion_SetLipSync", &e.SetLipSync);
  BindName(m, "Motion_GetLipSync", &e.GetLipSync);
  BindName(m, "Motion_SetLipSyncValue", &e.SetLipSyncValue);
  BindName(m, "Motion_SetLipSyncTuning", &e.SetLipSyncTuning);
  BindName(m, "Motion_SetLipSyncParams", &e.SetLipSyncParams);
  BindName(m, "Motion_GetLipSyncValue", &e.GetLipSyncValue);
  BindName(m, "Motion_SetPart", &e.SetPart);
  BindName(m, "Motion_SetPartOpacity", &e.SetPartOpacity);
  BindName(m, "Motion_GetPartOpacity", &e.GetPartOpacity);
  BindName(m, "Motion_GetPartCount", &e.GetPartCount);
  BindName(m, "Motion_GetPartId", &e.GetPartId);
  BindName(m, "Motion_HitTest", &e.HitTest);
  BindName(m, "Motion_HitTestArea", &e.HitTestArea);
  BindName(m, "Motion_GetHitAreaCount", &e.GetHitAreaCount);
  BindName(m, "Motion_GetHitAreaName", &e.GetHitAreaName);
  BindName(m, "Motion_SetGraphics", &e.SetGraphics);
  BindName(m, "Motion_SetGpuOutput", &e.SetGpuOutput);
  BindName(m, "Motion_GetRenderBackend", &e.GetRenderBackend);
}

bool BindLibrary(bool anime) {
  MotionLibraryExports& e = anime ? AnimeExports() : MotionExports();
  // Once a DLL has been found, the answer comes from the table and no export is looked up again,
  // even if some required ones were missing. Only a shutdown, which resets the table, allows
  // another attempt.
  if (e.bindTried) return HasRequired(e);
  const char* file = anime ? "velanime.dll" : "velmotion.dll";
  ModuleHandle module = EnsurePluginLoaded(file);
  // Not found: nothing is recorded, so the next call asks the loader again.
  if (module == nullptr) return false;
  e.bindTried = true;
  BindCommon(module, anime ? "Anime_" : "Motion_", e);
  if (anime) {
    BindAnimeOnly(module, e);
  } else {
    BindMotionOnly(module, e);
  }
  // This flag is what the forwarders in model_libraries.cpp test before they use the table.
  e.bound = HasRequired(e);
  const char* tag = anime ? "[Anime] " : "[Motion] ";
  DiagLog::Write(std::string(tag) + file + (e.bound ? " resolved successfully\n" : ": some exports missing\n"));
  return e.bound;
}

// Holds one decoded image between the two calls a library makes for it, first for the size and
// then for the pixels. The mutex guards the other fields; path is set only when pixels holds a
// valid picture.
struct ImageLoaderCache {
  std::mutex mutex;
  std::string path;
  std::vector<std::uint8_t> pixels;  ///< BGRA
  int width = 0, height = 0, stride = 0;
  int decodes = 0;
};
ImageLoaderCache& ImageCache() {
  static ImageLoaderCache cache;
  return cache;
}

// Optional rather than a plain object, so that the test reset can empty it and the next
// GetMotionGpuState reads the environment anew.
std::optional<MotionGpuState>& GpuStateSlot() {
  static std::optional<MotionGpuState> state;
  return state;
}

// 1 to 7 characters, not starting with "0" (the value is read into an
// 8-character buffer: anything longer does not fit and counts as unset).
bool SoftwareSwitchSet(const char* value) {
  // Only the length and the first character count: "1" and "off" switch it on, "0" and "01" do
  // not, and neither does the eight-character "12345678".
  if (value == nullptr) return false;
  const std::size_t length = std::strlen(value);
  return length >= 1 && length <= 7 && value[0] != '0';
}

}  // namespace

// Made on first use and never moved, so references to the table stay valid for the rest of the
// run, across a shutdown too.
MotionLibraryExports& MotionExports() {
  static MotionLibraryExports exports;
  return exports;
}

MotionLibraryExports& AnimeExports() {
  static MotionLibraryExports exports;
  return exports;
}

// Keyed by instance handle. Entries are removed when an instance is destroyed, and the whole map
// is cleared on destroy-all, unload-all and shutdown.
std::map<int, int>& MotionInstanceLayers() {
  static std::map<int, int> layers;
  return layers;
}

std::map<int, int>& AnimeInstanceLayers() {
  static std::map<int, int> layers;
  return layers;
}

bool BindAnimeDll() { return BindLibrary(true); }
bool BindMotionDll() { return BindLibrary(false); }

bool EnsureAnimeReady() {
  MotionLibraryExports& e = AnimeExports();
  if (e.initialised) return true;
  if (!BindAnimeDll()) return false;
  // Static because the library is given its address: the callbacks remain valid however long the
  // library holds on to the pointer.
  static const AnimeRenderCallbacks callbacks = {&AnimeLoadTexture, &AnimeReleaseTexture, &AnimeGetTextureSize,
                                                 &AnimeDrawSprite};
  // Init needs no null test, because BindAnimeDll answers true only when the required exports,
  // Init among them, were found.
  e.Init(&callbacks);
  e.initialised = true;
  DiagLog::Write("[Anime] velanime initialized with render callbacks\n");
  ModuleHandle module = EnsurePluginLoaded("velanime.dll");
  using SetHostIo = void (*)(HostReadCallback, HostFreeCallback);
  // Optional: a library without this export still counts as ready. The read and free callbacks are
  // handed over together, because a buffer from the first must go back through the second.
  if (auto set_io = reinterpret_cast<SetHostIo>(GetProcAddressSafe(module, "Anime_SetHostIO"))) {
    set_io(&HostReadPackFile, &HostFreeBuffer);
    DiagLog::Write("[Anime] host IO for pack:/// set\n");
  }
  return true;
}

// Follows the same steps as EnsureAnimeReady, with the image loader and the GPU renderer added at
// the end.
bool EnsureMotionReady() {
  MotionLibraryExports& e = MotionExports();
  if (e.initialised) return true;
  if (!BindMotionDll()) return false;
  static const MotionHostDrawCallbacks callbacks = {&MotionCreateTexture, &MotionReleaseTexture, &MotionDrawQuad};
  e.Init(&callbacks);
  e.initialised = true;
  DiagLog::Write("[Motion] velmotion initialized with render callbacks\n");
  ModuleHandle module = EnsurePluginLoaded("velmotion.dll");
  using SetHostIo = void (*)(HostReadCallback, HostFreeCallback);
  using SetLoader = void (*)(HostImageLoader);
  if (auto set_io = reinterpret_cast<SetHostIo>(GetProcAddressSafe(module, "Motion_SetHostIO"))) {
    set_io(&HostReadPackFile, &HostFreeBuffer);
    DiagLog::Write("[Motion] host IO for pack:/// set\n");
  }
  if (auto set_loader = reinterpret_cast<SetLoader>(GetProcAddressSafe(module, "Motion_SetHostImageLoader"))) {
    set_loader(&MotionHostImageLoader);
    DiagLog::Write("[Motion] host image loader set (.vkc)\n");
  }
  // Comes after Init and the host hooks. Its outcome does not affect the answer: without a GPU
  // renderer the library is still ready and draws in software.
  RefreshMotionGpuRenderer();
  return true;
}

// The answers are ignored, so a missing library does not stop the start. A DLL that was not found
// is not recorded either, so a later load or create call tries it again.
void InitAnimationLibrariesAtStartup() {
  EnsureAnimeReady();
  EnsureMotionReady();
}

int HostReadPackFile(const char* path, void** data, std::size_t* size) {
  // The outputs are cleared before the arguments are checked, so each failure return leaves null
  // and 0 in whichever outputs were given.
  if (data != nullptr) *data = nullptr;
  if (size != nullptr) *size = 0;
  if (path == nullptr || data == nullptr || size == nullptr) return 0;
  std::u16string rest;
  // Only paths with the pack scheme and something after it are served; for others the answer is 0
  // and nothing is read.
  if (!StorageResolver::StripPackScheme(Utf8ToWide(path), &rest) || rest.empty()) return 0;
  std::vector<std::uint8_t> bytes;
  if (!PackArchive::Instance().GetFileData(std::u16string_view(rest), &bytes)) {
    DebugOut(std::string("[Plugin] pack read failed: ") + path + "\n");
    return 0;
  }
  // malloc(0) may return null, which would look like a lack of memory. An empty file therefore
  // gets a one-byte buffer and is reported as success with size 0. The caller owns the buffer and
  // gives it back through HostFreeBuffer.
  void* buffer = std::malloc(bytes.empty() ? 1 : bytes.size());
  if (buffer == nullptr) return 0;
  if (!bytes.empty()) std::memcpy(buffer, bytes.data(), bytes.size());
  *data = buffer;
  *size = bytes.size();
  return 1;
}

// Must stay paired with the malloc in HostReadPackFile: memory has to be freed by the same C
// runtime that allocated it, which a DLL may not share. Null is accepted.
void HostFreeBuffer(void* data) { std::free(data); }

// Works in two calls: with a null dst it decodes the image and reports its size, and with a buffer
// it copies the pixels. The cache keeps the second call from decoding again.
bool MotionHostImageLoader(const char* path, std::int32_t* width, std::int32_t* height, std::uint8_t* dst,
                           std::int32_t dst_bytes) {
  if (path == nullptr || *path == '\0') return false;
  ImageLoaderCache& c = ImageCache();
  std::lock_guard<std::mutex> lock(c.mutex);
  // Only one image is held, so another path replaces it. The old entry is emptied before decoding,
  // so a failure cannot leave old pixels behind under a new size.
  if (c.path != path || c.pixels.empty()) {
    c.path.clear();
    c.pixels.clear();
    c.width = c.height = c.stride = 0;
    std::string resolved;
    bool decoded = false;
    if (ResolveMotionImagePath(path, &resolved)) {
      ++c.decodes;
      decoded = LoadBitmapBgra32(resolved, &c.pixels, &c.width, &c.height, &c.stride);
    }
    if (!decoded || c.width < 1 || c.height < 1 || c.pixels.empty()) {
      c.pixels.clear();
      c.width = c.height = c.stride = 0;
      return false;
    }
    // Recorded only after a good decode; a path that failed is therefore tried afresh on the next
    // call.
    c.path = path;
  }
  if (width != nullptr) *width = c.width;
  if (height != nullptr) *height = c.height;
  if (dst == nullptr) return true;
  const std::size_t row = static_cast<std::size_t>(c.width) * 4;
  // A picture of 100 by 50 needs 400 * 50 = 20000 bytes, so 19999 is refused. The negative test
  // comes first because -1 would turn into a huge unsigned size. The image stays cached after a
  // refusal, so a retry with a larger buffer needs no new decode.
  if (dst_bytes < 0 || static_cast<std::size_t>(dst_bytes) < row * static_cast<std::size_t>(c.height)) return false;
  CopyRowsSwappingRedBlue(c.pixels.data(), c.width, c.height, static_cast<std::size_t>(c.stride), dst);
  // The pixels are delivered, so their entry is dropped rather than held; asking for the same path
  // again decodes it again.
  c.path.clear();
  c.pixels.clear();
  c.width = c.height = c.stride = 0;
  return true;
}

int MotionImageDecodeCountForTest() {
  std::lock_guard<std::mutex> lock(ImageCache().mutex);
  return ImageCache().decodes;
}

MotionGpuState& GetMotionGpuState() {
  static std::mutex mutex;
  // Covers the filling of the slot, so that two first callers cannot both create the state.
  std::lock_guard<std::mutex> lock(mutex);
  std::optional<MotionGpuState>& slot = GpuStateSlot();
  if (!slot) {
    MotionGpuState state;
    const char* value = std::getenv("TORVEX_MOTION_SOFTWARE");
    // In a distribution build the variable is never applied, only mentioned in the debug output;
    // softwareForced keeps its default.
    if (IsDistributionBuild()) {
      // Separate from the state, so the notice appears once per process even if the state is reset
      // in between.
      static bool said = false;
      if (value != nullptr && !said) {
        said = true;
        DebugOut(std::string("[WorkKey] 配布物のため ") + "環境変数 TORVEX_MOTION_SOFTWARE（動く絵をソフトで描く）" +
                 " を無視します\n");
      }
    } else {
      state.softwareForced = SoftwareSwitchSet(value);
    }
    slot = state;
  }
  return *slot;
}

void ResetMotionGpuStateForTest() { GpuStateSlot().reset(); }

namespace {
void* g_test_gpu_device = nullptr;
}  // namespace

// While non-null, this device is used instead of the render core's; passing null goes back to the
// real one.
void SetMotionGpuDeviceForTest(void* device) { g_test_gpu_device = device; }

namespace {

// The textures the library's GPU renderer made: forgotten without being
// released through the render core (it borrowed them); the screen is
// recomposed without them.
void ForgetMotionGpuTextures() {
  MotionDrawTarget& t = GetMotionDrawTarget();
  // Each texture is taken out of the registry and out of ownedTextures. The loop only reads
  // gpuTextures, which is cleared once it has finished.
  for (const auto& [id, resource] : t.gpuTextures) {
    (void)resource;
    UntrackTextureResource(id);
    std::erase(t.ownedTextures, id);
  }
  t.gpuTextures.clear();
  bool shown = ClearLayerDrawLists(t);
  // Has to be read before shownMain is cleared in the next line. The layer lists were already
  // cleared above, whatever this test says.
  shown = shown || !t.shownMain.empty();
  t.shownMain.clear();
  // The frame is composed again only if something was on screen, so a release with nothing shown
  // causes no redraw.
  if (shown) {
    t.pendingMain.clear();
    PluginPictureChanged();
    RecomposeModelFrame();
  }
}

// A device-release listener: runs while the old device still lives, so the
// library drops its GPU renderer and textures on it and nothing of that
// device is left to wait on once it is gone. The next refresh makes a
// renderer on the new device.
void ReleaseMotionGpuRendererBeforeDeviceGoes() {
  MotionLibraryExports& e = MotionExports();
  MotionGpuState& s = GetMotionGpuState();
  if (!s.gpuEnabled) return;
  // A null description tells the library to let go of its renderer; only then are the textures it
  // made forgotten on this side.
  if (e.SetGraphics != nullptr) e.SetGraphics(nullptr);
  ForgetMotionGpuTextures();
  s.gpuEnabled = false;
  // With both flags down, the next refresh passes its early returns even if the generation number
  // is unchanged. releaseListening stays set, so the listener is not added a second time.
  s.tried = false;
  DiagLog::Write("[Motion] GPU renderer released before the device goes\n");
}

}  // namespace

void RefreshMotionGpuRenderer() {
  MotionLibraryExports& e = MotionExports();
  MotionGpuState& s = GetMotionGpuState();
  // Both exports are needed: one starts the renderer, the other gives it the callback through
  // which its textures reach the host.
  if (e.SetGraphics == nullptr || e.SetGpuOutput == nullptr || s.softwareForced) return;
  // Registered once, and before SetGraphics, so the callback is in place when the renderer starts.
  if (!s.gpuOutputRegistered) {
    e.SetGpuOutput(&MotionRegisterGpuTexture);
    s.gpuOutputRegistered = true;
  }
  const std::uint32_t generation = GetComposedFrameTarget().GetDeviceGeneration();
  // Generation numbers decide whether there is work. Enabled at generation 3 and still at 3,
  // nothing happens; if the start failed at 3, it is not repeated until the generation becomes 4.
  if (s.gpuEnabled && generation == s.enabledGeneration) return;
  if (!s.gpuEnabled && s.tried && generation == s.triedGeneration) return;
  void* device = g_test_gpu_device != nullptr ? g_test_gpu_device : GetRenderCore().GetD3D12Device();
  // Leaves tried unset, so a refresh made before the device exists does not use up the attempt for
  // this generation.
  if (device == nullptr) return;
  s.tried = true;
  s.triedGeneration = generation;
  if (s.gpuEnabled) {
    // The textures the renderer made lived on the old device: forget them
    // without releasing them through the render core.
    ForgetMotionGpuTextures();
    DiagLog::Writef("[Motion] device recreated (generation %u -> %u): re-init GPU renderer\n", s.enabledGeneration,
                    generation);
  }
  // The device has a single queue: any non-null value names it.
  const MotionGraphicsDesc desc = {1, device, device};
  const int answer = e.SetGraphics(&desc);
  s.enabledGeneration = generation;
  s.gpuEnabled = answer != 0;
  if (s.gpuEnabled && !s.releaseListening) {
    // The address of the state is the key under which ShutdownMotionBridge removes the listener.
    // Shutdown assigns the state in place, so that address does not change.
    GetRenderCore().AddDeviceReleaseListener(&s, [] { ReleaseMotionGpuRendererBeforeDeviceGoes(); });
    s.releaseListening = true;
  }
  DiagLog::Writef("[Motion] GPU renderer %s (backend=%d)\n", s.gpuEnabled ? "enabled" : "unavailable -> software",
                  e.GetRenderBackend != nullptr ? e.GetRenderBackend() : -1);
}

// Readies the library as a side effect. 0 means it is not available, and 1 is assumed when it has
// no version export.
int MotionApiVersion() {
  if (!EnsureMotionReady()) return 0;
  const MotionLibraryExports& e = MotionExports();
  return e.GetApiVersion != nullptr ? e.GetApiVersion() : 1;
}

// Unlike MotionApiVersion it never starts the library. 0 stands for not initialised, no GPU
// renderer, or no such export.
int MotionRenderBackend() {
  const MotionLibraryExports& e = MotionExports();
  if (!e.initialised || !GetMotionGpuState().gpuEnabled) return 0;
  return e.GetRenderBackend != nullptr ? e.GetRenderBackend() : 0;
}

void ShutdownAnimeBridge() {
  MotionLibraryExports& e = AnimeExports();
  if (e.bound && e.Shutdown != nullptr) e.Shutdown();
  AnimeInstanceLayers().clear();
  ReleaseModelDrawTarget(false);
  // The fresh table also lowers bindTried and initialised, so the next EnsureAnimeReady binds and
  // initialises again. It must come last, since Shutdown is read from the old contents.
  e = MotionLibraryExports{};
}

void ShutdownMotionBridge() {
  MotionLibraryExports& e = MotionExports();
  // Taken off first, so that a device release can no longer call into the library once it is shut
  // down.
  if (GetMotionGpuState().releaseListening) GetRenderCore().RemoveDeviceReleaseListener(&GetMotionGpuState());
  if (e.bound && e.Shutdown != nullptr) e.Shutdown();
  MotionInstanceLayers().clear();
  ReleaseModelDrawTarget(true);
  e = MotionLibraryExports{};
  MotionGpuState& s = GetMotionGpuState();
  // The slot stays filled, so GetMotionGpuState would not read the environment again; the setting
  // is carried over by hand. The other fields return to their defaults, so SetGpuOutput and the
  // listener are registered anew after the next Init.
  const bool forced = s.softwareForced;
  s = MotionGpuState{};
  s.softwareForced = forced;
}

}  // namespace torvex
