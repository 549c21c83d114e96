// Operations on numbered save slots: write the running scenario's state,
// key/value texts, test, clear, delete, copy, move and swap slots, find the
// newest slot and give a slot's time text. Every write goes through the
// atomic slot writer, so a failed step leaves the slot files it did not
// finish as they were. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "runtime/save/slots/save_file_writer.h"
#include "runtime/save/slots/save_hooks.h"
#include "runtime/save/slots/save_slot_file.h"

namespace torvex {

/// The current slot count (slots 0 up to, excluding, this value).
int GetSaveSlotCount();

/// Sets the first meta pair of the key, or appends one.
void SetSaveBlobMeta(SaveBlob* blob, const std::string& key, const std::string& value);

namespace SaveSlot {
/// The record SaveState writes, without writing it: false (nothing begun) for
/// a slot out of range, a scene replay, a refusal of the save gate or, with
/// `keep_existing`, an existing file that cannot be read; the texts and
/// thumbnail of the slot's file are kept only with `keep_existing`. On true
/// the genre plug-in has been told that a save begins; the caller reports
/// the end through the saveEnd hook. The screen's state is `screen` when
/// given (one kept from a moment before), else the screen as it is now.
/// With `buffers` the existing file is read into their kept bytes.
bool PrepareState(int slot, const std::string& script, const std::string& label, const ResumeVariables& variables,
                  std::uint32_t line_index, bool keep_existing, SaveBlob* blob, SlotSaveBuffers* buffers = nullptr,
                  const std::vector<std::uint8_t>* screen = nullptr);
/// Writes the state into the slot, keeping its texts and thumbnail; with
/// `buffers` the record and the file are theirs (emptied when it ends).
bool SaveState(int slot, const std::string& script, const std::string& label, const ResumeVariables& variables,
               std::uint32_t line_index, SlotSaveBuffers* buffers = nullptr,
               const std::vector<std::uint8_t>* screen = nullptr);
}  // namespace SaveSlot

/// Sets the meta pair in the slot's record and rewrites it (the slot's
/// buffers as SaveState has them).
bool SetSaveSlotValue(int slot, const std::string& key, const std::string& value, SlotSaveBuffers* buffers = nullptr);
std::string GetSaveSlotValue(int slot, const std::string& key);
/// In range, readable and of the current save-data ID.
bool SaveSlotExists(int slot);
/// The slot as SaveSlotExists reads it, when it names a scenario.
bool LoadSaveSlotState(int slot, SaveBlob* blob);
/// The slot (as SaveSlotExists reads it) names a scenario.
bool SaveSlotHasScenario(int slot);
/// The slot (as SaveSlotExists reads it) holds a thumbnail of 1..4096 x
/// 1..4096 pixels with at least width x height x 4 pixel bytes.
bool SaveSlotHasThumbnail(int slot);
/// That thumbnail: exactly width x height BGRA pixels, rows of width x 4
/// bytes; false when there is none.
bool ReadSaveSlotThumbnail(int slot, int* width, int* height, std::vector<std::uint8_t>* pixels);

/// What a save or load screen shows of a slot, read without loading it.
struct SaveSlotSummary {
  std::string sceneTitle, savedAt, bodyText, memo;  ///< bodyText without markup tags
  std::vector<std::uint8_t> thumbnail;              ///< BGRA rows, empty when none
  std::int32_t thumbnailWidth = 0, thumbnailHeight = 0;
};
/// Empties the summary, then fills it from a slot as SaveSlotExists reads it
/// (a slot without a scenario has a summary too); a meta key given twice
/// takes its last value. False when there is no such slot.
bool ReadSaveSlotSummary(int slot, SaveSlotSummary* out);

/// The part of a slot that loading it needs; false when the slot is not as
/// SaveSlotExists reads it or names no scenario (the outputs are then left
/// as they were).
struct SaveSlotState {
  std::string scriptPath, label;
  std::unordered_map<std::string, std::int32_t> variables;
  std::int64_t lineIndex = 0;
  std::vector<std::uint8_t> visualState, backlog;
};
bool ReadSaveSlotState(int slot, SaveSlotState* out);
bool ClearSaveSlotState(int slot);
bool DeleteSaveSlotThumbnail(int slot);
bool DeleteSaveSlot(int slot);
/// Byte copy onto the target; the target stays as it was on failure.
bool CopySlot(int from, int to);
/// Copies, then deletes the source; a failed copy changes nothing, a failed
/// delete leaves both slots holding the save.
bool MoveSlot(int from, int to);
/// Exchanges two slot files by their names (either may be missing, not both)
/// in one rename, so each save is under one of the two names at every
/// moment. A file that exists but cannot be read stops the swap; on failure
/// both slots stay as they were.
bool SwapSlots(int a, int b);
/// Name suffix of the file that holds a new series save until it is put in
/// place; one left by a crash is finished or removed at start-up.
inline constexpr const char* kStagedSlotSuffix = ".writing";
/// Pushes a record into the slots base .. base + count - 1 as the newest
/// save: it is written under the staging name, the oldest slot is replaced
/// by its neighbour, the others move one slot on, and the new file is
/// renamed into the base slot (a series of one replaces its slot in one
/// atomic write). `moved` counts the saves moved. False when the write fails
/// (nothing moved) or the final rename fails (the new save stays under the
/// staging name, which the next start puts in place). With `buffers` the
/// file is encoded into their kept bytes; `meanwhile` runs while the new
/// file's write waits for the disk (see SaveWriteMeanwhile).
bool PushIntoSlotSeries(int base, int count, const SaveBlob& blob, int* moved, SlotSaveBuffers* buffers = nullptr,
                        SaveWriteMeanwhile* meanwhile = nullptr);
int GetNewestSaveSlot();
int GetNewestSaveSlotInRange(int first, int count);
/// "__savedAt__", else the file time as local "YYYY/MM/DD hh:mm:ss", else empty.
std::string GetSlotTimestamp(int slot);

}  // namespace torvex
