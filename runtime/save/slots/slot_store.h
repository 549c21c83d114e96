// Slot operations over the save slot files: existence, delete, swap, write
// of a scenario position and key/text metadata. Main thread only.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>

namespace torvex {

/// Slot within 0..GetMaxSaveSlots()-1 whose file reads and checks.
bool SaveSlotExists(int slot);
/// Deletes the slot's file; a missing file is no failure.
void DeleteSaveSlot(int slot);
/// Swaps the files of two slots (an empty side moves the other); refuses
/// when either save cannot be read, leaving both in place.
bool SwapSaveSlots(int a, int b);
/// Writes a save of the position into the slot; refused during a scene
/// replay and when the slot's existing save cannot be read.
bool SaveToSlot(int slot, const std::string& path, const std::string& label,
                const std::unordered_map<std::string, int>& variables, std::size_t index);
/// Replaces or adds a key/text pair of the slot's save; false for a bad slot
/// or an empty key.
bool SetSaveSlotMeta(int slot, const std::string& key, const std::string& text);

}  // namespace torvex
