// A model library that records every call as one text line, built twice:
// as the character-animation library (Anime_*) and as the mesh-motion
// library (Motion_*). Its models have a 400 x 300 canvas.
#include <cstdarg>
#include <cstdio>
#include <string>

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))
// Pasting takes two steps because ## does not expand its operands: the outer macro first replaces
// FAKE_PREFIX by its value, so Anime_ and Init give Anime_Init. Pasted directly, the result would
// be FAKE_PREFIXInit.
#define FAKE_CAT2(a, b) a##b
#define FAKE_CAT(a, b) FAKE_CAT2(a, b)
#define FAKE_NAME(name) FAKE_CAT(FAKE_PREFIX, name)

namespace {

std::string g_calls;
int g_next_id = 0;
int g_instances = 0;

void Record(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A line is cut at 255 characters, and the newline is added afterwards, so even a cut call still
// ends its own line.
void Record(const char* format, ...) {
  char line[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof(line), format, args);
  va_end(args);
  g_calls += line;
  g_calls += '\n';
}

}  // namespace

// The pointer leads into g_calls itself, so the caller must read or copy the text before the next
// recorded call or a clear.
FAKE_EXPORT const char* FAKE_NAME(TestCalls)() { return g_calls.c_str(); }
FAKE_EXPORT void FAKE_NAME(TestClearCalls)() { g_calls.clear(); }
FAKE_EXPORT void FAKE_NAME(Init)(const void*) { Record("Init"); }
FAKE_EXPORT void FAKE_NAME(Shutdown)() {}
// Leaves no line, like Shutdown, Render and RenderLayer, so the record does not depend on how many
// frames ran.
FAKE_EXPORT void FAKE_NAME(Update)(float) {}
FAKE_EXPORT void FAKE_NAME(Render)() {}
FAKE_EXPORT int FAKE_NAME(LoadModel)(const char* name, const char* path) {
  Record("LoadModel %s %s", name, path);
  return 1;
}
FAKE_EXPORT int FAKE_NAME(CreateInstance)(const char* name) {
  Record("CreateInstance %s", name);
  ++g_instances;
  // Ids start at 1 and are not reused after a destroy; g_instances separately counts the live ones
  // for HasInstances.
  return ++g_next_id;
}
FAKE_EXPORT void FAKE_NAME(DestroyInstance)(int id) {
  Record("DestroyInstance %d", id);
  --g_instances;
}
FAKE_EXPORT int FAKE_NAME(HasInstances)() { return g_instances > 0 ? 1 : 0; }
FAKE_EXPORT int FAKE_NAME(PlayMotion)(int id, const char* motion, float fade) {
  Record("PlayMotion %d %s %g", id, motion, fade);
  return 1;
}
FAKE_EXPORT void FAKE_NAME(SetAlpha)(int id, float alpha) { Record("SetAlpha %d %g", id, alpha); }
FAKE_EXPORT void FAKE_NAME(SetPosition)(int id, float x, float y) { Record("SetPosition %d %g %g", id, x, y); }
FAKE_EXPORT void FAKE_NAME(SetScale)(int id, float sx, float sy) { Record("SetScale %d %g %g", id, sx, sy); }
FAKE_EXPORT void FAKE_NAME(SetVisible)(int id, int visible) { Record("SetVisible %d %d", id, visible); }
FAKE_EXPORT void FAKE_NAME(SetRenderLayer)(int id, int layer) { Record("SetRenderLayer %d %d", id, layer); }
FAKE_EXPORT void FAKE_NAME(RenderLayer)(int) {}
FAKE_EXPORT int FAKE_NAME(GetCanvasSize)(const char*, int* width, int* height) {
  *width = 400;
  *height = 300;
  return 1;
}
