// A stand-alone audio family library for the binding tests, built once per
// family: FAKE_FAMILY is Vorbis or Opus; FAKE_NO_LOAD_FROM_MEMORY leaves
// that export out. It counts the calls of its internal init and keeps a set
// of live players whose "playing" answer the tests switch.
#include <cstdint>
#include <set>

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))
#define FAKE_CAT2(a, b) a##b
#define FAKE_CAT(a, b) FAKE_CAT2(a, b)
#define FAKE_NAME(op) FAKE_CAT(FAKE_FAMILY, op)

namespace {
int g_init_calls = 0;
int g_pool_inits = 0;
std::set<void*> g_players;
std::set<void*> g_playing;
}  // namespace

FAKE_EXPORT int FAKE_NAME(_InternalInit)(void) { return ++g_init_calls; }
FAKE_EXPORT void FAKE_NAME(_FinalizeAll)(void) {}
FAKE_EXPORT void* FAKE_NAME(Player_Create)(void) {
  void* player = new int(0);
  g_players.insert(player);
  return player;
}
FAKE_EXPORT void FAKE_NAME(Player_Destroy)(void* player) {
  g_players.erase(player);
  g_playing.erase(player);
  delete static_cast<int*>(player);
}
FAKE_EXPORT int FAKE_NAME(Player_LoadFile)(void*, const char16_t*) { return 1; }
#ifndef FAKE_NO_LOAD_FROM_MEMORY
FAKE_EXPORT int FAKE_NAME(Player_LoadFromMemory)(void*, const void*, std::int64_t) { return 1; }
#endif
FAKE_EXPORT int FAKE_NAME(Player_Play)(void* player) {
  g_playing.insert(player);
  return 1;
}
FAKE_EXPORT void FAKE_NAME(Player_Stop)(void* player) { g_playing.erase(player); }
FAKE_EXPORT int FAKE_NAME(Player_IsPlaying)(void* player) { return g_playing.count(player) != 0 ? 1 : 0; }
FAKE_EXPORT int FAKE_NAME(SePool_Init)(int voices) { return g_pool_inits += voices; }
FAKE_EXPORT int FAKE_NAME(SePool_Play)(const char16_t*, float) { return 1; }
FAKE_EXPORT void FAKE_NAME(SePool_StopAll)(void) {}

// Test probes.
FAKE_EXPORT int FakeAudio_InitCalls(void) { return g_init_calls; }
FAKE_EXPORT int FakeAudio_PoolVoices(void) { return g_pool_inits; }
FAKE_EXPORT int FakeAudio_LivePlayers(void) { return static_cast<int>(g_players.size()); }
FAKE_EXPORT void FakeAudio_EndPlayback(void* player) { g_playing.erase(player); }
