// Setters of the save identity (root kind, brand and game names, save-data
// ID, folder name) that carry the existing systemdata.dat to its new place
// and write the new identity into it; a batch holds the moves of one Config
// script run back until it ends. Main thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace torvex {

constexpr std::size_t kMaxSaveDataIdBytes = 1024;

/// Kind word ("InstallPath", "AppData", ...); false (logged) when empty or
/// not recognised.
bool SetSaveRootKindFromString(std::string_view word);
namespace SaveIdentity {
/// Kind 0..3; outside a batch moves systemdata.dat and stamps all fields.
void SetSaveRootKind(std::int32_t kind);
}  // namespace SaveIdentity
/// Both names are replaced (an empty one empties that name).
void SetProductNames(std::u16string_view brand, std::u16string_view game);
/// Refuses (logged) an ID over 1024 UTF-8 bytes.
void SetSaveDataId(std::u16string_view id);
/// Drops "*/:<>?\|, trims blanks, sanitises; empty becomes "save".
void SetSaveFolder(std::u16string_view name);
bool IsSaveDataIdWithinLimit(std::u16string_view id);
/// 0 text, 1 crypto, 2 compressed; false when the file cannot be read.
bool DetectSystemDataForm(std::string_view path, int* form);
void BeginSaveLocationBatch();
void EndSaveLocationBatch();
/// True between a BeginSaveLocationBatch and its EndSaveLocationBatch.
bool IsSaveLocationBatchOpen();
/// Writes all four identity fields into the current system save (a missing
/// or plain-text file gets its [SystemSave] keys; a container that does not
/// load is left alone).
void StampAllSaveIdentityFields();
/// Batch depth back to 0 (tests).
void ResetSaveLocationBatchForTests();

}  // namespace torvex
