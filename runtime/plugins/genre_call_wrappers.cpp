/*
 * Calls the genre plug-in through numbered entries of per-genre function tables, converting engine
 * structures to the plug-in's plain records and back. One half serves save data: each chunk tag
 * leads to a genre with its restore and write entries, and Physics2D has a path of its own because
 * it can refuse bytes. The other half serves the 2D host, which asks, signals, resets, ends and
 * steps genres, partly through a table where entry 0 means the genre has none. Whether a call may
 * load the plug-in depends on which lookup it uses: ResidentGenreTable or LoadedGenreTable. Entry
 * numbers and function types must match the plug-in, as the compiler cannot check them.
 */
#include "runtime/plugins/genre_call_wrappers.h"

#include <array>

#include "plugin/include/kasgenre2d.h"
#include "runtime/game2d/game2d_input.h"
#include "runtime/game2d/game2d_world.h"
#include "runtime/game2d/game2d_log.h"
#include "runtime/plugins/genre_host_callbacks.h"
#include "runtime/plugins/genre_plugin_loader.h"

namespace torvex {
namespace {

// DrawPhysics2D does not look at entry 14 in a table smaller than this.
constexpr std::uint32_t kPhysicsDrawWithDtMinSize = 120;

// Ties a chunk tag to its genre and to the table entries that read and write the payload.
struct ChunkGenre {
  std::uint32_t tag;
  Genre genre;
  std::size_t restoreEntry;
  std::size_t writeEntry;
};

constexpr ChunkGenre kChunkGenres[] = {
    {kCardsChunkTag, Genre::kCards, 16, 15},     {kDefenseChunkTag, Genre::kDefense, 17, 16},
    {kDungeonChunkTag, Genre::kDungeon, 21, 17}, {kPhysics2DChunkTag, Genre::kPhysics2D, 9, 8},
    {kPuzzleChunkTag, Genre::kPuzzle, 11, 10},
};

// Null for a tag outside the table; callers that accept arbitrary tags must test for it.
const ChunkGenre* FindChunkGenre(std::uint32_t tag) {
  for (const ChunkGenre& chunk : kChunkGenres) {
    if (chunk.tag == tag) return &chunk;
  }
  return nullptr;
}

bool HasBytes(const std::uint8_t* data, std::uint64_t length) { return data != nullptr && length != 0; }

// Hands a chunk to a restore entry of Cards, Dungeon, Puzzle or Defense.
void GiveChunk(Genre genre, std::size_t entry, const std::uint8_t* data, std::uint64_t length) {
  const GenreFunctionTable* table = ResidentGenreTable(genre);
  if (table == nullptr) return;
  // Null, empty and oversized data all become (null, 0). The genre is still called, so it learns
  // that there is no state to restore. The size test also keeps the 32-bit cast below from cutting
  // the length.
  const bool whole = HasBytes(data, length) && length <= kMaxGenreChunkBytes;
  GenreEntry<GenreChunkRestoreFn>(table, entry)(whole ? data : nullptr, whole ? static_cast<std::uint32_t>(length) : 0);
}

void ReplayChunk(std::uint32_t tag, const std::uint8_t* data, std::uint64_t length) {
  // An oversized chunk is dropped here without calling the genre, whereas GiveChunk would pass it
  // on as (null, 0).
  if (length > kMaxGenreChunkBytes) return;
  const ChunkGenre* chunk = FindChunkGenre(tag);
  // `chunk` is not tested, so the tag must be one from kChunkGenres; the four callers pass such
  // constants. Physics2D does not come this way, as its entry takes a third argument and returns
  // an answer.
  GiveChunk(chunk->genre, chunk->restoreEntry, data, length);
}

// Physics2D entry 9 on a bound table: (bytes, length, 1) or (null, 0, 0).
std::int32_t CallPhysicsRestore(const GenreFunctionTable* table, const std::uint8_t* data, std::uint64_t length) {
  const bool whole = HasBytes(data, length) && length <= kMaxGenreChunkBytes;
  return GenreEntry<GenrePhysicsRestoreFn>(table, 9)(whole ? data : nullptr,
                                                     whole ? static_cast<std::uint32_t>(length) : 0, whole ? 1 : 0);
}

// The dungeon and defense screens open the same way.
bool OpenGenreScreen(Genre genre, std::size_t entry, std::string* error) {
  // `error` must not be null: it is cleared here and then serves as the context into which
  // AssignGenreText puts the plug-in's reason.
  error->clear();
  const GenreFunctionTable* table = LoadedGenreTable(genre);
  if (table == nullptr) {
    *error = "kasgenre2d.dll を読めません";
    return false;
  }
  using OpenFn = std::int32_t (*)(GenreTextCb, void*);
  if (GenreEntry<OpenFn>(table, entry)(&AssignGenreText, error) != 0) return true;
  // A refusal without a reason still gets a text, so a false result comes with a message.
  if (error->empty()) *error = "画面を開けません";
  return false;
}

// The initialiser is there for its effect: the comma expression registers the chunks during static
// initialisation and then yields true.
const bool kGenreChunksRegistered = (RegisterGenreSaveChunks(), true);

// Where each genre keeps the entries the 2D host asks and tells; 0 = the
// genre has no such entry.
constexpr std::size_t kQueryKinds = static_cast<std::size_t>(GenreQuery::kBlocksSaving) + 1;
// One row per genre, indexed by GenreQuery for the questions and by name for the rest. The array
// length follows from kBlocksSaving being the last query, so a query added after it would fall
// outside the array.
struct HostEntries {
  // In the order of GenreQuery: end needed, HUD shown, screen shown, holds
  // input, takes real input, withholds input, needs step, takes the menu
  // button, screen may open, screen open, opening allowed, blocks saving.
  std::array<std::uint8_t, kQueryKinds> queries;
  // Entries for the three signals, picked by SignalGenre.
  std::uint8_t runStart, rebuilt, menuButton;
  std::uint8_t reset;
  bool resetWhileBoundOnly;  // on the paths that must not load the plug-in
  std::uint8_t end;
  // Decides the signature EndGenre uses: true passes a draw record, false calls the entry without
  // arguments. A wrong value would call the plug-in with the wrong function type.
  bool endDraws;
};

// In the order of Genre: Idle, Explore, Rhythm, Dungeon, Defense, Puzzle,
// Cards, Physics2D.
constexpr HostEntries kHostEntries[kGenreKinds] = {
    {{4, 0, 5, 6, 0, 0, 0, 0, 0, 0, 0, 11}, 12, 0, 0, 14, false, 13, true},
    {{2, 3, 4, 5, 6, 0, 0, 0, 0, 0, 0, 7}, 0, 10, 14, 12, false, 11, true},
    {{2, 0, 4, 5, 0, 6, 7, 8, 0, 0, 0, 9}, 10, 13, 0, 15, false, 14, true},
    {{2, 0, 4, 5, 0, 0, 14, 0, 3, 6, 7, 8}, 0, 10, 0, 22, true, 11, true},
    {{2, 0, 5, 4, 0, 0, 13, 0, 3, 0, 6, 7}, 0, 9, 0, 18, true, 10, true},
    {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2}, 0, 5, 0, 7, true, 6, false},
    {{12, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 2}, 0, 5, 0, 7, true, 6, true},
    {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3}, 0, 5, 0, 10, true, 6, false},
};

// The enum value is the row index, so the rows must keep the order of Genre. For example, Dungeon
// is the fourth row: kNeedsStep gives entry 14, its reset is 22 and its end is 11.
const HostEntries& EntriesOf(Genre genre) { return kHostEntries[static_cast<int>(genre)]; }

// For entries with neither arguments nor result. A missing table or entry 0 makes it do nothing.
void CallPlain(const GenreFunctionTable* table, std::size_t entry) {
  if (table != nullptr && entry != 0) GenreEntry<void (*)()>(table, entry)();
}

GenreWorldPad WorldPadOf(const Game2DWorldPad* pad) {
  GenreWorldPad out{};
  // `out` starts zeroed, so a null pad reads as no input.
  if (pad != nullptr) std::copy(pad->values.begin(), pad->values.end(), out.values);
  return out;
}

GenreWorldPointer WorldPointerOf(const Game2DWorldPointer* pointer) {
  GenreWorldPointer out{};
  if (pointer == nullptr) return out;
  // Filled by position, so the order must match the fields of GenreWorldPointer. The bools become
  // 1 or 0 for the plug-in.
  out = {pointer->x, pointer->y, pointer->flag1 ? 1u : 0u, pointer->value, pointer->flag2 ? 1u : 0u,
         pointer->flag3 ? 1u : 0u};
  return out;
}

// Null input yields an all-zero record, which also says that no pointer is present.
GenreStepInput StepInputOf(const Game2DStepInput* input) {
  GenreStepInput out{};
  if (input == nullptr) return out;
  out.held = input->held;
  out.pressed = input->pressed;
  out.pointerHeld = input->pointerHeld ? 1 : 0;
  out.pointerPressed = input->pointerPressed ? 1 : 0;
  out.pointerReleased = input->pointerReleased ? 1 : 0;
  out.pointerX = input->pointerX;
  out.pointerY = input->pointerY;
  out.pointerExtra = input->pointerExtra;
  out.pointerPresent = input->pointerPresent ? 1 : 0;
  return out;
}

}  // namespace

void RegisterGenreSaveChunks() {
  (void)kGenreChunksRegistered;
  // Each tag is paired with a predicate telling whether its genre can take data now and a reader
  // that delivers it.
  RegisterGenreSaveChunk(kCardsChunkTag, &CardsChunkReady, &ReplayCardsChunk);
  RegisterGenreSaveChunk(kDefenseChunkTag, &DefenseChunkReady, &ReplayDefenseChunk);
  RegisterGenreSaveChunk(kDungeonChunkTag, &DungeonChunkReady, &ReplayDungeonChunk);
  RegisterGenreSaveChunk(kPhysics2DChunkTag, &Physics2DChunkReady, &ReplayPhysics2DChunk);
  RegisterGenreSaveChunk(kPuzzleChunkTag, &PuzzleChunkReady, &ReplayPuzzleChunk);
}

// These predicates use the resident lookup, so asking whether a chunk is ready does not load the
// plug-in.
bool CardsChunkReady() { return ResidentGenreTable(Genre::kCards) != nullptr; }
bool DefenseChunkReady() { return ResidentGenreTable(Genre::kDefense) != nullptr; }
bool DungeonChunkReady() { return ResidentGenreTable(Genre::kDungeon) != nullptr; }
bool Physics2DChunkReady() { return ResidentGenreTable(Genre::kPhysics2D) != nullptr; }
bool PuzzleChunkReady() { return ResidentGenreTable(Genre::kPuzzle) != nullptr; }

void ReplayCardsChunk(const std::uint8_t* data, std::uint64_t length) { ReplayChunk(kCardsChunkTag, data, length); }
void ReplayDefenseChunk(const std::uint8_t* data, std::uint64_t length) {
  ReplayChunk(kDefenseChunkTag, data, length);
}
void ReplayDungeonChunk(const std::uint8_t* data, std::uint64_t length) {
  ReplayChunk(kDungeonChunkTag, data, length);
}
void ReplayPuzzleChunk(const std::uint8_t* data, std::uint64_t length) { ReplayChunk(kPuzzleChunkTag, data, length); }

void ReplayPhysics2DChunk(const std::uint8_t* data, std::uint64_t length) {
  const GenreFunctionTable* table = ResidentGenreTable(Genre::kPhysics2D);
  if (length > kMaxGenreChunkBytes || table == nullptr) return;
  // An answer of 0 is a refusal, and the bytes are then stored as pending again. An empty chunk
  // has nothing to keep, and a negative answer does not store it either.
  if (CallPhysicsRestore(table, data, length) == 0 && HasBytes(data, length)) {
    StorePendingGenreChunk(kPhysics2DChunkTag, data, length);
  }
}

bool RestoreGenreChunk(std::uint32_t tag, const std::uint8_t* data, std::uint64_t length) {
  const ChunkGenre* chunk = FindChunkGenre(tag);
  // Physics2D is turned away because GiveChunk's two-argument call does not fit its entry.
  if (chunk == nullptr || chunk->genre == Genre::kPhysics2D) return false;
  GiveChunk(chunk->genre, chunk->restoreEntry, data, length);
  // True means that the tag was recognised, not that the genre received the data: GiveChunk
  // returns quietly when the plug-in is not bound.
  return true;
}

int RestorePhysics2DChunk(const std::uint8_t* data, std::uint64_t length) {
  const GenreFunctionTable* table = ResidentGenreTable(Genre::kPhysics2D);
  // Returning 1 without a table keeps ReadPhy1Block from taking an absent plug-in for a refusal.
  if (table == nullptr) return 1;
  const std::int32_t answer = CallPhysicsRestore(table, data, length);
  // Reduces the answer to its sign: 5 becomes 1 and -3 becomes -1.
  return answer > 0 ? 1 : (answer < 0 ? -1 : 0);
}

void ReadPhy1Block(const std::uint8_t* data, std::uint64_t length) {
  if (length > kMaxGenreChunkBytes) {
    Game2DLog("2D の物理のブロック PHY1 が大きすぎるので読みません");
    // The genre is called with no data, so it does not simply carry on without hearing of the
    // load, and the pending chunk is then set to nothing as well.
    RestorePhysics2DChunk(nullptr, 0);
    StorePendingGenreChunk(kPhysics2DChunkTag, nullptr, 0);
    return;
  }
  if (RestorePhysics2DChunk(data, length) == 0 && HasBytes(data, length)) {
    StorePendingGenreChunk(kPhysics2DChunkTag, data, length);
    return;
  }
  // Reached in every case but an oversized block or a refusal of real bytes: the genre answered
  // non-zero, the plug-in is not bound, or the block is empty.
  RestoreGenreSaveChunk(kPhysics2DChunkTag, data, length);
}

// The genre sends its payload through AppendGenreBytes with `out` as the context. `out` is cleared
// first, so a false result leaves it empty and old bytes cannot pass for a payload.
bool WriteGenreChunk(std::uint32_t tag, std::vector<std::uint8_t>* out) {
  out->clear();
  const ChunkGenre* chunk = FindChunkGenre(tag);
  const GenreFunctionTable* table = chunk == nullptr ? nullptr : ResidentGenreTable(chunk->genre);
  if (table == nullptr) return false;
  GenreEntry<GenreChunkWriteFn>(table, chunk->writeEntry)(&AppendGenreBytes, out);
  return !out->empty();
}

void DrawPhysics2D(float dt) {
  const GenreFunctionTable* table = LoadedGenreTable(Genre::kPhysics2D);
  if (table == nullptr) return;
  // The size is tested before entry 14 is read, since a smaller table may end before it. A
  // 112-byte table uses entry 5, and so does a 120-byte one whose entry 14 is null.
  if (table->size >= kPhysicsDrawWithDtMinSize) {
    if (auto with_dt = GenreEntry<void (*)(float)>(table, 14)) {
      with_dt(dt);
      return;
    }
  }
  GenreEntry<void (*)()>(table, 5)();
}

bool OpenDungeonScreen(std::string* error) { return OpenGenreScreen(Genre::kDungeon, 12, error); }
bool OpenDefenseScreen(std::string* error) { return OpenGenreScreen(Genre::kDefense, 11, error); }

bool AskGenre(Genre genre, GenreQuery query) {
  const std::uint8_t entry = EntriesOf(genre).queries[static_cast<std::size_t>(query)];
  // Tested before the lookup so that a question the genre cannot answer does not load the plug-in.
  // Puzzle has an entry only for kBlocksSaving (2); any other query returns false here.
  if (entry == 0) return false;
  const GenreFunctionTable* table = LoadedGenreTable(genre);
  return table != nullptr && GenreEntry<std::int32_t (*)()>(table, entry)() != 0;
}

void SignalGenre(Genre genre, GenreSignal signal) {
  const HostEntries& entries = EntriesOf(genre);
  const std::uint8_t entry = signal == GenreSignal::kRunStart  ? entries.runStart
                             : signal == GenreSignal::kRebuilt ? entries.rebuilt
                                                               : entries.menuButton;
  // CallPlain tests the entry too, but by then its argument would already have loaded the plug-in.
  if (entry != 0) CallPlain(LoadedGenreTable(genre), entry);
}

void ResetGenre(Genre genre) {
  const HostEntries& entries = EntriesOf(genre);
  // The flag picks the lookup: a reset of Physics2D does nothing while the plug-in is not bound,
  // while one of Idle may load it.
  CallPlain(entries.resetWhileBoundOnly ? ResidentGenreTable(genre) : LoadedGenreTable(genre), entries.reset);
}

void EndGenre(Genre genre, IRpgDrawContext* draw) {
  const HostEntries& entries = EntriesOf(genre);
  // Puzzle, Cards and Physics2D end their games only where the plug-in is
  // bound already: a load's reset and a return to the title end them in
  // every game, which must not try to load it for that.
  const bool bound_only = genre == Genre::kPuzzle || genre == Genre::kCards || genre == Genre::kPhysics2D;
  // This split differs from resetWhileBoundOnly: Dungeon and Defense are reset only while bound,
  // yet ending them may load the plug-in.
  const GenreFunctionTable* table = bound_only ? ResidentGenreTable(genre) : LoadedGenreTable(genre);
  if (table == nullptr) return;
  if (!entries.endDraws) {
    CallPlain(table, entries.end);
    return;
  }
  // The record lives on this stack frame, so the plug-in may use it only during the call.
  GenreDrawCallbacks record;
  GenreEntry<void (*)(GenreDrawCallbacks*)>(table, entries.end)(GenreDrawRecord(draw, &record));
}

void NotifyDungeonQuickLoaded() {
  if (const GenreFunctionTable* table = ResidentGenreTable(Genre::kDungeon)) {
    GenreEntry<void (*)(std::uint8_t)>(table, 20)(0);
  }
}

void StepGenreWorld(Genre genre, const GenreWorldStep& step) {
  const GenreFunctionTable* table = LoadedGenreTable(genre);
  if (table == nullptr) return;
  std::vector<Game2DWorldEvent> scratch;
  // The plug-in calls below need a list to write to, so a null one is replaced by a local list
  // whose events are discarded.
  std::vector<Game2DWorldEvent>* events = step.events != nullptr ? step.events : &scratch;
  const GenreWorldPad pad = WorldPadOf(step.pad);
  const GenreWorldPointer pointer = WorldPointerOf(step.pointer);
  const std::int32_t withheld = step.inputWithheld ? 1 : 0;
  using WithPointerFn = void (*)(float, const GenreWorldPad*, const GenreWorldPointer*, std::int32_t,
                                 GenreWorldEventCb, void*, double*);
  switch (genre) {
    case Genre::kIdle: {
      // Idle names its events; the world runs them at the origin.
      std::vector<std::string> names;
      // The callback's context is an untyped pointer, so it must be the kind of object the
      // callback expects: a list of strings here, a list of world events in the other cases.
      GenreEntry<void (*)(GenreTextCb, void*, double*)>(table, 8)(&AppendGenreEvent, &names, step.elapsed);
      for (std::string& name : names) events->push_back(Game2DWorldEvent{std::move(name), 0, 0});
      break;
    }
    // Explore and Dungeon share both entry number and signature. Physics2D has the same signature
    // but at entry 4.
    case Genre::kExplore:
    case Genre::kDungeon:
      GenreEntry<WithPointerFn>(table, 9)(step.dt, &pad, &pointer, withheld, &QueueGenreWorldEvent, events,
                                          step.elapsed);
      break;
    case Genre::kPhysics2D:
      GenreEntry<WithPointerFn>(table, 4)(step.dt, &pad, &pointer, withheld, &QueueGenreWorldEvent, events,
                                          step.elapsed);
      break;
    case Genre::kRhythm:
      GenreEntry<void (*)(float, GenreWorldEventCb, void*, double*)>(table, 12)(step.dt, &QueueGenreWorldEvent,
                                                                                 events, step.elapsed);
      break;
    case Genre::kDefense:
      GenreEntry<void (*)(float, const GenreWorldPad*, GenreWorldEventCb, void*, double*)>(table, 8)(
          step.dt, &pad, &QueueGenreWorldEvent, events, step.elapsed);
      break;
    case Genre::kPuzzle:
      // Puzzle and Cards start from an empty list, dropping whatever it held, whereas Idle adds to
      // it. Neither is given `elapsed`, so they report no time.
      events->clear();
      GenreEntry<void (*)(float, const GenreWorldPad*, GenreWorldEventCb, void*)>(table, 4)(
          step.dt, &pad, &QueueGenreWorldEvent, events);
      break;
    case Genre::kCards:
      events->clear();
      GenreEntry<void (*)(GenreWorldEventCb, void*)>(table, 4)(&QueueGenreWorldEvent, events);
      break;
  }
}

void CollectGenreWorldEvents(Genre genre, float dt, std::vector<Game2DWorldEvent>* events) {
  // Other genres are turned away before the lookup, so calling this for them does not load the
  // plug-in. Unlike in StepGenreWorld, `events` must not be null.
  if (genre != Genre::kPuzzle && genre != Genre::kCards) return;
  const GenreFunctionTable* table = LoadedGenreTable(genre);
  if (table == nullptr) return;
  events->clear();
  GenreEntry<void (*)(float, GenreWorldEventCb, void*)>(table, 3)(dt, &QueueGenreWorldEvent, events);
}

void StepGenreScreen(Genre genre, const GenreScreenStep& step, std::string* text, bool* flag) {
  std::string text_scratch;
  bool flag_scratch = false;
  // Null outputs are pointed at locals so that the code below can write without testing. Both are
  // cleared before any return, so the caller does not read values from an earlier step.
  if (text == nullptr) text = &text_scratch;
  if (flag == nullptr) flag = &flag_scratch;
  text->clear();
  *flag = false;
  if (genre == Genre::kPuzzle || genre == Genre::kPhysics2D) return;  // no screen step
  const GenreFunctionTable* table = LoadedGenreTable(genre);
  if (table == nullptr) return;
  std::vector<std::string> scratch;
  std::vector<std::string>* events = step.events != nullptr ? step.events : &scratch;
  const GenreStepInput input = StepInputOf(step.input);
  GenreDrawCallbacks record;
  GenreDrawCallbacks* draw = GenreDrawRecord(step.draw, &record);
  using WithEventsFn = void (*)(const GenreStepInput*, float, GenreDrawCallbacks*, GenreTextCb, void*);
  // The argument order varies: Idle and Explore take dt before the input, the others the input
  // before dt. Check the function type when changing a case.
  switch (genre) {
    case Genre::kIdle:
      GenreEntry<void (*)(float, const GenreStepInput*, GenreDrawCallbacks*, GenreTextCb, void*)>(table, 9)(
          step.dt, &input, draw, &AppendGenreEvent, events);
      break;
    case Genre::kExplore:
      GenreEntry<void (*)(float, const GenreStepInput*, GenreDrawCallbacks*, std::int32_t, GenreTextCb, void*)>(
          table, 16)(step.dt, &input, draw, step.freeMode ? 1 : 0, &AppendGenreEvent, events);
      break;
    case Genre::kRhythm: {
      // The plug-in writes a 32-bit answer, so it needs a variable of that size; a pointer to the
      // bool would be overrun.
      std::int32_t answer = 0;
      GenreEntry<void (*)(const GenreStepInput*, float, GenreDrawCallbacks*, GenreTextCb, void*, std::int32_t*)>(
          table, 17)(&input, step.dt, draw, &AssignGenreText, text, &answer);
      *flag = answer != 0;
      break;
    }
    case Genre::kDungeon:
      GenreEntry<WithEventsFn>(table, 15)(&input, step.dt, draw, &AppendGenreEvent, events);
      break;
    case Genre::kDefense:
      GenreEntry<WithEventsFn>(table, 14)(&input, step.dt, draw, &AppendGenreEvent, events);
      break;
    // Same signature as Dungeon and Defense, but the result is a single text in `text`, so
    // `events` stays unused.
    case Genre::kCards:
      GenreEntry<WithEventsFn>(table, 14)(&input, step.dt, draw, &AssignGenreText, text);
      break;
    // These two have already returned above; listing them keeps the switch complete over Genre.
    case Genre::kPuzzle:
    case Genre::kPhysics2D:
      break;
  }
}

}  // namespace torvex
