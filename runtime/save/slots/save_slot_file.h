// Save slot files "TSAV": one numbered file per slot in the save folder,
// holding the scenario position, variables, the visual-state and backlog
// blobs, key/value texts and a thumbnail. Layout in docs/save_slot_format.md.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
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

/// Empties the record and keeps its byte buffers for the next fill (the
/// variables start as a new map, so that a record filled again writes its
/// names in the order a new record would).
void ClearSaveBlob(SaveBlob* blob);

/// The buffers a slot save fills and writes, kept by the object that saves
/// from one save to the next, so that a save's record and file go into
/// memory it has used before instead of fresh pages: the record (the
/// thumbnail's pixels among it) and the file's bytes, which a flushed write
/// shares with the writer's worker rather than copying them. Between saves
/// the record is empty and each buffer keeps at most kKeptBytes. Main thread
/// only.
class SlotSaveBuffers final {
 public:
  /// Twice a slot file with a 320 x 180 thumbnail.
  static constexpr std::size_t kKeptBytes = std::size_t{512} << 10;

  /// The record a save fills.
  SaveBlob record;
  /// A new thumbnail's pixels while the slot's file is read into the record.
  std::vector<std::uint8_t> thumbnail;
  /// The bytes a file is read or encoded into: the kept ones, or new ones
  /// while a write that could not be waited for still holds those.
  std::vector<std::uint8_t>* File();
  /// The same bytes, for a write to share.
  std::shared_ptr<const std::vector<std::uint8_t>> SharedFile() const { return m_file; }
  /// Ends a save: empties the record and lets go of any buffer that grew
  /// past kKeptBytes.
  void EndSave();

 private:
  std::shared_ptr<std::vector<std::uint8_t>> m_file;
};

/// Ends a save with the buffers when it goes out of scope, on every way out.
struct SlotSaveEnd {
  SlotSaveBuffers& buffers;
  ~SlotSaveEnd() { buffers.EndSave(); }
};

/// The file of a slot: a slot series name when one covers it, else saveNNN.dat.
std::string GetSaveSlotPath(int slot);
/// Reads and checks the slot file into a fresh record; with `buffers` the
/// file is read into its kept bytes.
bool LoadSaveSlotBlob(int slot, SaveBlob* blob, SlotSaveBuffers* buffers = nullptr);
/// Replaces the slot file atomically; with `buffers` the file is encoded
/// into its kept bytes.
bool WriteSaveSlotBlob(int slot, const SaveBlob& blob, SlotSaveBuffers* buffers = nullptr);
/// For a save that rewrites a slot: false when a file is there that cannot
/// be read (IsSlotFileUnreadable); else the file, when there is one, is read
/// into `blob` as LoadSaveSlotBlob does, and a file that does not decode
/// leaves what was read of it.
bool ReadSlotForRewrite(int slot, SaveBlob* blob, SlotSaveBuffers* buffers = nullptr);
/// A whole file of at most 16 MiB; a larger one is refused and logged.
bool ReadFileLimited(std::string_view path, std::vector<std::uint8_t>* out);
/// True when a file exists there that ReadFileLimited cannot read.
bool IsSlotFileUnreadable(std::string_view path);


/// The 16-byte header (magic, version, reserved 0, length, checksum) and the
/// scrambled payload.
std::vector<std::uint8_t> WrapSaveFilePayload(const char magic[4], std::uint16_t version,
                                              std::vector<std::uint8_t> payload);
/// The same in place: `file` holds 16 bytes of room and then the plain
/// payload; the header is written into the room and the payload scrambled.
void SealSaveFile(const char magic[4], std::uint16_t version, std::vector<std::uint8_t>* file);

/// The file bytes of a record, and the parse of file bytes (exposed for tests
/// and the fuzz target).
std::vector<std::uint8_t> EncodeSaveSlotFile(const SaveBlob& blob);
/// The same into `file`, whose buffer is reused.
void EncodeSaveSlotFile(const SaveBlob& blob, std::vector<std::uint8_t>* file);
bool DecodeSaveSlotFile(const std::vector<std::uint8_t>& file, SaveBlob* blob);
/// The same over the file's own bytes, whose payload it unscrambles in place.
bool DecodeSaveSlotFileInPlace(std::vector<std::uint8_t>* file, SaveBlob* blob);

}  // namespace torvex
