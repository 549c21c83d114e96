#include "runtime/plugins/genre_call_wrappers.h"

#include "plugin/include/kasgenre2d.h"
#include "runtime/plugins/game2d_log.h"
#include "runtime/plugins/genre_host_callbacks.h"
#include "runtime/plugins/genre_plugin_loader.h"

namespace torvex {
namespace {

constexpr std::uint32_t kPhysicsDrawWithDtMinSize = 120;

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
  const bool whole = HasBytes(data, length) && length <= kMaxGenreChunkBytes;
  GenreEntry<GenreChunkRestoreFn>(table, entry)(whole ? data : nullptr, whole ? static_cast<std::uint32_t>(length) : 0);
}

void ReplayChunk(std::uint32_t tag, const std::uint8_t* data, std::uint64_t length) {
  if (length > kMaxGenreChunkBytes) return;
  const ChunkGenre* chunk = FindChunkGenre(tag);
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
  error->clear();
  const GenreFunctionTable* table = LoadedGenreTable(genre);
  if (table == nullptr) {
    *error = "kasgenre2d.dll を読めません";
    return false;
  }
  using OpenFn = std::int32_t (*)(GenreTextCb, void*);
  if (GenreEntry<OpenFn>(table, entry)(&AssignGenreText, error) != 0) return true;
  if (error->empty()) *error = "画面を開けません";
  return false;
}

const bool kGenreChunksRegistered = (RegisterGenreSaveChunks(), true);

}  // namespace

Game2DScriptBinding::Value MakeStringValue(std::string text) {
  return Game2DScriptBinding::Value::Text(std::move(text));
}

void RegisterGenreSaveChunks() {
  (void)kGenreChunksRegistered;
  RegisterGenreSaveChunk(kCardsChunkTag, &CardsChunkReady, &ReplayCardsChunk);
  RegisterGenreSaveChunk(kDefenseChunkTag, &DefenseChunkReady, &ReplayDefenseChunk);
  RegisterGenreSaveChunk(kDungeonChunkTag, &DungeonChunkReady, &ReplayDungeonChunk);
  RegisterGenreSaveChunk(kPhysics2DChunkTag, &Physics2DChunkReady, &ReplayPhysics2DChunk);
  RegisterGenreSaveChunk(kPuzzleChunkTag, &PuzzleChunkReady, &ReplayPuzzleChunk);
}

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
  if (CallPhysicsRestore(table, data, length) == 0 && HasBytes(data, length)) {
    StorePendingGenreChunk(kPhysics2DChunkTag, data, length);
  }
}

bool RestoreGenreChunk(std::uint32_t tag, const std::uint8_t* data, std::uint64_t length) {
  const ChunkGenre* chunk = FindChunkGenre(tag);
  if (chunk == nullptr || chunk->genre == Genre::kPhysics2D) return false;
  GiveChunk(chunk->genre, chunk->restoreEntry, data, length);
  return true;
}

int RestorePhysics2DChunk(const std::uint8_t* data, std::uint64_t length) {
  const GenreFunctionTable* table = ResidentGenreTable(Genre::kPhysics2D);
  if (table == nullptr) return 1;
  const std::int32_t answer = CallPhysicsRestore(table, data, length);
  return answer > 0 ? 1 : (answer < 0 ? -1 : 0);
}

void ReadPhy1Block(const std::uint8_t* data, std::uint64_t length) {
  if (length > kMaxGenreChunkBytes) {
    Game2DLog("2D の物理のブロック PHY1 が大きすぎるので読みません");
    RestorePhysics2DChunk(nullptr, 0);
    StorePendingGenreChunk(kPhysics2DChunkTag, nullptr, 0);
    return;
  }
  if (RestorePhysics2DChunk(data, length) == 0 && HasBytes(data, length)) {
    StorePendingGenreChunk(kPhysics2DChunkTag, data, length);
    return;
  }
  RestoreGenreSaveChunk(kPhysics2DChunkTag, data, length);
}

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

}  // namespace torvex
