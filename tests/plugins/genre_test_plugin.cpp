// A stand-in for the 2D genre plug-in that the genre host tests bind. One
// source, built in variants: GENRE_TEST_INIT_FAILS (Init answers 0),
// GENRE_TEST_EXTRA_CARDS_NAME (the Cards list has one name more),
// GENRE_TEST_KIND (the kind it reports) and GENRE_TEST_SHORT_PUZZLE (the
// Puzzle table is 8 bytes short).
//
// Every entry the host calls writes one line to a call log that the tests
// take with GenreTest_TakeLog: "<Genre>.<entry>" and what it received. The
// answers of the entries, the script-method result and the save-chunk
// payloads are set through the GenreTest_Set* exports; setDeck("x") makes
// "deck=x" the genre's save payload.
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "plugin/include/kasgenre2d.h"
#include "plugin/include/torvex_plugin_info.h"
#include "runtime/plugins/genre_method_names.h"

#ifndef GENRE_TEST_KIND
#define GENRE_TEST_KIND "kas"
#endif

#define GENRE_TEST_EXPORT extern "C" __attribute__((visibility("default")))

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
// Idle, Explore, Rhythm, Dungeon, Defense, Puzzle, Cards, Physics2D; 0 = none.
constexpr std::array<std::size_t, kGenreCount> kChunkRestoreEntry = {0, 0, 0, 21, 17, 11, 16, 0};
constexpr std::array<std::size_t, kGenreCount> kChunkWriteEntry = {0, 0, 0, 17, 16, 10, 15, 8};

struct TestTable {
  std::uint32_t size;
  std::uint32_t version;
  const void* entries[kEntrySlots - 1];  // entry n at entries[n - 1]
};

std::string g_log;
std::string g_taken;
std::array<std::array<std::int32_t, kEntrySlots>, kGenreCount> g_answers = [] {
  std::array<std::array<std::int32_t, kEntrySlots>, kGenreCount> answers{};
  answers[static_cast<int>(Genre::kPhysics2D)][9] = 1;  // chunks are taken
  return answers;
}();
std::array<std::string, kGenreCount> g_states;
std::array<std::uint8_t, 500> g_rhythmFrame{};

struct CallResult {
  std::int32_t answer = 1;
  std::int32_t kind = 0;
  double number = 7;
  std::string text;
  bool textNull = true;
};
CallResult g_call;

void Log(std::string line) {
  g_log += line;
  g_log += '\n';
}

std::string Name(int genre) { return torvex::GenreObjectName(static_cast<Genre>(genre)); }

std::string NumberText(double value) {
  char buffer[32];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return ec == std::errc() ? std::string(buffer, end) : std::string("?");
}

template <int G, int N>
std::int32_t Generic() {
  Log(Name(G) + "." + std::to_string(N));
  return g_answers[G][N];
}

template <int G>
std::int32_t CallMethod(const char* method, const GenreValue* args, std::uint32_t count, GenreValue* result) {
  std::string line = Name(G) + ".call " + method + " count=" + std::to_string(count) +
                     (args == nullptr ? " args=null" : " args=set");
  for (std::uint32_t i = 0; args != nullptr && i < count; ++i) {
    line += " [" + std::to_string(args[i].kind) + " " + NumberText(args[i].number) + " " +
            (args[i].text == nullptr ? std::string("null") : "\"" + std::string(args[i].text) + "\"") + "]";
  }
  Log(line);
  // A deck set through the script object becomes the genre's save state.
  if (std::string(method) == "setDeck" && count > 0 && args[0].text != nullptr) {
    g_states[G] = std::string("deck=") + args[0].text;
  }
  result->kind = g_call.kind;
  result->number = g_call.number;
  result->text = g_call.textNull ? nullptr : g_call.text.c_str();
  return g_call.answer;
}

std::string ChunkText(const void* data, std::uint32_t length) {
  if (data == nullptr) return "null " + std::to_string(length);
  return "\"" + std::string(static_cast<const char*>(data), length) + "\" " + std::to_string(length);
}

template <int G>
void RestoreChunk(const void* data, std::uint32_t length) {
  Log(Name(G) + ".restore " + ChunkText(data, length));
}

std::int32_t RestorePhysics(const void* data, std::uint32_t length, std::int32_t has_data) {
  Log("Physics2D.restore " + ChunkText(data, length) + " flag=" + std::to_string(has_data));
  return g_answers[static_cast<int>(Genre::kPhysics2D)][9];
}

template <int G>
void WriteChunk(GenreAppendBytesFn append, void* user) {
  Log(Name(G) + ".write");
  if (!g_states[G].empty()) append(user, g_states[G].data(), static_cast<std::uint32_t>(g_states[G].size()));
}

void DungeonSaveEnd(std::uint8_t written) { Log("Dungeon.19 " + std::to_string(written)); }

void FeedRhythm(const std::uint8_t* frame, std::int64_t time_us, std::uint8_t blocked, std::uint8_t action,
                double* elapsed) {
  std::memcpy(g_rhythmFrame.data(), frame, g_rhythmFrame.size());
  Log("Rhythm.11 t=" + std::to_string(time_us) + " blocked=" + std::to_string(blocked) +
      " action=" + std::to_string(action) + (elapsed == nullptr ? " elapsed=null" : ""));
}

void DungeonDebug(GenreDebugDrawCallbacks* draw, float x, float y, float ox, float oy, float zoom,
                  std::int32_t width, std::int32_t height, GenreTextCb line, void* lines) {
  draw->rectOutline(draw->sink, 1, 2, 3, 4, 0xff0000, 0.5f);
  draw->fillRect(draw->sink, 5, 6, 7, 8, 0x00ff00, 1);
  draw->circle(draw->sink, 9, 10, 11, 0x0000ff, 0.25f);
  draw->text(draw->sink, 12, 13, "hp", 0xffffff);
  draw->text(draw->sink, 14, 15, nullptr, 0xffffff);
  const std::string text = "view " + NumberText(x) + " " + NumberText(y) + " " + NumberText(ox) + " " +
                           NumberText(oy) + " " + NumberText(zoom) + " " + std::to_string(width) + "x" +
                           std::to_string(height);
  line(lines, text.c_str());
}

void PuzzleDebug(GenreDebugDrawCallbacks*, float, float, float, float, float, GenreTextCb line, void* lines,
                 GenreTextCb second, void* second_lines) {
  line(lines, "first");
  second(second_lines, "second");
}

void RhythmDebug(std::uint8_t single_step, GenreTextCb line, void* lines) {
  line(lines, single_step != 0 ? "step" : "run");
}

void DrawPhysicsWithDt(float dt) { Log("Physics2D.14 dt=" + NumberText(dt)); }

template <int G>
std::int32_t OpenScreen(GenreTextCb cb, void* user) {
  Log(Name(G) + ".open");
  if (cb != nullptr && !g_states[G].empty()) cb(user, g_states[G].c_str());
  return g_answers[G][G == static_cast<int>(Genre::kDungeon) ? 12 : 11];
}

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

template <typename Fn>
const void* Ptr(Fn fn) {
  return reinterpret_cast<const void*>(fn);
}

template <int G, std::size_t... N>
void FillGeneric(TestTable& table, std::index_sequence<N...>) {
  ((table.entries[N] = Ptr(&Generic<G, static_cast<int>(N + 1)>)), ...);
}

template <int G>
TestTable MakeTable() {
  TestTable table{};
  table.size = kMinSizes[G];
#ifdef GENRE_TEST_SHORT_PUZZLE
  if (G == static_cast<int>(Genre::kPuzzle)) table.size -= 8;
#endif
  table.version = 1;
  FillGeneric<G>(table, std::make_index_sequence<kEntrySlots - 1>());
  const std::size_t count_entry = kNameCountEntry[G];
  table.entries[count_entry - 1] = Ptr(&NameCount<G>);
  table.entries[count_entry] = Ptr(&NameAt<G>);
  table.entries[count_entry + 1] = Ptr(&CallMethod<G>);
  if (kChunkRestoreEntry[G] != 0) table.entries[kChunkRestoreEntry[G] - 1] = Ptr(&RestoreChunk<G>);
  if (kChunkWriteEntry[G] != 0) table.entries[kChunkWriteEntry[G] - 1] = Ptr(&WriteChunk<G>);
  if (G == static_cast<int>(Genre::kIdle)) table.entries[15] = Ptr(&IdleClockShift);
  if (G == static_cast<int>(Genre::kRhythm)) {
    table.entries[10] = Ptr(&FeedRhythm);
    table.entries[17] = Ptr(&RhythmDebug);
  }
  if (G == static_cast<int>(Genre::kPuzzle)) table.entries[8] = Ptr(&PuzzleDebug);
  if (G == static_cast<int>(Genre::kDungeon)) {
    table.entries[18] = Ptr(&DungeonSaveEnd);
    table.entries[15] = Ptr(&DungeonDebug);
    table.entries[11] = Ptr(&OpenScreen<G>);
  }
  if (G == static_cast<int>(Genre::kDefense)) table.entries[10] = Ptr(&OpenScreen<G>);
  if (G == static_cast<int>(Genre::kPhysics2D)) {
    table.entries[8] = Ptr(&RestorePhysics);
    table.entries[13] = Ptr(&DrawPhysicsWithDt);
  }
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

GENRE_TEST_EXPORT const TorvexPluginInfo* TorvexPlugin_GetInfo(void) { return &kInfo; }

// What the tests read back: Init and Shutdown calls, Idle clock shifts.
GENRE_TEST_EXPORT void GenreTest_Counters(std::int32_t* init, std::int32_t* shutdown, std::int32_t* shift_calls,
                                          std::int64_t* last_shift) {
  *init = g_counters.init;
  *shutdown = g_counters.shutdown;
  *shift_calls = g_counters.idleShiftCalls;
  *last_shift = g_counters.lastIdleShift;
}

// The call log since the last take, one line per call.
GENRE_TEST_EXPORT const char* GenreTest_TakeLog(void) {
  g_taken = std::move(g_log);
  g_log.clear();
  return g_taken.c_str();
}

GENRE_TEST_EXPORT void GenreTest_SetAnswer(std::int32_t genre, std::int32_t entry, std::int32_t answer) {
  g_answers[static_cast<std::size_t>(genre)][static_cast<std::size_t>(entry)] = answer;
}

// The answer and result of the next script-method calls; text null when
// text_null is set.
GENRE_TEST_EXPORT void GenreTest_SetCallResult(std::int32_t answer, std::int32_t kind, double number,
                                               const char* text, std::int32_t text_null) {
  g_call.answer = answer;
  g_call.kind = kind;
  g_call.number = number;
  g_call.text = text == nullptr ? "" : text;
  g_call.textNull = text_null != 0;
}

// The payload a genre's chunk writer appends (and the error text of the
// screen-opening entries).
GENRE_TEST_EXPORT void GenreTest_SetState(std::int32_t genre, const char* text) {
  g_states[static_cast<std::size_t>(genre)] = text == nullptr ? "" : text;
}

// The table's own size field, and whether Physics2D entry 14 is set.
GENRE_TEST_EXPORT void GenreTest_SetTableSize(std::int32_t genre, std::uint32_t size, std::int32_t entry14) {
  TestTable& table = g_tables[static_cast<std::size_t>(genre)];
  table.size = size;
  table.entries[13] = entry14 != 0 ? Ptr(&DrawPhysicsWithDt) : nullptr;
}

GENRE_TEST_EXPORT const std::uint8_t* GenreTest_LastRhythmFrame(void) { return g_rhythmFrame.data(); }
