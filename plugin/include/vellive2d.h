/* C interface of the Live2D bridge library vellive2d (libvellive2d.so), API
 * version 2. The bridge wraps a Live2D runtime and draws its models into up
 * to eight canvases on the host's GPU device. Texts are NUL-terminated UTF-8;
 * "ok" is a nonzero int. No export throws. Callbacks come on the thread that
 * made the call into the bridge.
 *
 * Device sharing: the host's GPU layer is Vulkan behind torvex::GpuDevice
 * (platform/gpu.h). `device` is that GpuDevice and `queue` names its one
 * queue (the same pointer: the device submits for itself). A canvas resource
 * is a `torvex::GpuTexturePtr*` owned by the bridge: a B8G8R8A8 texture made
 * on the host's device and left in the shader-resource state after every
 * Live2D_Render, so the host can sample it; the host keeps its own reference
 * while it shows the canvas. The bridge releases its textures in
 * Live2D_Shutdown, which the host calls before the device goes away. */
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum { kLive2DApiVersion = 2, kLive2DDeviceKindVulkan = 1, kLive2DMaxCanvases = 8 };

typedef struct Live2DDeviceInfo {
  uint32_t kind; /* kLive2DDeviceKindVulkan */
  void* device;
  void* queue;
} Live2DDeviceInfo;

/* Reads a whole file by its path relative to the game data; the buffer is
 * released through freeAsset. Null when the file is missing or refused. */
typedef void* (*Live2DReadAssetFn)(void* user, const char* path, int32_t* outSize);
typedef void (*Live2DFreeAssetFn)(void* user, void* buffer);
typedef void (*Live2DLogFn)(void* user, const char* text);
/* A motion asks for its sound; `text` is the motion's own label. */
typedef void (*Live2DPlaySoundFn)(void* user, const char* text, const char* soundPath);

typedef struct Live2DHostCallbacks {
  Live2DReadAssetFn readAsset;
  Live2DFreeAssetFn freeAsset;
  Live2DLogFn log;
  void* user;
  Live2DPlaySoundFn playSound;
} Live2DHostCallbacks;

/* The exports in the order the host binds them; all 40 are required. */
int Live2D_GetApiVersion(void);
int Live2D_Init(const Live2DDeviceInfo* device, int width, int height, const Live2DHostCallbacks* callbacks,
                const char* shaderFolder);
void Live2D_Shutdown(void);
int Live2D_IsInitialized(void);
void Live2D_SetDesignSize(float width, float height);
void Live2D_GetCanvasSize(int* width, int* height);
/* Ok when the count changed. */
int Live2D_SetCanvasCount(int count);
int Live2D_GetCanvasCount(void);
int Live2D_ResizeCanvas(int width, int height);
void* Live2D_GetCanvasD3D12ResourceAt(int index);
void* Live2D_GetCanvasGLTextureAt(int index);
void Live2D_SetModelCanvas(const char* name, int canvas);
int Live2D_GetModelCanvas(const char* name);
int Live2D_LoadModel(const char* name, const char* dir, const char* fileName);
int Live2D_RemoveModel(const char* name);
void Live2D_RemoveAll(void);
int Live2D_HasModel(const char* name);
int Live2D_GetModelCount(void);
/* Placement in the 1280 x 720 design space. */
void Live2D_SetPlacement(const char* name, float x, float y, float scale, float opacity, int visible);
int Live2D_GetPlacement(const char* name, float* x, float* y, float* scale, float* opacity, int* visible);
void Live2D_PlayMotion(const char* name, const char* group, int index, int priority);
void Live2D_PlayRandomMotion(const char* name, const char* group, int priority);
void Live2D_StopMotion(const char* name);
int Live2D_IsMotionFinished(const char* name);
void Live2D_SetExpression(const char* name, const char* expression);
void Live2D_SetRandomExpression(const char* name);
/* > 0 when the expression id was written. */
int Live2D_GetExpression(const char* name, char* buffer, int size);
/* Nonzero while a motion plays. */
int Live2D_GetCurrentMotion(const char* name, char* group, int size, int* index);
void Live2D_SetParam(const char* name, const char* paramId, float value);
void Live2D_AddParam(const char* name, const char* paramId, float value);
float Live2D_GetParam(const char* name, const char* paramId);
void Live2D_SetDrag(const char* name, float x, float y);
/* -1 hands the mouth back to the runtime. */
void Live2D_SetLipSync(const char* name, float value);
void Live2D_SetAutoBlink(const char* name, int on);
void Live2D_SetAutoBreath(const char* name, int on);
int Live2D_GetAutoBlink(const char* name);
int Live2D_GetAutoBreath(const char* name);
int Live2D_HitTest(const char* name, const char* area, float x, float y);
void Live2D_Update(float deltaMs);
int Live2D_Render(void);

#ifdef __cplusplus
}
#endif
