// A stand-in for the Theora video library (libveltheora.so) with the
// exports the movie library binds: it plays nothing, records its calls and
// lets a test raise the end of stream. Theora_GetColorSpace is left out, as
// the real library exports it only under a decorated name.
#include <cstdint>
#include <cstring>
#include <string>

#include "fake_veltheora.h"

// C linkage keeps the plain function names, so a lookup by name in the built library finds them,
// and default visibility holds even when the build hides symbols.
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Theora_SetCallbacks reads this through a raw pointer from the caller, so the order and types of
// the fields must match the table the caller fills.
struct Callbacks {
  void (*started)(void*, std::uint64_t);
  void (*stopped)(void*);
  void (*presented)(void*, std::int64_t, double);
  void (*end_of_stream)(void*);
  void (*error)(void*, int, const char*);
  void* user;
};

struct Player {
  Callbacks callbacks{};
  bool loaded = false;
};

// One state for the whole process: counters add up over all players, and nothing here sets them
// back.
FakeTheoraState g_state;

// Keeps the low byte of each UTF-16 unit, which suits ASCII paths; null gives an empty string.
std::string Narrow(const char16_t* text) {
  std::string out;
  for (; text != nullptr && *text != 0; ++text) out.push_back(static_cast<char>(*text));
  return out;
}

}  // namespace

FAKE_EXPORT FakeTheoraState* FakeTheora_State() { return &g_state; }
// Runs the callback on the calling thread before it returns. The handle must be a live one from
// Theora_Create.
FAKE_EXPORT void FakeTheora_EndOfStream(void* h) {
  auto* p = static_cast<Player*>(h);
  if (p->callbacks.end_of_stream != nullptr) p->callbacks.end_of_stream(p->callbacks.user);
}

FAKE_EXPORT void* Theora_Create() {
  ++g_state.creates;
  g_state.last_handle = new Player();
  return g_state.last_handle;
}
// last_handle still holds the old address after this, so a test must not pass it on once the
// player is destroyed.
FAKE_EXPORT void Theora_Destroy(void* h) {
  if (h == nullptr) return;
  ++g_state.destroys;
  delete static_cast<Player*>(h);
}
FAKE_EXPORT int Theora_LoadFile(void* h, const char16_t* path) {
  if (h == nullptr) return 0;
  g_state.loaded_path = Narrow(path);
  static_cast<Player*>(h)->loaded = true;
  return 1;
}
// With fail_range set by a test, the call is refused before anything is recorded: the path, offset
// and length of an earlier load stay.
FAKE_EXPORT int Theora_LoadFileRange(void* h, const char16_t* path, std::uint64_t offset, std::uint64_t length) {
  if (h == nullptr || g_state.fail_range) return 0;
  g_state.loaded_path = Narrow(path);
  g_state.range_offset = offset;
  g_state.range_length = length;
  static_cast<Player*>(h)->loaded = true;
  return 1;
}
// Refused until one of the load calls has succeeded on this handle, and a refused start is not
// counted.
FAKE_EXPORT int Theora_Start(void* h, void*, int x, int y, int w, int hh, int scale, int loop) {
  if (h == nullptr || !static_cast<Player*>(h)->loaded) return 0;
  ++g_state.starts;
  g_state.start_x = x;
  g_state.start_y = y;
  g_state.start_w = w;
  g_state.start_h = hh;
  g_state.start_scale = scale;
  g_state.start_loop = loop;
  return 1;
}
// Counts a stop even when the player was not started.
FAKE_EXPORT void Theora_Stop(void* h) {
  if (h != nullptr) ++g_state.stops;
}
FAKE_EXPORT int Theora_SetLoop(void* h, int loop) {
  if (h == nullptr) return 0;
  g_state.loop = loop;
  return 1;
}
FAKE_EXPORT int Theora_SeekMs(void* h, std::int64_t) { return h != nullptr ? 1 : 0; }
FAKE_EXPORT int Theora_SetVolume(void* h, float volume) {
  if (h == nullptr) return 0;
  g_state.volume = volume;
  return 1;
}
FAKE_EXPORT int Theora_SetTarget(void* h, void*, int, int, int w, int) {
  if (h == nullptr) return 0;
  g_state.target_w = w;
  return 1;
}
FAKE_EXPORT int Theora_OnResize(void* h, int w, int) {
  if (h == nullptr) return 0;
  g_state.resize_w = w;
  return 1;
}
// The table is copied, so the caller's own may go away afterwards; a null table removes the
// callbacks.
FAKE_EXPORT void Theora_SetCallbacks(void* h, const Callbacks* table) {
  if (h == nullptr) return;
  static_cast<Player*>(h)->callbacks = table != nullptr ? *table : Callbacks{};
}
FAKE_EXPORT int Theora_GetWidth(void* h) { return h != nullptr ? 1280 : 0; }
FAKE_EXPORT int Theora_GetHeight(void* h) { return h != nullptr ? 536 : 0; }
FAKE_EXPORT std::int64_t Theora_GetFrameIndex(void* h) { return h != nullptr ? 5 : 0; }
FAKE_EXPORT std::int64_t Theora_GetPositionMs(void* h) { return h != nullptr ? 250 : 0; }
FAKE_EXPORT std::int64_t Theora_GetDurationMs(void* h) { return h != nullptr ? 4000 : 0; }
FAKE_EXPORT int Theora_CopyCurrentFrameBgra32(void* h, std::uint8_t* dst, int stride, int* w, int* hh, int* s) {
  *w = *hh = *s = 0;
  // The sizes are already zero here, so a refused copy reports 0x0. A row needs 1280 * 4 = 5120
  // bytes.
  if (h == nullptr || dst == nullptr || stride < 1280 * 4) return 0;
  // Rows start `stride` bytes apart; with a stride above 5120 the padding at the end of a row
  // stays as the caller left it.
  for (int r = 0; r < 536; ++r) std::memset(dst + static_cast<std::size_t>(r) * stride, 0x5A, 1280 * 4);
  *w = 1280;
  *hh = 536;
  *s = stride;
  return 1;
}
