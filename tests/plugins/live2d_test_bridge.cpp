// A stand-in Live2D bridge library: the host's side is tested against it.
// It keeps up to eight canvases as textures on the host's device, fills
// each with one flat colour per Live2D_Render (canvas i in the colour
// Live2DTest_SetColour gave it), reads its shader folder and plays a motion
// sound through the host's callbacks on request, and logs its calls.
// LIVE2D_TEST_VERSION makes another API version.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/gpu.h"
#include "plugin/include/vellive2d.h"

#ifndef LIVE2D_TEST_VERSION
#define LIVE2D_TEST_VERSION 2
#endif

#define LIVE2D_TEST_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct TestBridge {
  bool initialized = false;
  torvex::GpuDevice* device = nullptr;
  Live2DHostCallbacks callbacks{};
  int width = 0;
  int height = 0;
  int count = 1;
  int fail_resize = 0;
  std::uint32_t colours[kLive2DMaxCanvases] = {0xff3060c0u, 0xffc03060u, 0xff60c030u, 0xff3090c0u,
                                               0xffc09030u, 0xff9030c0u, 0xff30c090u, 0xff909090u};
  torvex::GpuTexturePtr canvases[kLive2DMaxCanvases];
  std::string log;
};

TestBridge& State() {
  static TestBridge state;
  return state;
}

void Note(const std::string& line) { State().log += line + "\n"; }

bool MakeCanvas(int i) {
  TestBridge& s = State();
  torvex::GpuTextureDesc desc;
  desc.width = static_cast<std::uint32_t>(s.width);
  desc.height = static_cast<std::uint32_t>(s.height);
  desc.format = torvex::GpuFormat::kB8G8R8A8Unorm;
  return !torvex::GpuFailed(s.device->CreateTexture(desc, &s.canvases[i]));
}

bool MakeCanvases() {
  TestBridge& s = State();
  for (int i = 0; i < kLive2DMaxCanvases; ++i) {
    s.canvases[i].reset();
    if (i < s.count && !MakeCanvas(i)) return false;
  }
  return true;
}

}  // namespace

LIVE2D_TEST_EXPORT int Live2D_GetApiVersion(void) { return LIVE2D_TEST_VERSION; }

LIVE2D_TEST_EXPORT int Live2D_Init(const Live2DDeviceInfo* device, int width, int height,
                                   const Live2DHostCallbacks* callbacks, const char* shaderFolder) {
  TestBridge& s = State();
  Note("Init " + std::to_string(width) + "x" + std::to_string(height) + " " + shaderFolder);
  if (device == nullptr || device->kind != kLive2DDeviceKindVulkan || device->device == nullptr ||
      callbacks == nullptr) {
    return 0;
  }
  s.device = static_cast<torvex::GpuDevice*>(device->device);
  s.callbacks = *callbacks;
  s.width = width;
  s.height = height;
  s.count = 1;
  if (!MakeCanvases()) return 0;
  s.initialized = true;
  return 1;
}

LIVE2D_TEST_EXPORT void Live2D_Shutdown(void) {
  TestBridge& s = State();
  Note("Shutdown");
  for (auto& canvas : s.canvases) canvas.reset();
  s.initialized = false;
}

LIVE2D_TEST_EXPORT int Live2D_IsInitialized(void) { return State().initialized ? 1 : 0; }
LIVE2D_TEST_EXPORT void Live2D_SetDesignSize(float, float) {}
LIVE2D_TEST_EXPORT void Live2D_GetCanvasSize(int* width, int* height) {
  *width = State().width;
  *height = State().height;
}
LIVE2D_TEST_EXPORT int Live2D_SetCanvasCount(int count) {
  TestBridge& s = State();
  if (count < 1 || count > kLive2DMaxCanvases || count == s.count) return 0;
  Note("SetCanvasCount " + std::to_string(count));
  s.count = count;
  for (int i = 0; i < kLive2DMaxCanvases; ++i) {
    if (i >= count) s.canvases[i].reset();
    else if (!s.canvases[i]) MakeCanvas(i);
  }
  return 1;
}
LIVE2D_TEST_EXPORT int Live2D_GetCanvasCount(void) { return State().count; }
LIVE2D_TEST_EXPORT int Live2D_ResizeCanvas(int width, int height) {
  TestBridge& s = State();
  Note("ResizeCanvas " + std::to_string(width) + "x" + std::to_string(height));
  if (s.fail_resize > 0) return 0;
  s.width = width;
  s.height = height;
  return MakeCanvases() ? 1 : 0;
}
LIVE2D_TEST_EXPORT void* Live2D_GetCanvasD3D12ResourceAt(int index) {
  TestBridge& s = State();
  if (index < 0 || index >= kLive2DMaxCanvases || !s.canvases[index]) return nullptr;
  return &s.canvases[index];
}
LIVE2D_TEST_EXPORT void* Live2D_GetCanvasGLTextureAt(int) { return nullptr; }
LIVE2D_TEST_EXPORT void Live2D_SetModelCanvas(const char* name, int canvas) {
  Note(std::string("SetModelCanvas ") + name + " " + std::to_string(canvas));
}
LIVE2D_TEST_EXPORT int Live2D_GetModelCanvas(const char*) { return 0; }
LIVE2D_TEST_EXPORT int Live2D_LoadModel(const char*, const char*, const char*) { return 0; }
LIVE2D_TEST_EXPORT int Live2D_RemoveModel(const char*) { return 0; }
LIVE2D_TEST_EXPORT void Live2D_RemoveAll(void) {}
LIVE2D_TEST_EXPORT int Live2D_HasModel(const char*) { return 0; }
LIVE2D_TEST_EXPORT int Live2D_GetModelCount(void) { return 0; }
LIVE2D_TEST_EXPORT void Live2D_SetPlacement(const char*, float, float, float, float, int) {}
LIVE2D_TEST_EXPORT int Live2D_GetPlacement(const char*, float*, float*, float*, float*, int*) { return 0; }
LIVE2D_TEST_EXPORT void Live2D_PlayMotion(const char*, const char*, int, int) {}
LIVE2D_TEST_EXPORT void Live2D_PlayRandomMotion(const char*, const char*, int) {}
LIVE2D_TEST_EXPORT void Live2D_StopMotion(const char*) {}
LIVE2D_TEST_EXPORT int Live2D_IsMotionFinished(const char*) { return 1; }
LIVE2D_TEST_EXPORT void Live2D_SetExpression(const char*, const char*) {}
LIVE2D_TEST_EXPORT void Live2D_SetRandomExpression(const char*) {}
LIVE2D_TEST_EXPORT int Live2D_GetExpression(const char*, char*, int) { return 0; }
LIVE2D_TEST_EXPORT int Live2D_GetCurrentMotion(const char*, char*, int, int*) { return 0; }
LIVE2D_TEST_EXPORT void Live2D_SetParam(const char*, const char*, float) {}
LIVE2D_TEST_EXPORT void Live2D_AddParam(const char*, const char*, float) {}
LIVE2D_TEST_EXPORT float Live2D_GetParam(const char*, const char*) { return 0.0f; }
LIVE2D_TEST_EXPORT void Live2D_SetDrag(const char*, float, float) {}
LIVE2D_TEST_EXPORT void Live2D_SetLipSync(const char*, float) {}
LIVE2D_TEST_EXPORT void Live2D_SetAutoBlink(const char*, int) {}
LIVE2D_TEST_EXPORT void Live2D_SetAutoBreath(const char*, int) {}
LIVE2D_TEST_EXPORT int Live2D_GetAutoBlink(const char*) { return 0; }
LIVE2D_TEST_EXPORT int Live2D_GetAutoBreath(const char*) { return 0; }
LIVE2D_TEST_EXPORT int Live2D_HitTest(const char*, const char*, float, float) { return 0; }
LIVE2D_TEST_EXPORT void Live2D_Update(float) {}

LIVE2D_TEST_EXPORT int Live2D_Render(void) {
  TestBridge& s = State();
  if (!s.initialized) return 0;
  for (int i = 0; i < s.count; ++i) {
    if (!s.canvases[i]) continue;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(s.width) * static_cast<std::size_t>(s.height),
                                      s.colours[i]);
    if (torvex::GpuFailed(s.device->UploadTexture(s.canvases[i].get(), torvex::GpuState::kShaderResource,
                                                  pixels.data(), static_cast<std::uint32_t>(s.width) * 4,
                                                  torvex::GpuState::kShaderResource))) {
      return 0;
    }
  }
  return 1;
}

// ---- test controls ----

LIVE2D_TEST_EXPORT const char* Live2DTest_TakeLog(void) {
  static std::string taken;
  taken = State().log;
  State().log.clear();
  return taken.c_str();
}

LIVE2D_TEST_EXPORT void Live2DTest_SetColour(int canvas, std::uint32_t bgra) {
  if (canvas >= 0 && canvas < kLive2DMaxCanvases) State().colours[canvas] = bgra;
}

LIVE2D_TEST_EXPORT void Live2DTest_FailResize(int on) { State().fail_resize = on; }

// Plays a motion's sound through the host, as a motion with a sound does.
LIVE2D_TEST_EXPORT void Live2DTest_MotionSound(const char* sound_path) {
  TestBridge& s = State();
  if (s.callbacks.playSound != nullptr) s.callbacks.playSound(s.callbacks.user, "motion", sound_path);
}

// Reads a file through the host's callbacks; its size, or -1 when refused.
LIVE2D_TEST_EXPORT int Live2DTest_ReadAsset(const char* path, char* first, int size) {
  TestBridge& s = State();
  if (s.callbacks.readAsset == nullptr) return -1;
  std::int32_t got = 0;
  void* data = s.callbacks.readAsset(s.callbacks.user, path, &got);
  if (data == nullptr) return -1;
  if (first != nullptr && size > 0) {
    const int n = got < size - 1 ? got : size - 1;
    std::memcpy(first, data, static_cast<std::size_t>(n));
    first[n] = '\0';
  }
  s.callbacks.freeAsset(s.callbacks.user, data);
  return got;
}
