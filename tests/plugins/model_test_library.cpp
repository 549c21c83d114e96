// A stand-in animation library for the bridge tests: the mesh motion
// library's names (MODEL_TEST_ANIME: the character animation library's),
// drawing what the test set through the host's callbacks and logging the
// calls the tests look at. MODEL_TEST_BARE leaves out every optional name
// the tests check the fall-backs of.
#include <cstdint>
#include <string>
#include <vector>

// Keeps its state in file-level globals. A test fills one quad list per layer, the host's callback
// table arrives through the init export, and a render export walks one layer and hands each quad
// to the host's draw callback. Some exports add a line to a shared text log, which the test takes
// and empties. Init has to come before the render of a layer with quads, because the draw loop
// reads the table through the stored pointer.
#define MODEL_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct Quad {
  int id;
  float x, y, w, h, a;
};

std::string g_log;
const void* g_callbacks = nullptr;
std::vector<Quad> g_quads[4];  // render layer 0..3
int g_instances = 0;
int g_graphics_answer = 1;
bool g_graphics = false;

void Log(const std::string& line) { g_log += line + "\n"; }

}  // namespace

// The text moves into a static string, so the returned pointer stays good until the next take. The
// swap puts the previously taken text into g_log, which is why it is cleared afterwards; two takes
// in a row give the log and then "".
MODEL_EXPORT const char* ModelTest_TakeLog() {
  static std::string taken;
  taken.swap(g_log);
  g_log.clear();
  return taken.c_str();
}
MODEL_EXPORT const void* ModelTest_Callbacks() { return g_callbacks; }
// Replaces the whole list of one layer (0..3), and a count of 0 empties it. Each quad is six
// floats in the order id, x, y, w, h, a, so the second one starts at values + 6 and a count of 2
// reads 12 floats.
MODEL_EXPORT void ModelTest_SetQuads(int layer, const float* values, int count) {
  std::vector<Quad>& quads = g_quads[layer];
  quads.clear();
  for (int i = 0; i < count; ++i) {
    const float* v = values + i * 6;
    quads.push_back({static_cast<int>(v[0]), v[1], v[2], v[3], v[4], v[5]});
  }
}
MODEL_EXPORT void ModelTest_SetGraphicsAnswer(int answer) { g_graphics_answer = answer; }

#ifdef MODEL_TEST_ANIME

struct SpriteRecord {
  int32_t texture;
  float x, y, width, height, rotation, scaleX, scaleY, opacity;
  int32_t reserved;
  float anchorX, anchorY;
};
// The host passes its table as an untyped pointer, so order and signatures must match the host's
// by position; the compiler cannot check it.
struct AnimeCallbacks {
  int32_t (*loadTexture)(const char16_t*);
  void (*releaseTexture)(int32_t);
  int32_t (*getTextureSize)(int32_t, int32_t*, int32_t*);
  void (*drawSprite)(const SpriteRecord*);
};

namespace {
void DrawLayer(int layer) {
  const auto* cb = static_cast<const AnimeCallbacks*>(g_callbacks);
  for (const Quad& q : g_quads[layer]) {
    // Only position, size, id and opacity come from the test. Rotation stays 0 and both scales 1,
    // so the host gets the rectangle unchanged.
    SpriteRecord r{q.id, q.x, q.y, q.w, q.h, 0, 1, 1, q.a, -1, 0, 0};
    cb->drawSprite(&r);
  }
}
}  // namespace

MODEL_EXPORT void Anime_Init(const void* callbacks) { g_callbacks = callbacks; }
MODEL_EXPORT void Anime_Shutdown() { Log("Anime_Shutdown"); }
MODEL_EXPORT int Anime_LoadModel(const char* name, const char* path) {
  Log(std::string("Anime_LoadModel ") + name + " " + path);
  return 1;
}
// The handle is the new instance count, so a number can come back: create, create, destroy, create
// answers 1, 2 and then 2 again.
MODEL_EXPORT int Anime_CreateInstance(const char*) { return ++g_instances; }
MODEL_EXPORT void Anime_DestroyInstance(int) { --g_instances; }
MODEL_EXPORT int Anime_HasInstances() { return g_instances > 0 ? 1 : 0; }
MODEL_EXPORT void Anime_Update(float) {}
MODEL_EXPORT void Anime_Render() { DrawLayer(0); }
MODEL_EXPORT void Anime_SetRenderLayer(int handle, int layer) {
  Log("Anime_SetRenderLayer " + std::to_string(handle) + " " + std::to_string(layer));
}
MODEL_EXPORT void Anime_RenderLayer(int layer) {
  Log("Anime_RenderLayer " + std::to_string(layer));
  DrawLayer(layer);
}

#else

struct MotionCallbacks {
  int (*uploadTexture)(int, const uint8_t*, int, int, int);
  void (*releaseTexture)(int);
  void (*drawTexture)(int, float, float, float, float, float);
};

namespace {
void DrawLayer(int layer) {
  const auto* cb = static_cast<const MotionCallbacks*>(g_callbacks);
  for (const Quad& q : g_quads[layer]) cb->drawTexture(q.id, q.x, q.y, q.w, q.h, q.a);
}
}  // namespace

MODEL_EXPORT void Motion_Init(const void* callbacks) { g_callbacks = callbacks; }
MODEL_EXPORT void Motion_Shutdown() { Log("Motion_Shutdown"); }
MODEL_EXPORT int Motion_LoadModel(const char* name, const char* path) {
  Log(std::string("Motion_LoadModel ") + name + " " + path);
  return 1;
}
MODEL_EXPORT int Motion_CreateInstance(const char*) { return ++g_instances; }
MODEL_EXPORT void Motion_DestroyInstance(int) { --g_instances; }
MODEL_EXPORT int Motion_HasInstances() { return g_instances > 0 ? 1 : 0; }
MODEL_EXPORT void Motion_Update(float) {}
MODEL_EXPORT void Motion_Render() { DrawLayer(0); }
MODEL_EXPORT void Motion_RenderLayer(int layer) { DrawLayer(layer); }
MODEL_EXPORT void Motion_SetRenderLayer(int, int) {}
MODEL_EXPORT void Motion_StopMotion(int handle) { Log("Motion_StopMotion " + std::to_string(handle)); }

#ifndef MODEL_TEST_BARE
MODEL_EXPORT int Motion_GetApiVersion() { return 3; }
// The time is cut to whole units for a steady log text: 250.9 is logged as 250.
MODEL_EXPORT void Motion_StopMotionFade(int handle, float ms) {
  Log("Motion_StopMotionFade " + std::to_string(handle) + " " + std::to_string(static_cast<int>(ms)));
}
MODEL_EXPORT int Motion_SetGraphics(const void*) {
  Log("Motion_SetGraphics");
  // Remembers whether the test's answer accepted the graphics, so Motion_GetRenderBackend gives 1
  // only after an accepted call and returns to 0 after a refused one.
  g_graphics = g_graphics_answer != 0;
  return g_graphics_answer;
}
MODEL_EXPORT void Motion_SetGpuOutput(void*) { Log("Motion_SetGpuOutput"); }
MODEL_EXPORT int Motion_GetRenderBackend() { return g_graphics ? 1 : 0; }
#endif

#endif
