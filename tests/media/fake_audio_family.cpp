// A stand-alone audio family library for the binding tests, built once per
// family: FAKE_FAMILY is Vorbis or Opus; FAKE_NO_LOAD_FROM_MEMORY leaves
// that export out. It counts the calls of its internal init and keeps a set
// of live players whose "playing" answer the tests switch, with the gain,
// pan, pause and loop each player was last given, the position the tests
// set, and the pool's plays. A file whose name holds "broken" does not load;
// the level export is the Opus family's only, as in the real library.
#include <cstdint>
#include <map>
#include <set>
#include <string>

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))
#define FAKE_CAT2(a, b) a##b
#define FAKE_CAT(a, b) FAKE_CAT2(a, b)
#define FAKE_NAME(op) FAKE_CAT(FAKE_FAMILY, op)

namespace {
int g_init_calls = 0;
int g_pool_inits = 0;
std::set<void*> g_players;
std::set<void*> g_playing;
struct PlayerRecord {
  float gain = -1.0f;
  float pan = 0.0f;
  int paused = 0;
  int loop = -1;
  float tempo = 1.0f;
  int from_memory = 0;
  int position_ms = 0;
};
std::map<void*, PlayerRecord> g_records;
int g_pool_plays = 0;
float g_pool_gain = -1.0f;
void* g_last_created = nullptr;

bool Broken(const char16_t* path) {
  std::u16string text(path != nullptr ? path : u"");
  return text.find(u"broken") != std::u16string::npos;
}
}  // namespace

FAKE_EXPORT int FAKE_NAME(_InternalInit)(void) { return ++g_init_calls; }
FAKE_EXPORT void FAKE_NAME(_FinalizeAll)(void) {}
FAKE_EXPORT void* FAKE_NAME(Player_Create)(void) {
  void* player = new int(0);
  g_players.insert(player);
  g_records[player] = PlayerRecord{};
  g_last_created = player;
  return player;
}
FAKE_EXPORT void FAKE_NAME(Player_Destroy)(void* player) {
  g_players.erase(player);
  g_playing.erase(player);
  g_records.erase(player);
  delete static_cast<int*>(player);
}
FAKE_EXPORT int FAKE_NAME(Player_LoadFile)(void*, const char16_t* path) { return Broken(path) ? 0 : 1; }
#ifndef FAKE_NO_LOAD_FROM_MEMORY
FAKE_EXPORT int FAKE_NAME(Player_LoadFromMemory)(void* player, const void*, std::int64_t) {
  g_records[player].from_memory = 1;
  return 1;
}
#endif
FAKE_EXPORT int FAKE_NAME(Player_SetVolume)(void* player, float gain) {
  g_records[player].gain = gain;
  return 1;
}
FAKE_EXPORT int FAKE_NAME(Player_SetPan)(void* player, float pan) {
  g_records[player].pan = pan;
  return 1;
}
FAKE_EXPORT int FAKE_NAME(Player_SetLoop)(void* player, int loop) {
  g_records[player].loop = loop;
  return 1;
}
FAKE_EXPORT int FAKE_NAME(Player_Pause)(void* player, int paused) {
  g_records[player].paused = paused;
  return 1;
}
FAKE_EXPORT int FAKE_NAME(Player_SetTempoPitch)(void* player, float tempo, float) {
  g_records[player].tempo = tempo;
  return 1;
}
FAKE_EXPORT std::int64_t FAKE_NAME(Player_GetTotalMs)(void*) { return 1234; }
FAKE_EXPORT int FAKE_NAME(Player_GetPositionMs)(void* player) { return g_records[player].position_ms; }
#if FAKE_IS_OPUS
FAKE_EXPORT float FAKE_NAME(Player_GetLevel)(void*) { return 1.5f; }
#endif
FAKE_EXPORT int FAKE_NAME(Player_Play)(void* player) {
  g_playing.insert(player);
  return 1;
}
FAKE_EXPORT void FAKE_NAME(Player_Stop)(void* player) { g_playing.erase(player); }
FAKE_EXPORT int FAKE_NAME(Player_IsPlaying)(void* player) { return g_playing.count(player) != 0 ? 1 : 0; }
FAKE_EXPORT int FAKE_NAME(SePool_Init)(int voices) { return g_pool_inits += voices; }
FAKE_EXPORT int FAKE_NAME(SePool_Play)(const char16_t* path, float gain) {
  if (Broken(path)) return -1;
  ++g_pool_plays;
  g_pool_gain = gain;
  return 1;
}
FAKE_EXPORT void FAKE_NAME(SePool_StopAll)(void) {}

// Test probes.
FAKE_EXPORT int FakeAudio_InitCalls(void) { return g_init_calls; }
FAKE_EXPORT int FakeAudio_PoolVoices(void) { return g_pool_inits; }
FAKE_EXPORT int FakeAudio_LivePlayers(void) { return static_cast<int>(g_players.size()); }
FAKE_EXPORT void FakeAudio_EndPlayback(void* player) { g_playing.erase(player); }
FAKE_EXPORT void FakeAudio_SetPositionMs(void* player, int ms) { g_records[player].position_ms = ms; }
FAKE_EXPORT int FakeAudio_PoolPlays(void) { return g_pool_plays; }
FAKE_EXPORT float FakeAudio_PoolGain(void) { return g_pool_gain; }
FAKE_EXPORT void* FakeAudio_LastCreated(void) { return g_last_created; }
FAKE_EXPORT int FakeAudio_IsLive(void* player) { return g_players.count(player) != 0 ? 1 : 0; }
FAKE_EXPORT float FakeAudio_Gain(void* player) { return g_records[player].gain; }
FAKE_EXPORT float FakeAudio_Pan(void* player) { return g_records[player].pan; }
FAKE_EXPORT int FakeAudio_Paused(void* player) { return g_records[player].paused; }
FAKE_EXPORT float FakeAudio_Tempo(void* player) { return g_records[player].tempo; }
FAKE_EXPORT int FakeAudio_FromMemory(void* player) { return g_records[player].from_memory; }
