// A stand-in Live2D bridge library: the host's side is tested against it.
// It keeps up to eight canvases as textures on the host's device, fills
// each with one flat colour per Live2D_Render (canvas i in the colour
// Live2DTest_SetColour gave it) and draws every visible model as a white
// 64 x 64 square (design size) centred on its place, on its canvas. A model
// loads when its file can be read through the host's callbacks. It reads
// its shader folder and plays a motion sound through the host's callbacks
// on request, and logs its calls.
// LIVE2D_TEST_VERSION makes another API version; LIVE2D_TEST_WITHOUT_MODEL_COUNT
// leaves one export out.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/gpu.h"
#include "plugin/include/vellive2d.h"

#ifndef LIVE2D_TEST_VERSION
// The build can define another number beforehand; Live2D_GetApiVersion returns whatever stands
// here.
#define LIVE2D_TEST_VERSION 2
#endif

// C linkage keeps the plain export name, so a lookup by name finds it, and default visibility
// exports it even in a build that hides symbols.
#define LIVE2D_TEST_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The library's whole state. Members keep their values between calls unless a function resets
// them: Live2D_Shutdown clears the canvases, the models and the flag, but leaves the colours, the
// log and the resize switch as they were.
struct TestBridge {
  bool initialized = false;
  // Borrowed from the host: Live2D_Init stores it and nothing here frees it.
  torvex::GpuDevice* device = nullptr;
  // A copy of the host's table, so its struct need not outlive Live2D_Init. The entries are null
  // before that, which is why their users test them first.
  Live2DHostCallbacks callbacks{};
  int width = 0;
  int height = 0;
  int count = 1;
  int fail_resize = 0;
  // Each value reads as 0xAARRGGBB, which a little-endian machine stores as B, G, R, A, the byte
  // order of the canvas textures. 0xff3060c0 is blue 0xc0, green 0x60, red 0x30.
  std::uint32_t colours[kLive2DMaxCanvases] = {0xff3060c0u, 0xffc03060u, 0xff60c030u, 0xff3090c0u,
                                               0xffc09030u, 0xff9030c0u, 0xff30c090u, 0xff909090u};
  // Slots at or above count stay empty. The host is given the address of a slot, so the array must
  // not move.
  torvex::GpuTexturePtr canvases[kLive2DMaxCanvases];
  std::string log;
  struct Model {
    float x = 640.0f, y = 360.0f, scale = 1.0f, opacity = 1.0f;
    int visible = 1;
    std::string expression;
    // An empty group means that no motion plays; index is then -1.
    std::string group;
    int index = -1;
    int blink = 1;
    int breath = 1;
    int canvas = 0;
    std::map<std::string, float> params;
  };
  // Ordered by name, so overlapping models are painted in name order. Adding or removing one model
  // leaves pointers to the others valid.
  std::map<std::string, Model> models;
};

// Built on the first call and shared by all exports; there is one bridge per loaded library and no
// locking.
TestBridge& State() {
  static TestBridge state;
  return state;
}

void Note(const std::string& line) { State().log += line + "\n"; }

// With %g a value is logged in its short form: 640.0f gives "640" and 0.5f gives "0.5", where
// std::to_string would add six decimals.
std::string Num(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
  return text;
}

// Looks up without inserting, so asking for an unknown name creates no model. The pointer holds
// until that model is removed.
TestBridge::Model* Find(const char* name) {
  auto it = State().models.find(name);
  return it == State().models.end() ? nullptr : &it->second;
}

// Cuts the text to fit and always ends it with a null byte. The size must be at least 1 for that
// byte: with size 4, "smile" becomes "smi".
void CopyOut(const std::string& text, char* buffer, int size) {
  const std::size_t n = text.size() < static_cast<std::size_t>(size - 1) ? text.size() : size - 1;
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

// The models' squares: 64 x 64 of the 1280 x 720 design size, scaled.
void DrawModels(int canvas, std::vector<std::uint32_t>& pixels) {
  const TestBridge& s = State();
  // The width alone sets the scale for both axes: a 640 pixel wide canvas gives 0.5.
  const float k = static_cast<float>(s.width) / 1280.0f;
  for (const auto& [name, m] : s.models) {
    if (m.canvas != canvas || m.visible == 0) continue;
    // At scale 1 on a 640 x 360 canvas, half is 16, so a model at the default place (640, 360)
    // covers x 304 to 335 and y 164 to 195. Opacity plays no part in the drawing.
    const int half = static_cast<int>(32.0f * m.scale * k);
    const int cx = static_cast<int>(m.x * k);
    const int cy = static_cast<int>(m.y * k);
    for (int y = cy - half; y < cy + half; ++y) {
      for (int x = cx - half; x < cx + half; ++x) {
        // A square may lie partly or wholly off the canvas; without this test the write would
        // leave the pixel buffer.
        if (x >= 0 && y >= 0 && x < s.width && y < s.height) {
          pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(s.width) + static_cast<std::size_t>(x)] =
              0xffffffffu;
        }
      }
    }
  }
}

// Reads the size from the shared state, so width and height must be set before the call.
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
    // Old textures go even for slots beyond count, so none of the former size survives a full
    // rebuild.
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
  // Logged before the checks, so a refused call shows up in the log too.
  Note("Init " + std::to_string(width) + "x" + std::to_string(height) + " " + shaderFolder);
  if (device == nullptr || device->kind != kLive2DDeviceKindVulkan || device->device == nullptr ||
      callbacks == nullptr) {
    return 0;
  }
  // The cast cannot be checked; the device kind tested above is what vouches for the pointer's
  // type.
  s.device = static_cast<torvex::GpuDevice*>(device->device);
  s.callbacks = *callbacks;
  s.width = width;
  s.height = height;
  // Initialising again starts from one canvas, whatever count was set earlier.
  s.count = 1;
  if (!MakeCanvases()) return 0;
  // Set last, so Live2D_Render refuses to work until the canvases exist.
  s.initialized = true;
  return 1;
}

LIVE2D_TEST_EXPORT void Live2D_Shutdown(void) {
  TestBridge& s = State();
  Note("Shutdown");
  // The textures live on the host's device, so they are let go here, while the host can still keep
  // that device alive.
  for (auto& canvas : s.canvases) canvas.reset();
  s.models.clear();
  s.initialized = false;
}

LIVE2D_TEST_EXPORT int Live2D_IsInitialized(void) { return State().initialized ? 1 : 0; }
// Ignored, as DrawModels works with a fixed 1280 x 720 design size.
LIVE2D_TEST_EXPORT void Live2D_SetDesignSize(float, float) {}
LIVE2D_TEST_EXPORT void Live2D_GetCanvasSize(int* width, int* height) {
  *width = State().width;
  *height = State().height;
}
LIVE2D_TEST_EXPORT int Live2D_SetCanvasCount(int count) {
  TestBridge& s = State();
  // A count out of range or equal to the present one returns 0 and leaves no log line, so the log
  // shows real changes.
  if (count < 1 || count > kLive2DMaxCanvases || count == s.count) return 0;
  Note("SetCanvasCount " + std::to_string(count));
  s.count = count;
  for (int i = 0; i < kLive2DMaxCanvases; ++i) {
    // Canvases that stay keep their textures. Going from 1 to 3 makes slots 1 and 2; going from 3
    // to 2 frees slot 2.
    if (i >= count) s.canvases[i].reset();
    else if (!s.canvases[i]) MakeCanvas(i);
  }
  return 1;
}
LIVE2D_TEST_EXPORT int Live2D_GetCanvasCount(void) { return State().count; }
LIVE2D_TEST_EXPORT int Live2D_ResizeCanvas(int width, int height) {
  TestBridge& s = State();
  Note("ResizeCanvas " + std::to_string(width) + "x" + std::to_string(height));
  // Refuses before anything is changed, so the old size and canvases remain usable.
  if (s.fail_resize > 0) return 0;
  s.width = width;
  s.height = height;
  return MakeCanvases() ? 1 : 0;
}
LIVE2D_TEST_EXPORT void* Live2D_GetCanvasD3D12ResourceAt(int index) {
  TestBridge& s = State();
  if (index < 0 || index >= kLive2DMaxCanvases || !s.canvases[index]) return nullptr;
  // Hands out the address of the smart pointer, not of the texture. The address stays the same
  // over a resize while the texture behind it is replaced.
  return &s.canvases[index];
}
LIVE2D_TEST_EXPORT void* Live2D_GetCanvasGLTextureAt(int) { return nullptr; }
LIVE2D_TEST_EXPORT void Live2D_SetModelCanvas(const char* name, int canvas) {
  Note(std::string("SetModelCanvas ") + name + " " + std::to_string(canvas));
  // The index is stored unchecked; a model on a canvas that Live2D_Render does not reach is simply
  // not drawn.
  if (TestBridge::Model* m = Find(name)) m->canvas = canvas;
}
LIVE2D_TEST_EXPORT int Live2D_GetModelCanvas(const char* name) {
  const TestBridge::Model* m = Find(name);
  return m != nullptr ? m->canvas : 0;
}
// Loads when the host can read dir/fileName.
LIVE2D_TEST_EXPORT int Live2D_LoadModel(const char* name, const char* dir, const char* fileName) {
  TestBridge& s = State();
  Note(std::string("LoadModel ") + name + " " + dir + " " + fileName);
  if (s.callbacks.readAsset == nullptr) return 0;
  std::int32_t size = 0;
  void* data = s.callbacks.readAsset(s.callbacks.user, (std::string(dir) + "/" + fileName).c_str(), &size);
  if (data == nullptr) return 0;
  // The content is not looked at, as being readable is enough. The buffer came from the host, so
  // it goes back through the host's own free call.
  s.callbacks.freeAsset(s.callbacks.user, data);
  // Loading under a name already in use resets that model to the defaults.
  s.models[name] = TestBridge::Model{};
  return 1;
}
LIVE2D_TEST_EXPORT int Live2D_RemoveModel(const char* name) {
  Note(std::string("RemoveModel ") + name);
  return State().models.erase(name) > 0 ? 1 : 0;
}
LIVE2D_TEST_EXPORT void Live2D_RemoveAll(void) {
  Note("RemoveAll");
  State().models.clear();
}
LIVE2D_TEST_EXPORT int Live2D_HasModel(const char* name) { return Find(name) != nullptr ? 1 : 0; }
#ifndef LIVE2D_TEST_WITHOUT_MODEL_COUNT
LIVE2D_TEST_EXPORT int Live2D_GetModelCount(void) { return static_cast<int>(State().models.size()); }
#endif
LIVE2D_TEST_EXPORT void Live2D_SetPlacement(const char* name, float x, float y, float scale, float opacity,
                                            int visible) {
  Note(std::string("SetPlacement ") + name + " " + Num(x) + " " + Num(y) + " " + Num(scale) + " " + Num(opacity) +
       " " + std::to_string(visible));
  if (TestBridge::Model* m = Find(name)) {
    m->x = x;
    m->y = y;
    m->scale = scale;
    m->opacity = opacity;
    m->visible = visible;
  }
}
LIVE2D_TEST_EXPORT int Live2D_GetPlacement(const char* name, float* x, float* y, float* scale, float* opacity,
                                           int* visible) {
  const TestBridge::Model* m = Find(name);
  // For an unknown model the outputs are left untouched.
  if (m == nullptr) return 0;
  *x = m->x;
  *y = m->y;
  *scale = m->scale;
  *opacity = m->opacity;
  *visible = m->visible;
  return 1;
}
LIVE2D_TEST_EXPORT void Live2D_PlayMotion(const char* name, const char* group, int index, int priority) {
  Note(std::string("PlayMotion ") + name + " " + group + " " + std::to_string(index) + " " +
       std::to_string(priority));
  // The motion counts as playing until Live2D_StopMotion, since no time passes in Live2D_Update.
  // The priority is logged but not kept.
  if (TestBridge::Model* m = Find(name)) {
    m->group = group;
    m->index = index;
  }
}
LIVE2D_TEST_EXPORT void Live2D_PlayRandomMotion(const char* name, const char* group, int priority) {
  Note(std::string("PlayRandomMotion ") + name + " " + group + " " + std::to_string(priority));
}
LIVE2D_TEST_EXPORT void Live2D_StopMotion(const char* name) {
  Note(std::string("StopMotion ") + name);
  if (TestBridge::Model* m = Find(name)) {
    m->group.clear();
    m->index = -1;
  }
}
LIVE2D_TEST_EXPORT int Live2D_IsMotionFinished(const char* name) {
  const TestBridge::Model* m = Find(name);
  // An unknown model counts as finished, so a caller waiting on it does not wait forever.
  return m == nullptr || m->group.empty() ? 1 : 0;
}
LIVE2D_TEST_EXPORT void Live2D_SetExpression(const char* name, const char* expression) {
  Note(std::string("SetExpression ") + name + " " + expression);
  if (TestBridge::Model* m = Find(name)) m->expression = expression;
}
LIVE2D_TEST_EXPORT void Live2D_SetRandomExpression(const char* name) {
  Note(std::string("SetRandomExpression ") + name);
}
LIVE2D_TEST_EXPORT int Live2D_GetExpression(const char* name, char* buffer, int size) {
  const TestBridge::Model* m = Find(name);
  if (m == nullptr || m->expression.empty()) return 0;
  CopyOut(m->expression, buffer, size);
  // The full length is returned even if the copy was cut, so a result of size or more tells of a
  // cut.
  return static_cast<int>(m->expression.size());
}
LIVE2D_TEST_EXPORT int Live2D_GetCurrentMotion(const char* name, char* group, int size, int* index) {
  const TestBridge::Model* m = Find(name);
  if (m == nullptr || m->group.empty()) return 0;
  CopyOut(m->group, group, size);
  *index = m->index;
  return 1;
}
LIVE2D_TEST_EXPORT void Live2D_SetParam(const char* name, const char* paramId, float value) {
  Note(std::string("SetParam ") + name + " " + paramId + " " + Num(value));
  if (TestBridge::Model* m = Find(name)) m->params[paramId] = value;
}
LIVE2D_TEST_EXPORT void Live2D_AddParam(const char* name, const char* paramId, float value) {
  // A parameter not set before starts at 0: adding 0.5 twice gives 1. This call is not logged.
  if (TestBridge::Model* m = Find(name)) m->params[paramId] += value;
}
LIVE2D_TEST_EXPORT float Live2D_GetParam(const char* name, const char* paramId) {
  const TestBridge::Model* m = Find(name);
  if (m == nullptr) return 0.0f;
  auto it = m->params.find(paramId);
  return it == m->params.end() ? 0.0f : it->second;
}
LIVE2D_TEST_EXPORT void Live2D_SetDrag(const char* name, float x, float y) {
  Note(std::string("SetDrag ") + name + " " + Num(x) + " " + Num(y));
}
LIVE2D_TEST_EXPORT void Live2D_SetLipSync(const char* name, float value) {
  Note(std::string("SetLipSync ") + name + " " + Num(value));
}
LIVE2D_TEST_EXPORT void Live2D_SetAutoBlink(const char* name, int on) {
  Note(std::string("SetAutoBlink ") + name + " " + std::to_string(on));
  if (TestBridge::Model* m = Find(name)) m->blink = on;
}
LIVE2D_TEST_EXPORT void Live2D_SetAutoBreath(const char* name, int on) {
  Note(std::string("SetAutoBreath ") + name + " " + std::to_string(on));
  if (TestBridge::Model* m = Find(name)) m->breath = on;
}
LIVE2D_TEST_EXPORT int Live2D_GetAutoBlink(const char* name) {
  const TestBridge::Model* m = Find(name);
  return m != nullptr ? m->blink : 0;
}
LIVE2D_TEST_EXPORT int Live2D_GetAutoBreath(const char* name) {
  const TestBridge::Model* m = Find(name);
  return m != nullptr ? m->breath : 0;
}
// Only the area "head" of a known model is hit.
LIVE2D_TEST_EXPORT int Live2D_HitTest(const char* name, const char* area, float, float) {
  return Find(name) != nullptr && std::strcmp(area, "head") == 0 ? 1 : 0;
}
LIVE2D_TEST_EXPORT void Live2D_Update(float) {}

LIVE2D_TEST_EXPORT int Live2D_Render(void) {
  TestBridge& s = State();
  if (!s.initialized) return 0;
  for (int i = 0; i < s.count; ++i) {
    // A slot below count can be empty when its texture could not be made.
    if (!s.canvases[i]) continue;
    // A fresh buffer for each canvas, so squares from the previous frame leave no trace.
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(s.width) * static_cast<std::size_t>(s.height),
                                      s.colours[i]);
    DrawModels(i, pixels);
    // Rows are packed without padding, width x 4 bytes each, as DrawModels indexes them. A failure
    // stops here, with the earlier canvases already updated.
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
  // Static, so the returned pointer outlives the call and the clearing of the log; the next call
  // overwrites the text.
  static std::string taken;
  taken = State().log;
  State().log.clear();
  return taken.c_str();
}

LIVE2D_TEST_EXPORT void Live2DTest_SetColour(int canvas, std::uint32_t bgra) {
  // Takes effect at the next Live2D_Render; an index out of range is ignored.
  if (canvas >= 0 && canvas < kLive2DMaxCanvases) State().colours[canvas] = bgra;
}

LIVE2D_TEST_EXPORT void Live2DTest_FailResize(int on) { State().fail_resize = on; }

// Plays a motion's sound through the host, as a motion with a sound does.
LIVE2D_TEST_EXPORT void Live2DTest_MotionSound(const char* sound_path) {
  TestBridge& s = State();
  // Before Live2D_Init the callback is null and nothing is played.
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
    // Leaves room for the null byte: 10 bytes read into a buffer of 4 give 3 bytes of text, while
    // the return value is still 10.
    const int n = got < size - 1 ? got : size - 1;
    std::memcpy(first, data, static_cast<std::size_t>(n));
    first[n] = '\0';
  }
  s.callbacks.freeAsset(s.callbacks.user, data);
  return got;
}
