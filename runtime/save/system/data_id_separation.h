// Keeps the system save of another save-data ID (a trial and the full game
// sharing a folder) from being read: such a file is moved aside as
// <path>.otherid-<stamp> with its older companion files.
#pragma once

#include <string>
#include <string_view>

#include "runtime/save/system/system_save_data.h"

namespace torvex {

/// The current ID is set, the record carries a different non-empty ID.
bool IsOtherDataIdRecord(const SystemSaveData& record);
/// First step of every load of the system-save path.
void CheckDataIdBeforeLoad(std::string_view path);
/// Moves the system save aside when it belongs to another ID; true when moved.
bool SeparateOtherDataIdSystemData();
bool MoveOtherDataIdSystemData(std::string_view path);
void MoveOtherDataIdCompanions(std::string_view folder, std::string_view suffix);
/// Forgets the last test (tests).
void ResetDataIdCheckForTests();

}  // namespace torvex
