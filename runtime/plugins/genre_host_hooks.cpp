/*
 * Lets the host ask and steer the genre plug-ins through their function tables. Each call fetches
 * a genre's table, picks an entry by number and casts it to a signature written at the call site,
 * so number and signature must agree with the plug-in's interface. With no table, questions answer
 * false and actions do nothing. Some calls look the table up with LoadedGenreTable and others with
 * ResidentGenreTable, and the two are not interchangeable. Drawing and input calls also pack host
 * data into records that live only for that call.
 */
#include "runtime/plugins/genre_host_hooks.h"

#include <cstring>

#include "plugin/include/kasgenre2d.h"
#include "runtime/game2d/game2d_debug_shapes.h"
#include "runtime/game2d/input/raw_input.h"
#include "runtime/game2d/input/touch_pad.h"
#include "runtime/genres/rpg/rpg_save_hooks.h"
#include "runtime/genres/tactics/tactics_save_hooks.h"
#include "runtime/plugins/genre_call_wrappers.h"
#include "runtime/plugins/genre_host_callbacks.h"
#include "runtime/plugins/genre_plugin_loader.h"
#include "runtime/plugins/genre_save_chunks.h"

namespace torvex {
namespace {

using QueryFn = std::int32_t (*)();
using CallFn = void (*)();

// For entries without arguments that answer an integer; any value but 0 counts as yes. The null
// test comes first, so a genre without a table is simply not active.
bool AskLoaded(Genre genre, std::size_t entry) {
  const GenreFunctionTable* table = LoadedGenreTable(genre);
  return table != nullptr && GenreEntry<QueryFn>(table, entry)() != 0;
}

void CallLoaded(Genre genre, std::size_t entry) {
  if (const GenreFunctionTable* table = LoadedGenreTable(genre)) GenreEntry<CallFn>(table, entry)();
}

void CallResident(Genre genre, std::size_t entry) {
  if (const GenreFunctionTable* table = ResidentGenreTable(genre)) GenreEntry<CallFn>(table, entry)();
}

// The entry that answers whether the genre's game runs.
std::size_t GenreActivityEntry(Genre genre) { return genre == Genre::kIdle ? 3 : 1; }

// Undoes the conversion to void* made when DrawGenreDebug puts its sink into the callback record.
// The callbacks below depend on getting that same pointer back.
IGame2DDebugShapeSink* SinkOf(void* sink) { return static_cast<IGame2DDebugShapeSink*>(sink); }

void DebugRectOutline(void* sink, float x, float y, float w, float h, std::uint32_t colour, float opacity) {
  SinkOf(sink)->RectOutline(x, y, w, h, colour, opacity);
}
void DebugFillRect(void* sink, float x, float y, float w, float h, std::uint32_t colour, float opacity) {
  SinkOf(sink)->FillRect(x, y, w, h, colour, opacity);
}
void DebugCircle(void* sink, float x, float y, float radius, std::uint32_t colour, float opacity) {
  SinkOf(sink)->Circle(x, y, radius, colour, opacity);
}
void DebugText(void* sink, float x, float y, const char* text, std::uint32_t colour) {
  // The sink is given an empty text in place of null, so its implementations need not expect a
  // null pointer.
  SinkOf(sink)->Text(x, y, text == nullptr ? "" : text, colour);
}

// Copying bytes allows any offset, aligned or not. The width comes from T, which is why the
// callers name the type: Put<std::uint32_t> writes four bytes even for a plain 1. The offset is
// not checked, so offset plus size must stay within 500.
template <typename T>
void Put(std::array<std::uint8_t, 500>& frame, std::size_t offset, T value) {
  std::memcpy(frame.data() + offset, &value, sizeof value);
}

}  // namespace

// The activity entry is number 3 for the idle genre and 1 for the others, which GenreActivityEntry
// hides from callers.
bool IsGenreActive(Genre genre) { return AskLoaded(genre, GenreActivityEntry(genre)); }

bool IsGenreRunningWhileBound(Genre genre) {
  const GenreFunctionTable* table = ResidentGenreTable(genre);
  if (table == nullptr) return false;
  const auto ask = [table](std::size_t entry) { return GenreEntry<QueryFn>(table, entry)() != 0; };
  // The explore genre also counts as running when its entry 6 says so. That entry is asked only if
  // the activity entry answered no, and never for another genre, where number 6 may mean something
  // else.
  return ask(GenreActivityEntry(genre)) || (genre == Genre::kExplore && ask(6));
}

bool IsCardsScreenShown() { return AskGenre(Genre::kCards, GenreQuery::kScreenShown); }
bool CardsHoldsPointer() { return AskLoaded(Genre::kCards, 11); }
bool CardsNeedsEnd() { return AskGenre(Genre::kCards, GenreQuery::kEndNeeded); }
bool ExploreStepQuery() { return AskLoaded(Genre::kExplore, 8); }

void ExploreStepAction() { CallLoaded(Genre::kExplore, 13); }

void StepIdleFrame(double* elapsed) {
  if (const GenreFunctionTable* table = LoadedGenreTable(Genre::kIdle)) {
    // The time goes in by pointer, so the plug-in can change it for the caller. Without a table
    // *elapsed keeps its value.
    GenreEntry<void (*)(double*)>(table, 7)(elapsed);
  }
}

void PrepareIdleSave() { CallLoaded(Genre::kIdle, 15); }

void ClearCardsGenre() { CallResident(Genre::kCards, 8); }
void ClearPuzzleGenre() { CallResident(Genre::kPuzzle, 8); }

// Puzzle and cards are cleared through their own entry 8 before the general reset; dungeon and
// defense get the reset alone. RPG and tactics are reset by direct calls and not through a table.
// Idle, rhythm, explore and physics are not reset here.
void ResetGenresForNewGame() {
  ClearPuzzleGenre();
  ClearCardsGenre();
  ResetGenre(Genre::kPuzzle);
  ResetGenre(Genre::kCards);
  ResetGenre(Genre::kDungeon);
  ResetGenre(Genre::kDefense);
  ClearPendingGenreChunks();
  game2d::ResetRpgState();
  game2d::ResetTacticsBattleState();
}

void NotifyDungeonSaveBegin() { CallResident(Genre::kDungeon, 18); }

// Closes what NotifyDungeonSaveBegin opened. The result travels along as 1 or 0, so a failed save
// is to be reported here too and not passed over.
void NotifyDungeonSaveEnd(bool written) {
  if (const GenreFunctionTable* table = ResidentGenreTable(Genre::kDungeon)) {
    GenreEntry<void (*)(std::uint8_t)>(table, 19)(written ? 1 : 0);
  }
}

void DrawGenreScreen(Genre genre, IRpgDrawContext* context) {
  // Screen entry numbers differ from genre to genre. A genre without a case would keep 0 and call
  // the wrong entry, so a new one needs its own line, or a return if it has no screen.
  std::size_t entry = 0;
  switch (genre) {
    case Genre::kCards: entry = 13; break;
    case Genre::kDefense: entry = 12; break;
    case Genre::kDungeon: entry = 13; break;
    case Genre::kRhythm: entry = 16; break;
    case Genre::kExplore: entry = 15; break;
    case Genre::kIdle: entry = 10; break;
    case Genre::kPuzzle:
    case Genre::kPhysics2D: return;  // no screen entry
  }
  const GenreFunctionTable* table = LoadedGenreTable(genre);
  if (table == nullptr) return;
  GenreDrawCallbacks record;
  // The record lives on this stack frame, so the plug-in may use it only during the call. With a
  // null context the entry is still called, but with a null record.
  GenreEntry<void (*)(GenreDrawCallbacks*)>(table, entry)(GenreDrawRecord(context, &record));
}

void DrawGenreDebug(Genre genre, const GenreDebugView& view, IGame2DDebugShapeSink* sink, int width, int height,
                    bool single_step, std::vector<std::string>* lines, std::vector<std::string>* second_lines) {
  const GenreFunctionTable* table = LoadedGenreTable(genre);
  if (table == nullptr) return;
  // Like the draw record, it is valid only until this function returns. The sink comes first
  // because each callback receives it back as its first argument.
  GenreDebugDrawCallbacks record = {sink, &DebugRectOutline, &DebugFillRect, &DebugCircle, &DebugText};
  const float x = view.x, y = view.y, ox = view.originX, oy = view.originY, zoom = view.zoom;
  using ViewFn = void (*)(GenreDebugDrawCallbacks*, float, float, float, float, float, GenreTextCb, void*);
  using LinesFn = void (*)(GenreTextCb, void*);
  // The signatures differ: dungeon alone takes the view size, puzzle alone fills second_lines,
  // rhythm alone takes single_step, and cards and idle give text without shapes. Lines are
  // appended, so what the caller's vectors already hold stays.
  switch (genre) {
    case Genre::kDungeon:
      GenreEntry<void (*)(GenreDebugDrawCallbacks*, float, float, float, float, float, std::int32_t, std::int32_t,
                          GenreTextCb, void*)>(table, 16)(&record, x, y, ox, oy, zoom, width, height,
                                                          &AppendGenreEvent, lines);
      break;
    case Genre::kExplore:
      GenreEntry<ViewFn>(table, 17)(&record, x, y, ox, oy, zoom, &AppendGenreEvent, lines);
      break;
    case Genre::kPhysics2D:
      GenreEntry<ViewFn>(table, 7)(&record, x, y, ox, oy, zoom, &AppendGenreEvent, lines);
      break;
    case Genre::kDefense:
      GenreEntry<ViewFn>(table, 15)(&record, x, y, ox, oy, zoom, &AppendGenreEvent, lines);
      break;
    case Genre::kPuzzle:
      GenreEntry<void (*)(GenreDebugDrawCallbacks*, float, float, float, float, float, GenreTextCb, void*,
                          GenreTextCb, void*)>(table, 9)(&record, x, y, ox, oy, zoom, &AppendGenreEvent, lines,
                                                         &AppendGenreEvent, second_lines);
      break;
    case Genre::kCards:
      GenreEntry<LinesFn>(table, 9)(&AppendGenreEvent, lines);
      break;
    case Genre::kIdle:
      GenreEntry<LinesFn>(table, 17)(&AppendGenreEvent, lines);
      break;
    case Genre::kRhythm:
      GenreEntry<void (*)(std::uint8_t, GenreTextCb, void*)>(table, 18)(single_step ? 1 : 0, &AppendGenreEvent,
                                                                         lines);
      break;
  }
}

// Layout: 0 keys[256], 256 pad buttons[17], 288 sticks[4], 320 pad connected,
// 324 touches[10] of (id, x, y, down), 484 focus, 488 pointer x and y,
// 496 pointer enabled; every other byte zero.
std::array<std::uint8_t, 500> BuildRhythmInputFrame(const Game2DRawInput& input, const TouchPad2D& pad) {
  std::array<std::uint8_t, 500> frame{};
  // The first two copies use element counts as byte counts, which holds for one-byte elements; the
  // sticks need sizeof. The 17 pad buttons end at 273, and the gap up to 288 stays zero.
  std::memcpy(frame.data(), input.keys.data(), input.keys.size());
  std::memcpy(frame.data() + 256, input.padButtons.data(), input.padButtons.size());
  std::memcpy(frame.data() + 288, input.sticks.data(), sizeof input.sticks);
  Put<std::uint32_t>(frame, 320, input.padConnected != 0 ? 1 : 0);
  for (std::size_t i = 0; i < input.fingers.size(); ++i) {
    const Game2DTouch& touch = input.fingers[i];
    // Each touch takes 16 bytes: the third one, i = 2, starts at 356. The tenth ends at 484, just
    // where the focus word begins, so more than ten fingers would not fit.
    const std::size_t at = 324 + 16 * i;
    // A touch the on-screen pad has claimed is passed with id -1, so that it can be told from a
    // free one; its position and down flag are still filled in. A negative id is not looked up in
    // the pad.
    Put<std::int32_t>(frame, at, touch.id >= 0 && pad.ClaimsTouch(touch.id) ? -1 : touch.id);
    Put<float>(frame, at + 4, touch.x);
    Put<float>(frame, at + 8, touch.y);
    Put<std::uint32_t>(frame, at + 12, touch.down != 0 ? 1 : 0);
  }
  Put<std::uint32_t>(frame, 484, input.focus != 0 ? 1 : 0);
  Put<float>(frame, 488, input.mouseX);
  Put<float>(frame, 492, input.mouseY);
  Put<std::uint32_t>(frame, 496, input.mouseInside != 0 ? 1 : 0);
  return frame;
}

void FeedRhythmInput(const Game2DRawInput& input, const TouchPad2D& pad, std::int64_t time_us,
                     bool blocked, bool action, double* elapsed) {
  const GenreFunctionTable* table = LoadedGenreTable(Genre::kRhythm);
  if (table == nullptr) return;
  const std::array<std::uint8_t, 500> frame = BuildRhythmInputFrame(input, pad);
  using FeedFn = void (*)(const std::uint8_t*, std::int64_t, std::uint8_t, std::uint8_t, double*);
  // Only the address of the frame is passed, not its size, so both sides must agree on the 500
  // bytes. The frame is local and must not be kept; elapsed is a pointer the plug-in can write
  // through.
  GenreEntry<FeedFn>(table, 11)(frame.data(), time_us, blocked ? 1 : 0, action ? 1 : 0, elapsed);
}

}  // namespace torvex
