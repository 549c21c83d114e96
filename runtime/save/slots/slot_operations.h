// Operations on numbered save slots: write the running scenario's state,
// key/value texts, test, clear, delete, copy, move and swap slots, find the
// newest slot and give a slot's time text. Every write goes through the
// atomic slot writer, so a failed step leaves the slot files it did not
// finish as they were. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/save/slots/save_hooks.h"
#include "runtime/save/slots/save_slot_file.h"

namespace torvex {

/// The current slot count (slots 0 up to, excluding, this value).
int GetSaveSlotCount();

namespace SaveSlot {
/// Writes the state into the slot, keeping its texts and thumbnail.
bool SaveState(int slot, const std::string& script, const std::string& label, const ResumeVariables& variables,
               std::uint32_t line_index);
}  // namespace SaveSlot

bool SetSaveSlotValue(int slot, const std::string& key, const std::string& value);
std::string GetSaveSlotValue(int slot, const std::string& key);
/// In range, readable and of the current save-data ID.
bool SaveSlotExists(int slot);
/// The slot as SaveSlotExists reads it, when it names a scenario.
bool LoadSaveSlotState(int slot, SaveBlob* blob);
bool SaveSlotHasScenario(int slot);
/// The slot (as SaveSlotExists reads it) holds a thumbnail of 1..4096 x
/// 1..4096 pixels with width x height x 4 pixel bytes.
bool SaveSlotHasThumbnail(int slot);
/// That thumbnail: BGRA rows of width x 4 bytes; false when there is none.
bool ReadSaveSlotThumbnail(int slot, int* width, int* height, std::vector<std::uint8_t>* pixels);
bool ClearSaveSlotState(int slot);
bool DeleteSaveSlotThumbnail(int slot);
bool DeleteSaveSlot(int slot);
/// Byte copy onto the target; the target stays as it was on failure.
bool CopySlot(int from, int to);
/// Copies, then deletes the source; a failed copy changes nothing, a failed
/// delete leaves both slots holding the save.
bool MoveSlot(int from, int to);
/// Exchanges two slot files (either may be missing, not both). A file that
/// exists but cannot be read stops the swap; on any failed step the slots
/// written so far are put back, so both keep one of the two saves.
bool SwapSlots(int a, int b);
int GetNewestSaveSlot();
int GetNewestSaveSlotInRange(int first, int count);
/// "__savedAt__", else the file time as local "YYYY/MM/DD hh:mm:ss", else empty.
std::string GetSlotTimestamp(int slot);

}  // namespace torvex
