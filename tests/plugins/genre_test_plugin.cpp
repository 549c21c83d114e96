// A stand-in for the 2D genre plug-in that the genre loader tests bind. One
// source, built in variants: GENRE_TEST_INIT_FAILS (Init answers 0),
// GENRE_TEST_EXTRA_CARDS_NAME (the Cards list has one name more),
// GENRE_TEST_KIND (the kind it reports) and GENRE_TEST_SHORT_PUZZLE (the
// Puzzle table is 8 bytes short).
#include <array>
#include <cstdint>

#include "plugin/include/kasgenre2d.h"
#include "plugin/include/torvex_plugin_info.h"
#include "runtime/plugins/genre_method_names.h"

#ifndef GENRE_TEST_KIND
#define GENRE_TEST_KIND "kas"
#endif

namespace {

using torvex::Genre;

struct Counters {
  std::int32_t init = 0;
  std::int32_t shutdown = 0;
  std::int32_t idleShiftCalls = 0;
  std::int64_t lastIdleShift = 0;
};
Counters g_counters;

constexpr std::array<std::uint32_t, kGenreCount> kMinSizes = {168, 168, 176, 208, 176, 120, 160, 112};
constexpr std::array<std::size_t, kGenreCount> kNameCountEntry = {18, 18, 19, 23, 19, 12, 17, 11};
constexpr std::size_t kEntrySlots = 27;

struct TestTable {
  std::uint32_t size;
  std::uint32_t version;
  const void* entries[kEntrySlots - 1];  // entry n at entries[n - 1]
};

std::int32_t Noop() { return 0; }

void IdleClockShift(std::int64_t seconds) {
  ++g_counters.idleShiftCalls;
  g_counters.lastIdleShift = seconds;
}

template <int G>
std::uint32_t NameCount() {
  auto count = static_cast<std::uint32_t>(torvex::GenreMethodNames(static_cast<Genre>(G)).size());
#ifdef GENRE_TEST_EXTRA_CARDS_NAME
  if (G == static_cast<int>(Genre::kCards)) ++count;
#endif
  return count;
}

template <int G>
const char* NameAt(std::uint32_t index) {
  const auto& names = torvex::GenreMethodNames(static_cast<Genre>(G));
  return index < names.size() ? names[index].c_str() : "extraName";
}

template <int G>
TestTable MakeTable() {
  TestTable table{};
  table.size = kMinSizes[G];
#ifdef GENRE_TEST_SHORT_PUZZLE
  if (G == static_cast<int>(Genre::kPuzzle)) table.size -= 8;
#endif
  table.version = 1;
  for (auto& entry : table.entries) entry = reinterpret_cast<const void*>(&Noop);
  table.entries[kNameCountEntry[G] - 1] = reinterpret_cast<const void*>(&NameCount<G>);
  table.entries[kNameCountEntry[G]] = reinterpret_cast<const void*>(&NameAt<G>);
  if (G == static_cast<int>(Genre::kIdle)) table.entries[15] = reinterpret_cast<const void*>(&IdleClockShift);
  return table;
}

std::array<TestTable, kGenreCount> g_tables = {MakeTable<0>(), MakeTable<1>(), MakeTable<2>(), MakeTable<3>(),
                                               MakeTable<4>(), MakeTable<5>(), MakeTable<6>(), MakeTable<7>()};

std::int32_t Init(const GenreHostCallbacks* host) {
  ++g_counters.init;
  if (host != nullptr && host->size >= 16 && host->entries[0] != nullptr) {
    reinterpret_cast<GenreHostLogFn>(const_cast<void*>(host->entries[0]))("genre test plug-in ready");
  }
#ifdef GENRE_TEST_INIT_FAILS
  return 0;
#else
  return 1;
#endif
}

void Shutdown() { ++g_counters.shutdown; }

GenreRootTable MakeRoot() {
  GenreRootTable root{};
  root.size = sizeof(GenreRootTable);
  root.version = 1;
  root.init = &Init;
  root.shutdown = &Shutdown;
  for (int i = 0; i < kGenreCount; ++i) root.genres[i] = {&g_tables[i], g_tables[i].size, 0};
  return root;
}

GenreRootTable g_root = MakeRoot();

const TorvexPluginInfo kInfo = {56,      1,       0x01010000u, 0x01000000u, "kasgenre2d", GENRE_TEST_KIND,
                                "テスト", &g_root, sizeof(GenreRootTable), 0};

}  // namespace

extern "C" __attribute__((visibility("default"))) const TorvexPluginInfo* TorvexPlugin_GetInfo(void) {
  return &kInfo;
}

// What the tests read back: Init and Shutdown calls, Idle clock shifts.
extern "C" __attribute__((visibility("default"))) void GenreTest_Counters(std::int32_t* init, std::int32_t* shutdown,
                                                                          std::int32_t* shift_calls,
                                                                          std::int64_t* last_shift) {
  *init = g_counters.init;
  *shutdown = g_counters.shutdown;
  *shift_calls = g_counters.idleShiftCalls;
  *last_shift = g_counters.lastIdleShift;
}
