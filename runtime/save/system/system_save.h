// The system save service: the path-level read and write of systemdata.dat,
// the write mode, the life-cycle operations used at start-up and by the
// settings screens, and the system-save debug log.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "runtime/core/config_state.h"
#include "runtime/save/system/system_save_data.h"

namespace torvex {

/// Form written by WriteSystemDataFile.
enum SystemSaveWriteModeValue : int { kWriteModeText = 0, kWriteModeCrypto = 1, kWriteModeCompressed = 2 };

int GetSystemSaveWriteMode();
/// Sets the write mode and converts the existing file (the new form is
/// written before the old one goes).
void SetSaveDataMode(int mode);
/// "" = Text, "c" = Crypto, "z" = Compressed (ASCII case folded); false and
/// no change for anything else.
bool SetSaveDataModeFromString(std::string_view word);

void SetSystemSaveOperationTag(const char* tag);
/// The name the running save operation set ("?" before any).
const char* GetSystemSaveOperationTag();

/// While diagnostics are on: the diagnostic log and systemsave_debug.log
/// beside the executable. The line carries its own line feed.
void SystemSaveDebugLog(const char* utf8_line);
void SystemSaveDebugLogf(const char* format, ...) __attribute__((format(printf, 1, 2)));

/// Reads one file of either form; `out` changes only on success.
bool LoadSystemDataFile(std::string_view path, SystemSaveData* out);
/// Writes a record in a write mode, first taking from the file on disk every
/// section the record lacks.
bool WriteSystemDataFile(std::string_view path, const SystemSaveData& record, int mode);
void FillMissingSectionsFromFile(std::string_view path, SystemSaveData* record);

/// Tells a write refused before it touched the file, so that the last good
/// file stays whole: "[SystemSave] 書込を断りました tag=<operation>: <reason>
/// （前のファイルはそのまま）" in the debug output and the diagnostic log,
/// and the notice the program installs.
void TellSystemSaveWriteRefused(std::string_view reason);
/// What the player is shown for a refused write (start-up installs the
/// save's notice; nothing while unset).
void SetSystemSaveRefusalNotice(std::function<void(const std::string& text)> notice);

/// Makes sure a readable system save exists: restores, migrates or creates it.
/// `restored` (when given) is set when an unreadable save was moved aside
/// and a backup put in its place; it is left alone otherwise.
bool EnsureSystemSaveExists(const DisplayConfig& display, bool startup_dialog, int target_monitor_index,
                            bool* restored = nullptr);
/// Copies the stored display settings into the arguments (unchanged when
/// absent); `restored` as for EnsureSystemSaveExists.
bool LoadSystemSave(DisplayConfig* display, bool* startup_dialog, int* target_monitor_index,
                    bool* restored = nullptr);
/// Stores the display settings, keeping everything else the file holds.
bool SaveSystemSave(const DisplayConfig& display, bool startup_dialog, int target_monitor_index);

/// Start-up order: move aside a system save of another save-data ID, then
/// EnsureSystemSaveExists and LoadSystemSave. False when no save could be
/// loaded (the game still starts with the given settings).
bool StartUpSystemSave(DisplayConfig* display, bool* startup_dialog, int* target_monitor_index);

/// Steps of the smoke test a test can act between (1 ensure, 2 load, 3 save).
struct SystemSaveSmokeHooks {
  std::function<void(int step)> before_step;
};
/// `torvex --smoke-test-systemdata [--systemsave-mode=c|z]`: create, load and
/// save the system save. Returns the process exit code: 0 ok, 2 create
/// failed, 3 load failed, 4 save failed.
int RunSystemSaveSmokeTest(std::string_view mode_word, const SystemSaveSmokeHooks* hooks = nullptr);

/// Restores the write mode, tag and caches to their start values (tests).
void ResetSystemSaveStateForTests();

}  // namespace torvex
