// A stand-in for the debug-tools library: it keeps the callbacks the runtime
// hands to its entry points and drives them the way its flag inspector does.
// It declares the exchanged record itself, as the outside library does.
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

struct Variable {
  std::int32_t kind;
  std::int32_t padding;
  const char* name;
  std::int32_t value;
  std::int32_t truth;
};

using ListFn = std::int32_t (*)(Variable*, std::int32_t);
using SetFn = void (*)(const Variable*);
using RunFn = void (*)(const char*, const char*, std::int32_t);

ListFn g_list = nullptr;
SetFn g_set = nullptr;
RunFn g_run = nullptr;

}  // namespace

#define STUB_EXPORT extern "C" __attribute__((visibility("default")))

STUB_EXPORT void ZRK_Initialize(ListFn list, SetFn set) {
  g_list = list;
  g_set = set;
}

STUB_EXPORT void ZRK_SetGameStateCallbacks(RunFn run) { g_run = run; }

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
  g_set(&v);
}

STUB_EXPORT void StubGameState(const char* name, const char* value, std::int32_t amount) { g_run(name, value, amount); }
