#include "runtime/plugins/genre_save_chunks.h"

#include <map>

namespace torvex {
namespace {

struct ChunkEntry {
  GenreChunkReady ready;
  GenreChunkReader reader;
};

// Ordered by tag value: the replay walks them in that order.
std::map<std::uint32_t, ChunkEntry>& GenreSaveChunks() {
  static auto* chunks = new std::map<std::uint32_t, ChunkEntry>();  // kept to the end of the process
  return *chunks;
}

std::map<std::uint32_t, std::vector<std::uint8_t>>& PendingGenreChunks() {
  static auto* pending = new std::map<std::uint32_t, std::vector<std::uint8_t>>();
  return *pending;
}

std::map<std::uint32_t, bool>& PendingGenreChunkMarks() {
  static auto* marks = new std::map<std::uint32_t, bool>();
  return *marks;
}

}  // namespace

void RegisterGenreSaveChunk(std::uint32_t tag, GenreChunkReady ready, GenreChunkReader reader) {
  if (ready == nullptr || reader == nullptr) {
    GenreSaveChunks().erase(tag);
    return;
  }
  GenreSaveChunks()[tag] = ChunkEntry{ready, reader};
}

bool IsGenreSaveChunkRegistered(std::uint32_t tag) { return GenreSaveChunks().count(tag) != 0; }

void StorePendingGenreChunk(std::uint32_t tag, const std::uint8_t* data, std::uint64_t length) {
  if (data != nullptr && length >= 1 && length <= kMaxGenreChunkBytes) {
    PendingGenreChunks()[tag].assign(data, data + length);
    PendingGenreChunkMarks()[tag] = true;
    return;
  }
  PendingGenreChunks().erase(tag);
  PendingGenreChunkMarks().erase(tag);
}

void RestoreGenreSaveChunk(std::uint32_t tag, const std::uint8_t* data, std::uint64_t length) {
  PendingGenreChunkMarks().erase(tag);
  const auto entry = GenreSaveChunks().find(tag);
  if (entry == GenreSaveChunks().end() || entry->second.ready()) {
    PendingGenreChunks().erase(tag);
    return;
  }
  if (data != nullptr && length <= kMaxGenreChunkBytes) {
    PendingGenreChunks()[tag].assign(data, data + length);
  } else {
    PendingGenreChunks().erase(tag);
  }
}

bool GetPendingGenreChunk(std::uint32_t tag, std::vector<std::uint8_t>* out) {
  const auto it = PendingGenreChunks().find(tag);
  if (it == PendingGenreChunks().end()) return false;
  *out = it->second;
  return true;
}

std::size_t ReplayPendingGenreChunks() {
  std::size_t count = 0;
  auto& pending = PendingGenreChunks();
  // A reader may hold its chunk again (with a mark), so walk by key.
  for (auto it = pending.begin(); it != pending.end();) {
    const std::uint32_t tag = it->first;
    const auto entry = GenreSaveChunks().find(tag);
    if (PendingGenreChunkMarks().count(tag) != 0 || entry == GenreSaveChunks().end() || !entry->second.ready()) {
      ++it;
      continue;
    }
    std::vector<std::uint8_t> bytes = std::move(it->second);
    pending.erase(it);
    entry->second.reader(bytes.empty() ? nullptr : bytes.data(), bytes.size());
    ++count;
    it = pending.upper_bound(tag);
  }
  return count;
}

void ClearPendingGenreChunks() {
  PendingGenreChunks().clear();
  PendingGenreChunkMarks().clear();
}

bool IsPendingGenreChunkMarked(std::uint32_t tag) { return PendingGenreChunkMarks().count(tag) != 0; }

}  // namespace torvex
