/* C interface of the mesh motion library velmotion (libvelmotion.so), API
 * version 3. Instances are named by integer handles (0 names none); text is
 * UTF-8; text results point into one buffer owned by the library and are
 * never null. No export throws. The host's callbacks run with the library's
 * lock held and must not call back into the library. */
#pragma once

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct MotionHostDrawCallbacks {
  int (*uploadTexture)(int previousId, const uint8_t* rgba, int width, int height, int stride);
  void (*releaseTexture)(int id);
  void (*drawTexture)(int id, float x, float y, float width, float height, float alpha);
} MotionHostDrawCallbacks;

typedef int (*GpuOutputCallback)(int previousId, void* resource, int width, int height);

/* Backend 1: `device` is the host's torvex::GpuDevice (platform/gpu.h) and
 * `queueOrContext` names its queue (any non-null value: the device has one);
 * the output resource handed to the GpuOutputCallback is a torvex::GpuTexture
 * (B8G8R8A8, straight alpha) in the shader-resource state. Backend 2 (a
 * borrowed Direct3D 11 device) has no counterpart here and stays in software. */
typedef struct MotionGraphicsDesc {
  int32_t backend; /* 0 off, 1 and 2 the GPU backends */
  void* device;
  void* queueOrContext;
} MotionGraphicsDesc;

/* Reads a whole `pack:///` file; nonzero with *data and *size set on success. */
typedef int (*HostReadCallback)(const char* path, void** data, size_t* size);
/* Releases a buffer handed out by the read callback. */
typedef void (*HostFreeCallback)(void* data);
/* Decodes an image: first call (out null) gives the size, second the RGBA rows. */
typedef bool (*HostImageLoader)(const char* path, int32_t* width, int32_t* height, uint8_t* out, int32_t outSize);

int Motion_GetApiVersion(void);
void Motion_Init(const MotionHostDrawCallbacks* callbacks);
void Motion_Shutdown(void);
void Motion_SetHostIO(HostReadCallback read, HostFreeCallback release);
void Motion_SetHostImageLoader(HostImageLoader loader);
int Motion_SetGraphics(const MotionGraphicsDesc* desc);
void Motion_SetGpuOutput(GpuOutputCallback callback);
int Motion_GetRenderBackend(void);
void Motion_Update(float deltaMs);
void Motion_Render(void);
void Motion_RenderLayer(int layer);
void Motion_RenderInstance(int handle);

int Motion_LoadModel(const char* name, const char* path);
int Motion_LoadMotion(const char* modelName, const char* path);
int Motion_LoadExpression(const char* modelName, const char* path);
void Motion_UnloadModel(const char* name);
void Motion_UnloadAll(void);
int Motion_GetCanvasSize(const char* modelName, int* width, int* height);
int Motion_GetHitAreaCount(const char* modelName);
const char* Motion_GetHitAreaName(const char* modelName, int index);
int Motion_GetPartCount(const char* modelName);
const char* Motion_GetPartId(const char* modelName, int index);

int Motion_CreateInstance(const char* modelName);
void Motion_DestroyInstance(int handle);
void Motion_DestroyAllInstances(void);
int Motion_GetInstanceCount(void);
int Motion_HasInstances(void);
void Motion_SetPosition(int handle, float x, float y);
void Motion_GetPosition(int handle, float* x, float* y);
void Motion_SetScale(int handle, float sx, float sy);
void Motion_SetAlpha(int handle, float alpha);
void Motion_SetVisible(int handle, int visible);
void Motion_SetDrawOrder(int handle, int order);
void Motion_SetRenderLayer(int handle, int layer);
int Motion_GetRenderLayer(int handle);
void Motion_Set3D(int handle, float depth, float perspective);
void Motion_SetParameter(int handle, const char* id, float value);
float Motion_GetParameter(int handle, const char* id);
void Motion_ResetParameters(int handle);
void Motion_SetPart(int handle, const char* partId, int visible);
void Motion_SetPartOpacity(int handle, const char* partId, float opacity);
float Motion_GetPartOpacity(int handle, const char* partId);
const char* Motion_HitTest(int handle, float x, float y);
int Motion_HitTestArea(int handle, const char* area, float x, float y);

int Motion_PlayMotion(int handle, const char* name, float speed);
int Motion_PlayMotionEx(int handle, const char* name, float speed, float fadeInMs, float fadeOutMs, int loop);
void Motion_StopMotion(int handle);
void Motion_StopMotionFade(int handle, float fadeMs);
void Motion_SetMotionFadeDefault(int handle, float fadeMs);
int Motion_IsMotionPlaying(int handle);
int Motion_IsMotionFinished(int handle);
const char* Motion_GetCurrentMotionName(int handle);
int Motion_SetExpression(int handle, const char* name);
void Motion_ClearExpression(int handle);

void Motion_SetAutoBlink(int handle, int on);
int Motion_GetAutoBlink(int handle);
void Motion_SetAutoBlinkTiming(int handle, float minIntervalMs, float maxIntervalMs, float closeMs, float closedMs,
                               float openMs);
void Motion_SetAutoBlinkParams(int handle, const char* ids);
void Motion_SetLipSync(int handle, int on);
int Motion_GetLipSync(int handle);
void Motion_SetLipSyncValue(int handle, float level);
float Motion_GetLipSyncValue(int handle);
void Motion_SetLipSyncSamples(int handle, const int16_t* samples, int count, int channels);
void Motion_SetLipSyncTuning(int handle, float gain, float attack, float releasePerSecond);
void Motion_SetLipSyncParams(int handle, const char* ids);
void Motion_SetWind(int handle, float x, float y);
void Motion_SetGlobalWind(float x, float y);
void Motion_ResetPhysics(int handle);

#ifdef __cplusplus
}
#endif
