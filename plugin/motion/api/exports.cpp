// The exported C functions. Host file access, the host image loader and the
// API version are live;
// the manager, loaders and renderers behind the other exports are not built
// yet, so each of those answers its failure value (0, 0.0, the empty text)
// and changes nothing.
#include "plugin/include/velmotion.h"

#include "plugin/motion/api/exports.h"
#include "plugin/motion/io/host_files.h"
#include "plugin/motion/render/texture_image.h"

namespace {

constexpr int kApiVersion = 3;
constexpr const char* kNoText = "";

}  // namespace

extern "C" {

VELMOTION_EXPORT void Motion_SetHostIO(HostReadCallback read, HostFreeCallback release) {
  velmotion::SetHostIo(read, release);
}

VELMOTION_EXPORT void Motion_SetHostImageLoader(HostImageLoader loader) {
  velmotion::SetHostImageLoaderCallback(loader);
}

VELMOTION_EXPORT void Motion_GetPosition(int, float* x, float* y) {
  if (x != nullptr) *x = 0.0f;
  if (y != nullptr) *y = 0.0f;
}

VELMOTION_EXPORT int Motion_GetApiVersion() { return kApiVersion; }
VELMOTION_EXPORT void Motion_Init(const MotionHostDrawCallbacks*) {}
VELMOTION_EXPORT void Motion_Shutdown() {}
VELMOTION_EXPORT int Motion_SetGraphics(const MotionGraphicsDesc*) { return 0; }
VELMOTION_EXPORT void Motion_SetGpuOutput(GpuOutputCallback) {}
VELMOTION_EXPORT int Motion_GetRenderBackend() { return 0; }
VELMOTION_EXPORT void Motion_Update(float) {}
VELMOTION_EXPORT void Motion_Render() {}
VELMOTION_EXPORT void Motion_RenderLayer(int) {}
VELMOTION_EXPORT void Motion_RenderInstance(int) {}
VELMOTION_EXPORT int Motion_LoadModel(const char*, const char*) { return 0; }
VELMOTION_EXPORT int Motion_LoadMotion(const char*, const char*) { return 0; }
VELMOTION_EXPORT int Motion_LoadExpression(const char*, const char*) { return 0; }
VELMOTION_EXPORT void Motion_UnloadModel(const char*) {}
VELMOTION_EXPORT void Motion_UnloadAll() {}
VELMOTION_EXPORT int Motion_GetCanvasSize(const char*, int*, int*) { return 0; }
VELMOTION_EXPORT int Motion_GetHitAreaCount(const char*) { return 0; }
VELMOTION_EXPORT const char* Motion_GetHitAreaName(const char*, int) { return kNoText; }
VELMOTION_EXPORT int Motion_GetPartCount(const char*) { return 0; }
VELMOTION_EXPORT const char* Motion_GetPartId(const char*, int) { return kNoText; }
VELMOTION_EXPORT int Motion_CreateInstance(const char*) { return 0; }
VELMOTION_EXPORT void Motion_DestroyInstance(int) {}
VELMOTION_EXPORT void Motion_DestroyAllInstances() {}
VELMOTION_EXPORT int Motion_GetInstanceCount() { return 0; }
VELMOTION_EXPORT int Motion_HasInstances() { return 0; }
VELMOTION_EXPORT void Motion_SetPosition(int, float, float) {}
VELMOTION_EXPORT void Motion_SetScale(int, float, float) {}
VELMOTION_EXPORT void Motion_SetAlpha(int, float) {}
VELMOTION_EXPORT void Motion_SetVisible(int, int) {}
VELMOTION_EXPORT void Motion_SetDrawOrder(int, int) {}
VELMOTION_EXPORT void Motion_SetRenderLayer(int, int) {}
VELMOTION_EXPORT int Motion_GetRenderLayer(int) { return 0; }
VELMOTION_EXPORT void Motion_Set3D(int, float, float) {}
VELMOTION_EXPORT void Motion_SetParameter(int, const char*, float) {}
VELMOTION_EXPORT float Motion_GetParameter(int, const char*) { return 0.0f; }
VELMOTION_EXPORT void Motion_ResetParameters(int) {}
VELMOTION_EXPORT void Motion_SetPart(int, const char*, int) {}
VELMOTION_EXPORT void Motion_SetPartOpacity(int, const char*, float) {}
VELMOTION_EXPORT float Motion_GetPartOpacity(int, const char*) { return 0.0f; }
VELMOTION_EXPORT const char* Motion_HitTest(int, float, float) { return kNoText; }
VELMOTION_EXPORT int Motion_HitTestArea(int, const char*, float, float) { return 0; }
VELMOTION_EXPORT int Motion_PlayMotion(int, const char*, float) { return 0; }
VELMOTION_EXPORT int Motion_PlayMotionEx(int, const char*, float, float, float, int) { return 0; }
VELMOTION_EXPORT void Motion_StopMotion(int) {}
VELMOTION_EXPORT void Motion_StopMotionFade(int, float) {}
VELMOTION_EXPORT void Motion_SetMotionFadeDefault(int, float) {}
VELMOTION_EXPORT int Motion_IsMotionPlaying(int) { return 0; }
VELMOTION_EXPORT int Motion_IsMotionFinished(int) { return 0; }
VELMOTION_EXPORT const char* Motion_GetCurrentMotionName(int) { return kNoText; }
VELMOTION_EXPORT int Motion_SetExpression(int, const char*) { return 0; }
VELMOTION_EXPORT void Motion_ClearExpression(int) {}
VELMOTION_EXPORT void Motion_SetAutoBlink(int, int) {}
VELMOTION_EXPORT int Motion_GetAutoBlink(int) { return 0; }
VELMOTION_EXPORT void Motion_SetAutoBlinkTiming(int, float, float, float, float, float) {}
VELMOTION_EXPORT void Motion_SetAutoBlinkParams(int, const char*) {}
VELMOTION_EXPORT void Motion_SetLipSync(int, int) {}
VELMOTION_EXPORT int Motion_GetLipSync(int) { return 0; }
VELMOTION_EXPORT void Motion_SetLipSyncValue(int, float) {}
VELMOTION_EXPORT float Motion_GetLipSyncValue(int) { return 0.0f; }
VELMOTION_EXPORT void Motion_SetLipSyncSamples(int, const int16_t*, int, int) {}
VELMOTION_EXPORT void Motion_SetLipSyncTuning(int, float, float, float) {}
VELMOTION_EXPORT void Motion_SetLipSyncParams(int, const char*) {}
VELMOTION_EXPORT void Motion_SetWind(int, float, float) {}
VELMOTION_EXPORT void Motion_SetGlobalWind(float, float) {}
VELMOTION_EXPORT void Motion_ResetPhysics(int) {}

}  // extern "C"
