// Typed wrappers around the genre plug-in's table entries for the save code,
// the 2D host and the free world, and the glue of the genre save chunks.
// Every wrapper finds its genre's table first: resident ones only while the
// plug-in is bound, loading ones after LoadGenrePlugin. Without the plug-in
// they do nothing and answer false. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/game2d/game2d_script_binding.h"
#include "runtime/plugins/genre_save_chunks.h"

namespace torvex {

inline constexpr std::uint32_t kCardsChunkTag = GenreChunkTagOf("CRD1");
inline constexpr std::uint32_t kDefenseChunkTag = GenreChunkTagOf("TDF1");
inline constexpr std::uint32_t kDungeonChunkTag = GenreChunkTagOf("DGN1");
inline constexpr std::uint32_t kPhysics2DChunkTag = GenreChunkTagOf("PHY1");
inline constexpr std::uint32_t kPuzzleChunkTag = GenreChunkTagOf("PZL1");

/// A text value of the script bindings (number 0).
Game2DScriptBinding::Value MakeStringValue(std::string text);

/// Registers the five genre chunks with their ready predicates and readers
/// (done once while the program starts; again after a test removed one).
void RegisterGenreSaveChunks();

// Ready predicates: the plug-in is bound and has the genre's table.
bool CardsChunkReady();
bool DefenseChunkReady();
bool DungeonChunkReady();
bool Physics2DChunkReady();
bool PuzzleChunkReady();

// Readers of the replay: up to 64 MiB to a bound genre, else nothing.
void ReplayCardsChunk(const std::uint8_t* data, std::uint64_t length);
void ReplayDefenseChunk(const std::uint8_t* data, std::uint64_t length);
void ReplayDungeonChunk(const std::uint8_t* data, std::uint64_t length);
void ReplayPuzzleChunk(const std::uint8_t* data, std::uint64_t length);
/// A refused non-empty chunk is held again with a mark.
void ReplayPhysics2DChunk(const std::uint8_t* data, std::uint64_t length);

/// The restore of a loaded save (resident): the genre of a "CRD1", "DGN1",
/// "PZL1" or "TDF1" chunk receives (data, length), or (null, 0) when there is
/// none, it is empty or longer than 64 MiB. False for another tag.
bool RestoreGenreChunk(std::uint32_t tag, const std::uint8_t* data, std::uint64_t length);
/// Physics2D entry 9: 1 without the plug-in or table, else the sign of its
/// answer (0 = refused).
int RestorePhysics2DChunk(const std::uint8_t* data, std::uint64_t length);
/// The "PHY1" chunk of a loaded save (null when none): refused bytes are
/// held with a mark; over 64 MiB the genre gets an empty state.
void ReadPhy1Block(const std::uint8_t* data, std::uint64_t length);
/// The payload a bound genre writes for one of the five tags; false when
/// the genre is not there or writes nothing.
bool WriteGenreChunk(std::uint32_t tag, std::vector<std::uint8_t>* out);

/// The free-mode draw of Physics2D: entry 14 with dt when the table is at
/// least 120 bytes and has it, else entry 5.
void DrawPhysics2D(float dt);
/// Opens the Dungeon (entry 12) or Defense (entry 11) screen; false with
/// the reason in *error.
bool OpenDungeonScreen(std::string* error);
bool OpenDefenseScreen(std::string* error);

}  // namespace torvex
