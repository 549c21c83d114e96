// The registry of the genre save chunks ("CRD1", "TDF1", "DGN1", "PHY1",
// "PZL1") that travel in the visual-state blob: for each tag how to hand the
// bytes to its genre and whether the genre can take them now, and the raw
// bytes of chunks no genre could take yet. Held bytes are written back
// unchanged by the next save and handed to the genre once the plug-in is
// bound. The payloads belong to the plug-in and are never read here. Main
// thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace torvex {

/// The u32 of a four-letter tag, the first letter in the low byte; 0 for
/// any other length.
constexpr std::uint32_t GenreChunkTagOf(std::string_view letters) {
  if (letters.size() != 4) return 0;
  return static_cast<std::uint32_t>(static_cast<unsigned char>(letters[0])) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(letters[1])) << 8) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(letters[2])) << 16) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(letters[3])) << 24);
}

/// The largest chunk that is held or handed to a genre (64 MiB).
inline constexpr std::uint64_t kMaxGenreChunkBytes = 0x4000000;

using GenreChunkReady = bool (*)();
using GenreChunkReader = void (*)(const std::uint8_t* data, std::uint64_t length);

/// Inserts or replaces the tag's entry; a null callback removes it.
void RegisterGenreSaveChunk(std::uint32_t tag, GenreChunkReady ready, GenreChunkReader reader);
/// Whether the tag has an entry.
bool IsGenreSaveChunkRegistered(std::uint32_t tag);

/// Holds a copy with a mark (the genre refused it) when data is non-null and
/// the length 1 .. 64 MiB; otherwise erases the held bytes and the mark.
void StorePendingGenreChunk(std::uint32_t tag, const std::uint8_t* data, std::uint64_t length);
/// A restored chunk (data null when the save had none): clears the mark;
/// drops the held bytes when the tag is unregistered or its genre is ready,
/// else holds a copy (up to 64 MiB; none or longer erases).
void RestoreGenreSaveChunk(std::uint32_t tag, const std::uint8_t* data, std::uint64_t length);
/// Copies the held bytes of the tag; false when none are held. They stay held.
bool GetPendingGenreChunk(std::uint32_t tag, std::vector<std::uint8_t>* out);
/// Hands every held, unmarked chunk whose genre is ready to its reader, in
/// ascending tag order, and answers how many were handed over.
std::size_t ReplayPendingGenreChunks();
/// Forgets every held chunk and mark (a new game or the title).
void ClearPendingGenreChunks();

/// Tests: whether the tag's held chunk carries a mark.
bool IsPendingGenreChunkMarked(std::uint32_t tag);

}  // namespace torvex
