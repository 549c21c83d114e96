// The bound exports of the mesh motion library (velmotion) and the character
// animation library (velanime), their one-time initialisation with the draw
// callbacks, the host reader for pack files and the motion image loader, and
// the motion library's GPU renderer state. A library that is not present
// leaves every pointer null; callers then answer their neutral value and the
// next call asks the plug-in loader again. Main thread, except the image
// loader, which guards its cache itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>

namespace torvex {

/// One record per library. The mesh motion and the character animation
/// libraries share the shape; each binds only the names it exports.
struct MotionLibraryExports {
  bool bound = false;      ///< the required entry points are present
  bool bindTried = false;  ///< the library was found and its names looked up
  bool initialised = false;
  // Both libraries.
  void (*Init)(const void* drawCallbacks) = nullptr;
  void (*Shutdown)() = nullptr;
  int (*LoadModel)(const char* name, const char* path) = nullptr;
  int (*LoadMotion)(const char* model, const char* path) = nullptr;
  int (*LoadExpression)(const char* model, const char* path) = nullptr;
  void (*UnloadModel)(const char* name) = nullptr;
  void (*UnloadAll)() = nullptr;
  int (*CreateInstance)(const char* name) = nullptr;
  void (*DestroyInstance)(int handle) = nullptr;
  void (*DestroyAllInstances)() = nullptr;
  void (*SetPosition)(int handle, float x, float y) = nullptr;
  void (*SetScale)(int handle, float sx, float sy) = nullptr;
  void (*SetAlpha)(int handle, float alpha) = nullptr;
  void (*SetVisible)(int handle, int visible) = nullptr;
  void (*SetDrawOrder)(int handle, int order) = nullptr;
  int (*PlayMotion)(int handle, const char* motion, float fade) = nullptr;
  void (*StopMotion)(int handle) = nullptr;
  int (*IsMotionPlaying)(int handle) = nullptr;
  int (*IsMotionFinished)(int handle) = nullptr;
  int (*SetExpression)(int handle, const char* name) = nullptr;
  void (*ClearExpression)(int handle) = nullptr;
  void (*SetWind)(int handle, float x, float y) = nullptr;
  void (*ResetPhysics)(int handle) = nullptr;
  void (*SetGlobalWind)(float x, float y) = nullptr;
  void (*Update)(float deltaMs) = nullptr;
  void (*Render)() = nullptr;
  void (*SetRenderLayer)(int handle, int layer) = nullptr;
  void (*RenderLayer)(int layer) = nullptr;
  void (*GetPosition)(int handle, float* x, float* y) = nullptr;
  int (*HasInstances)() = nullptr;
  int (*GetInstanceCount)() = nullptr;
  /// The character animation library only.
  int (*PlayOverlay)(int handle, const char* motion, float a, float b) = nullptr;
  void (*StopOverlay)(int handle, const char* motion) = nullptr;
  void (*StopAllOverlays)(int handle) = nullptr;
  bool (*SetPartVisible)(int handle, const char* part, int visible) = nullptr;
  bool (*SetPartTexture)(int handle, const char* part, const char* texture) = nullptr;
  void (*Set3DSetup)(int handle, int enabled, float a, float b, float c, float d, float e) = nullptr;
  void (*Set3DAngles)(int handle, float a, float b, float c) = nullptr;
  void (*Set3DStrength)(int handle, float a, float b) = nullptr;
  /// The mesh motion library only.
  void (*SetParameter)(int handle, const char* id, float value) = nullptr;
  float (*GetParameter)(int handle, const char* id) = nullptr;
  void (*ResetParameters)(int handle) = nullptr;
  void (*Set3D)(int handle, float depth, float perspective) = nullptr;
  int (*GetCanvasSize)(const char* name, int* width, int* height) = nullptr;
  int (*GetApiVersion)() = nullptr;
  int (*PlayMotionEx)(int handle, const char* name, float a, float b, float c, int d) = nullptr;
  void (*StopMotionFade)(int handle, float ms) = nullptr;
  void (*SetMotionFadeDefault)(int handle, float ms) = nullptr;
  const char* (*GetCurrentMotionName)(int handle) = nullptr;
  void (*SetAutoBlink)(int handle, int on) = nullptr;
  int (*GetAutoBlink)(int handle) = nullptr;
  void (*SetAutoBlinkTiming)(int handle, float a, float b, float c, float d, float e) = nullptr;
  void (*SetAutoBlinkParams)(int handle, const char* csv) = nullptr;
  void (*SetLipSync)(int handle, int on) = nullptr;
  int (*GetLipSync)(int handle) = nullptr;
  void (*SetLipSyncValue)(int handle, float level) = nullptr;
  void (*SetLipSyncTuning)(int handle, float a, float b, float c) = nullptr;
  void (*SetLipSyncParams)(int handle, const char* csv) = nullptr;
  float (*GetLipSyncValue)(int handle) = nullptr;
  void (*SetPart)(int handle, const char* part, int on) = nullptr;
  void (*SetPartOpacity)(int handle, const char* part, float opacity) = nullptr;
  float (*GetPartOpacity)(int handle, const char* part) = nullptr;
  int (*GetPartCount)(const char* model) = nullptr;
  const char* (*GetPartId)(const char* model, int index) = nullptr;
  const char* (*HitTest)(int handle, float x, float y) = nullptr;
  int (*HitTestArea)(int handle, const char* area, float x, float y) = nullptr;
  int (*GetHitAreaCount)(const char* model) = nullptr;
  const char* (*GetHitAreaName)(const char* model, int index) = nullptr;
  int (*SetGraphics)(const void* desc) = nullptr;
  void (*SetGpuOutput)(int (*callback)(int existing, void* resource, int width, int height)) = nullptr;
  int (*GetRenderBackend)() = nullptr;
};

/// The mesh motion library (Motion_*) and the character animation library (Anime_*).
MotionLibraryExports& MotionExports();
MotionLibraryExports& AnimeExports();
/// Instance handle -> render layer 1..3, as recorded by the render-layer
/// requests; an instance on layer 0 has no entry.
std::map<int, int>& MotionInstanceLayers();
std::map<int, int>& AnimeInstanceLayers();

/// Bind once: true when the library's required entry points are present. A
/// library the loader cannot find leaves the record untouched, so the next
/// call asks again.
bool BindAnimeDll();
bool BindMotionDll();
/// Bind and initialise once; true when the library is initialised.
bool EnsureAnimeReady();
bool EnsureMotionReady();
/// The start-up step: readies both libraries.
void InitAnimationLibrariesAtStartup();

/// The host reader the libraries use for "pack:///" paths: 1 with a buffer
/// from malloc (free it with HostFreeBuffer), 0 when the path is not a pack
/// entry or cannot be read.
int HostReadPackFile(const char* path, void** data, std::size_t* size);
void HostFreeBuffer(void* data);
/// Decodes a motion model's image in two calls: without a buffer it gives
/// the size and keeps the pixels, with a buffer of width x height x 4 bytes
/// it copies them as RGBA and forgets them. Any thread.
bool MotionHostImageLoader(const char* path, std::int32_t* width, std::int32_t* height, std::uint8_t* dst,
                           std::int32_t dst_bytes);
/// The loader's decodes so far (tests).
int MotionImageDecodeCountForTest();

struct MotionGpuState {
  bool softwareForced = false;  ///< TORVEX_MOTION_SOFTWARE: never ask for the GPU renderer
  bool gpuEnabled = false;      ///< the last Motion_SetGraphics succeeded
  bool gpuOutputRegistered = false;
  bool tried = false;
  std::uint32_t enabledGeneration = 0;
  std::uint32_t triedGeneration = 0;
  bool releaseListening = false;  ///< registered with the render core's device-release listeners
};
/// Created on first use; the software switch is read then. A distribution
/// build ignores the switch and says so once.
MotionGpuState& GetMotionGpuState();
/// Forgets the state, the switch included, so the next use reads it again (tests).
void ResetMotionGpuStateForTest();
/// Asks for the GPU renderer at initialisation and again after each device
/// re-creation; a failed request is repeated once per device generation.
void RefreshMotionGpuRenderer();
/// Tests: the device handed to the GPU renderer in place of the render core's
/// (null: the render core's again).
void SetMotionGpuDeviceForTest(void* device);

/// Motion.apiVersion: 0 without the library, 1 when it does not say.
int MotionApiVersion();
/// Motion.renderBackend: the library's backend while the GPU renderer is on, else 0.
int MotionRenderBackend();

/// Shut-down: the library's shutdown when bound, its layer table, textures
/// and draw lists emptied, and the whole record forgotten.
void ShutdownAnimeBridge();
void ShutdownMotionBridge();

}  // namespace torvex
