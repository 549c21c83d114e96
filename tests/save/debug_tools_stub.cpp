// A stand-in for the debug-tools library, built as libTorvexDebugTools.so
// beside the test programs so that the runtime binds it the way it binds the
// real one. It keeps the callbacks the runtime hands to its entry points and
// drives them the way its flag inspector does. It declares the exchanged
// records itself, as the outside library does.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

struct Variable {
  std::int32_t kind;
  std::int32_t padding;
  const char* name;
  std::int32_t value;
  std::int32_t truth;
};

using ListFn = std::int32_t (*)(Variable*, std::int32_t);
using SetFn = void (*)(const Variable*, void*);
using ByNameFn = void (*)(const char*, std::int32_t);
using GameListFn = std::int32_t (*)(void*, std::int32_t);
using GameSetFn = void (*)(const char*, const char*, std::int64_t, void*);

// The 128-byte record of ZRK_Initialize.
struct InitInfo {
  void* instance;
  void* window;
  const char16_t* exeFolder;
  ListFn list;
  SetFn set;
  void* jumpToLabel;
  ByNameFn byName;
  void* listLabels;
  std::uint8_t zero[16];
  std::uint32_t flags[4];
  const char* scenarioFolder;
  const char* particleFolder;
  const char* macroFolder;
  void* crossJump;
};
static_assert(sizeof(InitInfo) == 128);

ListFn g_list = nullptr;
SetFn g_set = nullptr;
ByNameFn g_by_name = nullptr;
GameListFn g_game_list = nullptr;
GameSetFn g_game_set = nullptr;
bool g_initialized = false;
std::string g_folders;

}  // namespace

#define STUB_EXPORT extern "C" __attribute__((visibility("default")))

STUB_EXPORT bool ZRK_Initialize(const InitInfo* info) {
  g_list = info->list;
  g_set = info->set;
  g_by_name = info->byName;
  g_folders = std::string(info->scenarioFolder) + "|" + info->particleFolder + "|" + info->macroFolder + "|" +
              std::to_string(info->flags[1]) + "|" + (info->exeFolder != nullptr ? "exe" : "no exe");
  g_initialized = true;
  return true;
}
STUB_EXPORT void ZRK_Shutdown() { g_initialized = false; }
STUB_EXPORT bool ZRK_IsInitialized() { return g_initialized; }
STUB_EXPORT void ZRK_SetGameStateCallbacks(GameListFn list, GameSetFn set, void*) {
  g_game_list = list;
  g_game_set = set;
}

// What ZRK_Initialize received: folders, the flag word and the exe folder.
STUB_EXPORT const char* StubInitText() { return g_folders.c_str(); }

// Lists at most `capacity` variables as "kind name=value truth" lines into
// `out`; answers the count the runtime gave.
STUB_EXPORT std::int32_t StubListVariables(std::int32_t capacity, char* out, std::int32_t size) {
  Variable table[64];
  std::memset(table, 0xAB, sizeof(table));
  const std::int32_t count = g_list(table, capacity < 64 ? capacity : 64);
  std::int32_t used = 0;
  out[0] = '\0';
  for (std::int32_t i = 0; i < count && used < size; ++i) {
    used += std::snprintf(out + used, static_cast<std::size_t>(size - used), "%d %s=%d %d\n", table[i].kind,
                          table[i].name, table[i].value, table[i].truth);
  }
  return count;
}

STUB_EXPORT void StubSetVariable(std::int32_t kind, const char* name, std::int32_t value) {
  Variable v{kind, 0, name, value, 0};
  g_set(&v, nullptr);
}

STUB_EXPORT void StubSetByName(const char* name, std::int32_t value) { g_by_name(name, value); }

STUB_EXPORT void StubGameState(const char* name, const char* value, std::int64_t amount) {
  g_game_set(name, value, amount, nullptr);
}

STUB_EXPORT std::int32_t StubGameStateCount() {
  char items[24 * 4];
  return g_game_list(items, 4);
}
