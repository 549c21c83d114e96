// Save slot files "TSAV": one numbered file per slot in the save folder,
// holding the scenario position, variables, the visual-state and backlog
// blobs, key/value texts and a thumbnail. Layout in docs/save_slot_format.md.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "runtime/save/system/save_file_scramble.h"

namespace torvex {

struct SaveBlob {
  std::string scenarioPath;
  std::string label;
  std::uint32_t lineIndex = 0;
  std::unordered_map<std::string, std::int32_t> variables;
  std::vector<std::uint8_t> visualBlob;
  std::vector<std::uint8_t> backlogBlob;
  std::vector<std::pair<std::string, std::string>> meta;  ///< first pair of a key wins
  std::uint32_t thumbWidth = 0;
  std::uint32_t thumbHeight = 0;
  std::vector<std::uint8_t> thumbPixels;  ///< BGRA, rows from the top
};

/// The file of a slot: a slot series name when one covers it, else saveNNN.dat.
std::string GetSaveSlotPath(int slot);
/// Reads and checks the slot file into a fresh record.
bool LoadSaveSlotBlob(int slot, SaveBlob* blob);
/// Replaces the slot file atomically.
bool WriteSaveSlotBlob(int slot, const SaveBlob& blob);
/// A whole file of at most 16 MiB; a larger one is refused and logged.
bool ReadFileLimited(std::string_view path, std::vector<std::uint8_t>* out);
/// True when a file exists there that ReadFileLimited cannot read.
bool IsSlotFileUnreadable(std::string_view path);


/// The 16-byte header (magic, version, reserved 0, length, checksum) and the
/// scrambled payload.
std::vector<std::uint8_t> WrapSaveFilePayload(const char magic[4], std::uint16_t version,
                                              std::vector<std::uint8_t> payload);

/// The file bytes of a record, and the parse of file bytes (exposed for tests
/// and the fuzz target).
std::vector<std::uint8_t> EncodeSaveSlotFile(const SaveBlob& blob);
bool DecodeSaveSlotFile(const std::vector<std::uint8_t>& file, SaveBlob* blob);

}  // namespace torvex
