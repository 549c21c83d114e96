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

// C linkage keeps the exported names unmangled so they can be looked up by plain name, and default
// visibility keeps them exported even in a build that hides symbols.
#define GENRE_TEST_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using torvex::Genre;

// Read back through GenreTest_Counters. Init, Shutdown and IdleClockShift count here and write
// nothing to the call log.
struct Counters {
  std::int32_t init = 0;
  std::int32_t shutdown = 0;
  std::int32_t idleShiftCalls = 0;
  std::int64_t lastIdleShift = 0;
};
Counters g_counters;

// Bytes each genre's table reports: 8 for size and version, then 8 per entry up to CallMethod, the
// last of the three name entries. Idle has 20 entries, so 8 + 20 * 8 = 168. A genre that gains an
// entry needs this value and the entry numbers below changed together.
constexpr std::array<std::uint32_t, kGenreCount> kMinSizes = {168, 168, 176, 208, 176, 120, 160, 112};
// Number of the NameCount entry; NameAt and CallMethod take the next two. For Dungeon that is 23,
// 24 and 25, which matches its 208 bytes: 8 + 25 * 8.
constexpr std::array<std::size_t, kGenreCount> kNameCountEntry = {18, 18, 19, 23, 19, 12, 17, 11};
// Entry numbers start at 1, so 27 leaves index 0 unused in g_answers and gives TestTable 26
// pointers. The highest number a genre's size covers is 25, in Dungeon.
constexpr std::size_t kEntrySlots = 27;
// Idle, Explore, Rhythm, Dungeon, Defense, Puzzle, Cards, Physics2D; 0 = none.
constexpr std::array<std::size_t, kGenreCount> kChunkRestoreEntry = {0, 0, 0, 21, 17, 11, 16, 0};
// Physics2D has a writer here but 0 in the restore list, because its restore entry takes a flag
// and returns an answer. MakeTable places RestorePhysics at entry 9 for it.
constexpr std::array<std::size_t, kGenreCount> kChunkWriteEntry = {0, 0, 0, 17, 16, 10, 15, 8};

// The layout the host reads: two 32-bit fields, then pointers, so entry 1 sits at byte 8 and entry
// n at byte 8 * n. Pointers past the size field can still be filled in.
struct TestTable {
  std::uint32_t size;
  std::uint32_t version;
  const void* entries[kEntrySlots - 1];  // entry n at entries[n - 1]
};

std::string g_log;
// Owns the text last handed out by GenreTest_TakeLog, so the returned pointer stays valid until
// the next take while new calls go to g_log.
std::string g_taken;
// Indexed by genre and then by entry number itself, without the minus one that table entries need.
// All answers start at 0 except Physics2D entry 9.
std::array<std::array<std::int32_t, kEntrySlots>, kGenreCount> g_answers = [] {
  std::array<std::array<std::int32_t, kEntrySlots>, kGenreCount> answers{};
  answers[static_cast<int>(Genre::kPhysics2D)][9] = 1;  // chunks are taken
  return answers;
}();
// One payload per genre, shared by three users: setDeck and GenreTest_SetState write it,
// WriteChunk appends it, and OpenScreen passes it as text. An empty string means there is nothing
// to send.
std::array<std::string, kGenreCount> g_states;
std::array<std::uint8_t, 500> g_rhythmFrame{};

// What every genre's CallMethod reports. It stays in force for all later calls until
// GenreTest_SetCallResult replaces it.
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

// std::to_chars writes the shortest text that reads back to the same double, whatever the locale,
// and adds no terminator, hence the end pointer. 1.0 becomes 1 and 0.5 stays 0.5, but a float is
// widened first, so 0.1f is logged as 0.10000000149011612. Expected log lines should use values
// that are exact in binary.
std::string NumberText(double value) {
  char buffer[32];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return ec == std::errc() ? std::string(buffer, end) : std::string("?");
}

// Each genre and entry pair gets its own function, so a call through a slot without a special
// function still shows in the log which slot was used. The answer comes from GenreTest_SetAnswer.
template <int G, int N>
std::int32_t Generic() {
  Log(Name(G) + "." + std::to_string(N));
  return g_answers[G][N];
}

template <int G>
std::int32_t CallMethod(const char* method, const GenreValue* args, std::uint32_t count, GenreValue* result) {
  // The count is logged even when args is null, so a mismatch between the two is visible.
  std::string line = Name(G) + ".call " + method + " count=" + std::to_string(count) +
                     (args == nullptr ? " args=null" : " args=set");
  for (std::uint32_t i = 0; args != nullptr && i < count; ++i) {
    // One argument of kind 2, number 1.5 and no text gives [2 1.5 null]. Real text is quoted,
    // which keeps a null pointer apart from an empty string and from the word null.
    line += " [" + std::to_string(args[i].kind) + " " + NumberText(args[i].number) + " " +
            (args[i].text == nullptr ? std::string("null") : "\"" + std::string(args[i].text) + "\"") + "]";
  }
  Log(line);
  // A deck set through the script object becomes the genre's save state.
  if (std::string(method) == "setDeck" && count > 0 && args[0].text != nullptr) {
    // Stored whatever answer g_call holds, and without looking at the argument's kind. It replaces
    // any payload set earlier through GenreTest_SetState.
    g_states[G] = std::string("deck=") + args[0].text;
  }
  // The result is filled in even when the answer is 0, so a caller that reads it after a refusal
  // sees these values.
  result->kind = g_call.kind;
  result->number = g_call.number;
  // The pointer refers to g_call.text, so it holds only until GenreTest_SetCallResult changes that
  // string.
  result->text = g_call.textNull ? nullptr : g_call.text.c_str();
  return g_call.answer;
}

// Save chunks carry a length and need no terminator, so the text is built from exactly that many
// bytes. Six bytes deck=x are logged as "deck=x" 6, an empty chunk as "" 0, and a missing one as
// null 0.
std::string ChunkText(const void* data, std::uint32_t length) {
  if (data == nullptr) return "null " + std::to_string(length);
  return "\"" + std::string(static_cast<const char*>(data), length) + "\" " + std::to_string(length);
}

template <int G>
void RestoreChunk(const void* data, std::uint32_t length) {
  // Only logged: g_states is left alone, so restoring a chunk does not change what WriteChunk
  // sends next.
  Log(Name(G) + ".restore " + ChunkText(data, length));
}

// The answer is read from slot 9, which starts at 1. A test makes the genre decline its chunk by
// setting that slot to 0.
std::int32_t RestorePhysics(const void* data, std::uint32_t length, std::int32_t has_data) {
  Log("Physics2D.restore " + ChunkText(data, length) + " flag=" + std::to_string(has_data));
  return g_answers[static_cast<int>(Genre::kPhysics2D)][9];
}

template <int G>
void WriteChunk(GenreAppendBytesFn append, void* user) {
  Log(Name(G) + ".write");
  // With no state the append callback is not called at all, which differs from appending zero
  // bytes. The length excludes the terminator.
  if (!g_states[G].empty()) append(user, g_states[G].data(), static_cast<std::uint32_t>(g_states[G].size()));
}

// The host's log entry, kept from Init: the save notices also reach the
// program's log, so a run of the program shows that its writers sent them.
GenreHostLogFn g_hostLog = nullptr;
// Does nothing before Init has stored the host's entry and after Shutdown has cleared it.
void HostLine(const std::string& text) {
  if (g_hostLog != nullptr) g_hostLog(text.c_str());
}

// The result is fixed at 0 and does not come from g_answers, so GenreTest_SetAnswer has no effect
// on entry 18.
std::int32_t DungeonSaveBegin() {
  Log("Dungeon.18");
  HostLine("genre test: Dungeon save begins");
  return 0;
}

void DungeonSaveEnd(std::uint8_t written) {
  Log("Dungeon.19 " + std::to_string(written));
  HostLine("genre test: Dungeon save ends " + std::to_string(written));
}

void FeedRhythm(const std::uint8_t* frame, std::int64_t time_us, std::uint8_t blocked, std::uint8_t action,
                double* elapsed) {
  // Copies 500 bytes, the full size of g_rhythmFrame, so the frame passed in must be at least that
  // long. The copy lets a test inspect the bytes after the call through GenreTest_LastRhythmFrame.
  std::memcpy(g_rhythmFrame.data(), frame, g_rhythmFrame.size());
  Log("Rhythm.11 t=" + std::to_string(time_us) + " blocked=" + std::to_string(blocked) +
      " action=" + std::to_string(action) + (elapsed == nullptr ? " elapsed=null" : ""));
}

void DungeonDebug(GenreDebugDrawCallbacks* draw, float x, float y, float ox, float oy, float zoom,
                  std::int32_t width, std::int32_t height, GenreTextCb line, void* lines) {
  // Each shape gets its own run of numbers and its own colour, so a swapped argument or a mixed-up
  // callback shows in what the host records.
  draw->rectOutline(draw->sink, 1, 2, 3, 4, 0xff0000, 0.5f);
  draw->fillRect(draw->sink, 5, 6, 7, 8, 0x00ff00, 1);
  draw->circle(draw->sink, 9, 10, 11, 0x0000ff, 0.25f);
  draw->text(draw->sink, 12, 13, "hp", 0xffffff);
  // The same callback once more with a null label, to exercise the host's handling of missing
  // text.
  draw->text(draw->sink, 14, 15, nullptr, 0xffffff);
  const std::string text = "view " + NumberText(x) + " " + NumberText(y) + " " + NumberText(ox) + " " +
                           NumberText(oy) + " " + NumberText(zoom) + " " + std::to_string(width) + "x" +
                           std::to_string(height);
  // The text is a local string, so the receiver has to finish with the pointer or copy it before
  // the callback returns.
  line(lines, text.c_str());
}

void PuzzleDebug(GenreDebugDrawCallbacks*, float, float, float, float, float, GenreTextCb line, void* lines,
                 GenreTextCb second, void* second_lines) {
  // Two sinks with different words, so a host that crosses the callbacks or their user pointers
  // gets the words in the wrong lists.
  line(lines, "first");
  second(second_lines, "second");
}

void RhythmDebug(std::uint8_t single_step, GenreTextCb line, void* lines) {
  line(lines, single_step != 0 ? "step" : "run");
}

// Sits at entry 14, past the 112 bytes Physics2D reports at first, which end with entry 13.
// GenreTest_SetTableSize can raise the size to 120 so that it is covered.
void DrawPhysicsWithDt(float dt) { Log("Physics2D.14 dt=" + NumberText(dt)); }

// --- the 2D host's step, world, end and screen entries ---------------------

template <typename Fn>
Fn DrawEntry(const GenreDrawCallbacks* draw, int n) {
  // Draw callbacks are numbered from 0 here, unlike the genre entries, which start at 1. Fn must
  // match the callback's real signature, since the cast removes any type check.
  return reinterpret_cast<Fn>(const_cast<void*>(draw->entries[n]));
}

std::string DrawText(const GenreDrawCallbacks* draw) {
  return draw == nullptr ? " draw=null" : " draw=" + std::to_string(draw->size);
}

// Slashes separate held, pressed, the three pointer button flags, the position with its extra
// value, and presence. Held 1, pointer held at 10,20 and present gives in=1/0/100/10,20,0/1.
std::string InputText(const GenreStepInput* in) {
  return " in=" + std::to_string(in->held) + "/" + std::to_string(in->pressed) + "/" +
         std::to_string(in->pointerHeld) + std::to_string(in->pointerPressed) + std::to_string(in->pointerReleased) +
         "/" + NumberText(in->pointerX) + "," + NumberText(in->pointerY) + "," + NumberText(in->pointerExtra) + "/" +
         std::to_string(in->pointerPresent);
}

std::string PadText(const GenreWorldPad* pad) {
  std::string text = " pad=";
  for (int i = 0; i < 5; ++i) text += (i > 0 ? "," : "") + NumberText(pad->values[i]);
  return text;
}

std::string PointerText(const GenreWorldPointer* p) {
  return " ptr=" + NumberText(p->x) + "," + NumberText(p->y) + "," + std::to_string(p->flag1) + "," +
         std::to_string(p->value) + "," + std::to_string(p->flag2) + "," + std::to_string(p->flag3);
}

// World entries queue one event named after the genre and add to the frame
// profile.
void QueueEvent(int genre, GenreWorldEventCb queue, void* events) {
  // The name is a temporary that lives only until this call ends, so the receiver must copy it to
  // keep it. The 1.5 and -2 are fixed values a test can look for.
  queue(events, (Name(genre) + "-ev").c_str(), 1.5, -2);
}
// Besides making text, this adds 0.25 to the caller's total. It adds rather than assigns, so a
// total of 1 becomes 1.25 and time already collected is kept. Only a null pointer leaves a mark in
// the log.
std::string ElapsedText(double* elapsed) {
  if (elapsed == nullptr) return " elapsed=null";
  *elapsed += 0.25;
  return "";
}

template <int G, int N>
void WorldWithPointer(float dt, const GenreWorldPad* pad, const GenreWorldPointer* pointer, std::int32_t withheld,
                      GenreWorldEventCb queue, void* events, double* elapsed) {
  Log(Name(G) + "." + std::to_string(N) + " dt=" + NumberText(dt) + PadText(pad) + PointerText(pointer) +
      " withheld=" + std::to_string(withheld) + ElapsedText(elapsed));
  // The event is queued whatever withheld says; the flag is only logged.
  QueueEvent(G, queue, events);
}

void IdleFrame(double* elapsed) { Log("Idle.7" + ElapsedText(elapsed)); }

void IdleWorld(GenreTextCb name, void* names, double* elapsed) {
  Log("Idle.8" + ElapsedText(elapsed));
  name(names, "sprout");
}

void RhythmWorld(float dt, GenreWorldEventCb queue, void* events, double* elapsed) {
  Log("Rhythm.12 dt=" + NumberText(dt) + ElapsedText(elapsed));
  QueueEvent(static_cast<int>(Genre::kRhythm), queue, events);
}

void DefenseWorld(float dt, const GenreWorldPad* pad, GenreWorldEventCb queue, void* events, double* elapsed) {
  Log("Defense.8 dt=" + NumberText(dt) + PadText(pad) + ElapsedText(elapsed));
  QueueEvent(static_cast<int>(Genre::kDefense), queue, events);
}

void PuzzleWorld(float dt, const GenreWorldPad* pad, GenreWorldEventCb queue, void* events) {
  Log("Puzzle.4 dt=" + NumberText(dt) + PadText(pad));
  QueueEvent(static_cast<int>(Genre::kPuzzle), queue, events);
}

void CardsWorld(GenreWorldEventCb queue, void* events) {
  Log("Cards.4");
  QueueEvent(static_cast<int>(Genre::kCards), queue, events);
}

template <int G>
void WorldEvents(float dt, GenreWorldEventCb queue, void* events) {
  // The entry number 3 is fixed in the text, so this template belongs in slot 3, where Puzzle and
  // Cards have it.
  Log(Name(G) + ".3 dt=" + NumberText(dt));
  QueueEvent(G, queue, events);
}

template <int G, int N>
void EndWithDraw(GenreDrawCallbacks* draw) {
  Log(Name(G) + "." + std::to_string(N) + DrawText(draw));
}

void IdleStep(float dt, const GenreStepInput* in, GenreDrawCallbacks* draw, GenreTextCb word, void* words) {
  Log("Idle.9 dt=" + NumberText(dt) + InputText(in) + DrawText(draw));
  word(words, "Idle-word");
}

void ExploreStep(float dt, const GenreStepInput* in, GenreDrawCallbacks* draw, std::int32_t free_mode,
                 GenreTextCb word, void* words) {
  Log("Explore.16 dt=" + NumberText(dt) + InputText(in) + DrawText(draw) + " free=" + std::to_string(free_mode));
  word(words, "Explore-word");
}

// Takes the input before dt, the reverse of IdleStep and ExploreStep. The flag is set to 2 so that
// a host that passes the number on can be told from one that reduces it to 0 or 1.
void RhythmStep(const GenreStepInput* in, float dt, GenreDrawCallbacks* draw, GenreTextCb assign, void* text,
                std::int32_t* flag) {
  Log("Rhythm.17 dt=" + NumberText(dt) + InputText(in) + DrawText(draw));
  assign(text, "Rhythm-text");
  *flag = 2;
}

// Dungeon 15, Defense 14 (event words) and Cards 14 (a text).
template <int G, int N>
void StepWithText(const GenreStepInput* in, float dt, GenreDrawCallbacks* draw, GenreTextCb cb, void* user) {
  Log(Name(G) + "." + std::to_string(N) + " dt=" + NumberText(dt) + InputText(in) + DrawText(draw));
  cb(user, (Name(G) + (G == static_cast<int>(Genre::kCards) ? "-text" : "-word")).c_str());
}

void DungeonQuickLoaded(std::uint8_t flag) { Log("Dungeon.20 " + std::to_string(flag)); }

// A screen draw uses every draw callback once and logs what came back.
// The byte count, then the bytes of the first pixel.
void KeepPixelCount(void* user, const void* pixels, std::uint32_t bytes) {
  // Eight bytes starting 1, 2, 3, 4 give 8:1-2-3-4, and a null pointer with no bytes gives null:0.
  // Fewer than four bytes list only what is there.
  std::string text = (pixels == nullptr ? "null:" : "") + std::to_string(bytes);
  const auto* first = static_cast<const std::uint8_t*>(pixels);
  for (std::uint32_t i = 0; first != nullptr && i < 4 && i < bytes; ++i) {
    text += (i == 0 ? ":" : "-") + std::to_string(first[i]);
  }
  *static_cast<std::string*>(user) = text;
}

template <int G, int N>
void DrawScreen(GenreDrawCallbacks* draw) {
  std::string line = Name(G) + "." + std::to_string(N) + DrawText(draw);
  if (draw != nullptr) {
    // The draw table has to provide callbacks 0 to 11, because all twelve are called below without
    // looking at its size.
    void* c = draw->context;
    line += " size=" + std::to_string(DrawEntry<GenreDrawWidthFn>(draw, 0)(c)) + "x" +
            std::to_string(DrawEntry<GenreDrawHeightFn>(draw, 1)(c)) +
            " gen=" + std::to_string(DrawEntry<GenreDrawGenerationFn>(draw, 2)(c));
    // The starting values show what the host left untouched: none means the pixel callback never
    // ran, and -1 that a dimension was not written.
    std::string pixels = "none";
    std::int32_t w = -1, h = -1;
    const auto rasterize = DrawEntry<GenreDrawRasterizeTextFn>(draw, 3);
    const std::int32_t ok = rasterize(c, "HP", 24, &KeepPixelCount, &pixels, &w, &h);
    line += " text=" + std::to_string(ok) + "," + std::to_string(w) + "x" + std::to_string(h) + "," + pixels;
    rasterize(c, nullptr, 0, nullptr, nullptr, nullptr, nullptr);  // refused: nothing written
    const std::int32_t canvas = DrawEntry<GenreDrawCreateCanvasFn>(draw, 4)(c, 2, 1);
    // Two pixels of four bytes, the exact content of the 2 by 1 canvas created above.
    const std::uint8_t bgra[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    line += " canvas=" + std::to_string(canvas) +
            " write=" + std::to_string(DrawEntry<GenreDrawWriteCanvasFn>(draw, 5)(c, canvas, 0, 0, 2, 1, bgra));
    // Released only after the write, whose result is already in the line.
    DrawEntry<GenreDrawReleaseCanvasFn>(draw, 6)(c, canvas);
    const std::int32_t image = DrawEntry<GenreDrawResolveImageFn>(draw, 7)(c, "ui/frame");
    line += " image=" + std::to_string(image);
    // The resolved number is passed on as it came, without a check, so the host also receives
    // draws for an image it could not find.
    DrawEntry<GenreDrawImageFn>(draw, 8)(c, image, 1, 2, 3, 4, 0x112233, 5);
    DrawEntry<GenreDrawImageRectFn>(draw, 9)(c, image, 1, 2, 3, 4, 5, 6, 7, 8, 0x445566, 9);
    DrawEntry<GenreDrawFillRectFn>(draw, 10)(c, 10, 20, 30, 40, 0x778899, 2);
    DrawEntry<GenreDrawPlaySoundFn>(draw, 11)(c, "ok");
  }
  // Written after all the callbacks have run, since the line is built from their results.
  Log(line);
}

template <int G>
std::int32_t OpenScreen(GenreTextCb cb, void* user) {
  Log(Name(G) + ".open");
  // The text is sent whenever a state is set, independent of the answer below, so a test that
  // wants a plain success leaves the state empty.
  if (cb != nullptr && !g_states[G].empty()) cb(user, g_states[G].c_str());
  // The slot must match where MakeTable puts this function: entry 12 for Dungeon and entry 11 for
  // Defense.
  return g_answers[G][G == static_cast<int>(Genre::kDungeon) ? 12 : 11];
}

void IdleClockShift(std::int64_t seconds) {
  ++g_counters.idleShiftCalls;
  g_counters.lastIdleShift = seconds;
}

template <int G>
std::uint32_t NameCount() {
  // Counts the same name list the runtime provides, so the normal build agrees with it by
  // construction.
  auto count = static_cast<std::uint32_t>(torvex::GenreMethodNames(static_cast<Genre>(G)).size());
#ifdef GENRE_TEST_EXTRA_CARDS_NAME
  if (G == static_cast<int>(Genre::kCards)) ++count;
#endif
  return count;
}

template <int G>
const char* NameAt(std::uint32_t index) {
  const auto& names = torvex::GenreMethodNames(static_cast<Genre>(G));
  // In the build with one name more, the index just past the list is the added name and gets
  // extraName.
  return index < names.size() ? names[index].c_str() : "extraName";
}

template <typename Fn>
const void* Ptr(Fn fn) {
  return reinterpret_cast<const void*>(fn);
}

// The pack runs from 0 to 25 and each function gets N + 1, so entries[0] holds Generic for entry
// 1.
template <int G, std::size_t... N>
void FillGeneric(TestTable& table, std::index_sequence<N...>) {
  ((table.entries[N] = Ptr(&Generic<G, static_cast<int>(N + 1)>)), ...);
}

// The order matters: every slot first gets its Generic function, then the name, chunk and genre
// entries overwrite theirs. The branches are plain ifs, so each is compiled for all genres and the
// templates named in them must accept every G.
template <int G>
TestTable MakeTable() {
  TestTable table{};
  table.size = kMinSizes[G];
#ifdef GENRE_TEST_SHORT_PUZZLE
  // Drops the size from 120 to 112, which leaves out entry 14, the CallMethod slot. The pointer is
  // still filled in; only the reported size is short.
  if (G == static_cast<int>(Genre::kPuzzle)) table.size -= 8;
#endif
  table.version = 1;
  FillGeneric<G>(table, std::make_index_sequence<kEntrySlots - 1>());
  const std::size_t count_entry = kNameCountEntry[G];
  table.entries[count_entry - 1] = Ptr(&NameCount<G>);
  table.entries[count_entry] = Ptr(&NameAt<G>);
  table.entries[count_entry + 1] = Ptr(&CallMethod<G>);
  // The zero test also guards the index, since 0 - 1 would wrap to a huge unsigned value.
  if (kChunkRestoreEntry[G] != 0) table.entries[kChunkRestoreEntry[G] - 1] = Ptr(&RestoreChunk<G>);
  if (kChunkWriteEntry[G] != 0) table.entries[kChunkWriteEntry[G] - 1] = Ptr(&WriteChunk<G>);
  // Entry n at entries[n - 1].
  auto set = [&table](std::size_t n, const void* fn) { table.entries[n - 1] = fn; };
  if (G == static_cast<int>(Genre::kIdle)) {
    set(16, Ptr(&IdleClockShift));
    set(7, Ptr(&IdleFrame));
    set(8, Ptr(&IdleWorld));
    set(9, Ptr(&IdleStep));
    set(10, Ptr(&DrawScreen<G, 10>));
    set(13, Ptr(&EndWithDraw<G, 13>));
  }
  if (G == static_cast<int>(Genre::kExplore)) {
    set(9, Ptr(&WorldWithPointer<G, 9>));
    set(11, Ptr(&EndWithDraw<G, 11>));
    set(15, Ptr(&DrawScreen<G, 15>));
    set(16, Ptr(&ExploreStep));
  }
  if (G == static_cast<int>(Genre::kRhythm)) {
    set(11, Ptr(&FeedRhythm));
    set(18, Ptr(&RhythmDebug));
    set(12, Ptr(&RhythmWorld));
    set(14, Ptr(&EndWithDraw<G, 14>));
    set(16, Ptr(&DrawScreen<G, 16>));
    set(17, Ptr(&RhythmStep));
  }
  if (G == static_cast<int>(Genre::kPuzzle)) {
    set(9, Ptr(&PuzzleDebug));
    set(3, Ptr(&WorldEvents<G>));
    set(4, Ptr(&PuzzleWorld));
  }
  if (G == static_cast<int>(Genre::kDungeon)) {
    set(18, Ptr(&DungeonSaveBegin));
    set(19, Ptr(&DungeonSaveEnd));
    set(16, Ptr(&DungeonDebug));
    set(12, Ptr(&OpenScreen<G>));
    set(9, Ptr(&WorldWithPointer<G, 9>));
    set(11, Ptr(&EndWithDraw<G, 11>));
    set(13, Ptr(&DrawScreen<G, 13>));
    set(15, Ptr(&StepWithText<G, 15>));
    set(20, Ptr(&DungeonQuickLoaded));
  }
  if (G == static_cast<int>(Genre::kDefense)) {
    set(11, Ptr(&OpenScreen<G>));
    set(8, Ptr(&DefenseWorld));
    set(10, Ptr(&EndWithDraw<G, 10>));
    set(12, Ptr(&DrawScreen<G, 12>));
    set(14, Ptr(&StepWithText<G, 14>));
  }
  if (G == static_cast<int>(Genre::kCards)) {
    set(3, Ptr(&WorldEvents<G>));
    set(4, Ptr(&CardsWorld));
    set(6, Ptr(&EndWithDraw<G, 6>));
    set(13, Ptr(&DrawScreen<G, 13>));
    set(14, Ptr(&StepWithText<G, 14>));
  }
  if (G == static_cast<int>(Genre::kPhysics2D)) {
    set(9, Ptr(&RestorePhysics));
    set(14, Ptr(&DrawPhysicsWithDt));
    set(4, Ptr(&WorldWithPointer<G, 4>));
  }
  return table;
}

// Not const, because GenreTest_SetTableSize edits the tables at run time. They must stay defined
// above g_root, whose initializer reads their sizes.
std::array<TestTable, kGenreCount> g_tables = {MakeTable<0>(), MakeTable<1>(), MakeTable<2>(), MakeTable<3>(),
                                               MakeTable<4>(), MakeTable<5>(), MakeTable<6>(), MakeTable<7>()};

// Counts the call before anything else, so failed attempts are counted too. The build that answers
// 0 has by then already kept the host's log entry and written to it.
std::int32_t Init(const GenreHostCallbacks* host) {
  ++g_counters.init;
  // The size is checked before the first entry is read, so a shorter host table is left alone and
  // g_hostLog keeps its value.
  if (host != nullptr && host->size >= 16 && host->entries[0] != nullptr) {
    g_hostLog = reinterpret_cast<GenreHostLogFn>(const_cast<void*>(host->entries[0]));
    g_hostLog("genre test plug-in ready");
  }
#ifdef GENRE_TEST_INIT_FAILS
  return 0;
#else
  return 1;
#endif
}

void Shutdown() {
  ++g_counters.shutdown;
  // Stops HostLine from calling into a host that has shut the plug-in down. Answers, states and
  // the call log are kept, so a later Init starts with them.
  g_hostLog = nullptr;
}

GenreRootTable MakeRoot() {
  GenreRootTable root{};
  root.size = sizeof(GenreRootTable);
  root.version = 1;
  root.init = &Init;
  root.shutdown = &Shutdown;
  // The size is copied while the pointer is shared: later edits to a table show through the
  // pointer, but the size in the root keeps its first value.
  for (int i = 0; i < kGenreCount; ++i) root.genres[i] = {&g_tables[i], g_tables[i].size, 0};
  return root;
}

GenreRootTable g_root = MakeRoot();

const TorvexPluginInfo kInfo = {56,      1,       0x01010000u, 0x01000000u, "kasgenre2d", GENRE_TEST_KIND,
                                "テスト", &g_root, sizeof(GenreRootTable), 0};

}  // namespace

// The record and the tables it leads to are static data of the plug-in, so the pointer is good
// only while the library stays loaded.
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
  // A moved-from string is valid but its content is unspecified, so it is cleared to make sure the
  // next log starts empty.
  g_log.clear();
  return g_taken.c_str();
}

// Genre must be below kGenreCount and entry below 27. The value matters only for functions that
// read g_answers: Generic, RestorePhysics and OpenScreen.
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
  // A std::string cannot be assigned from a null pointer, so null is stored as empty. Whether the
  // caller gets a null text is decided by text_null alone.
  g_call.text = text == nullptr ? "" : text;
  g_call.textNull = text_null != 0;
}

// The payload a genre's chunk writer appends (and the error text of the
// screen-opening entries).
GENRE_TEST_EXPORT void GenreTest_SetState(std::int32_t genre, const char* text) {
  // Null or an empty text clears the state, after which WriteChunk appends nothing and OpenScreen
  // sends no text.
  g_states[static_cast<std::size_t>(genre)] = text == nullptr ? "" : text;
}

// The table's own size field, and whether Physics2D entry 14 is set.
GENRE_TEST_EXPORT void GenreTest_SetTableSize(std::int32_t genre, std::uint32_t size, std::int32_t entry14) {
  TestTable& table = g_tables[static_cast<std::size_t>(genre)];
  // Changes only the table's own field. The size stored for the genre in g_root stays as it was,
  // so the two can be made to disagree.
  table.size = size;
  table.entries[13] = entry14 != 0 ? Ptr(&DrawPhysicsWithDt) : nullptr;
}

// Points at the live buffer, which the next FeedRhythm overwrites. It is all zeros until the first
// frame arrives.
GENRE_TEST_EXPORT const std::uint8_t* GenreTest_LastRhythmFrame(void) { return g_rhythmFrame.data(); }
