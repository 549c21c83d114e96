// Start-up search for the player's system save under every save-root kind,
// the adoption of an older fixed-AppData system save, and the one-time
// notice when saves move from the unwritable program folder to AppData.
// Main thread.
#pragma once

#include <cstdint>
#include <string>

namespace torvex {

/// Redirect, then the configured kind, then kinds 0, 1, 3, 2; else the older
/// AppData system save. True when a system save was found or adopted; the
/// kind found stays in force.
bool TryResolve();
/// Sets the kind; true when its folder holds a systemdata.dat.
bool TryResolveKind(std::int32_t kind);
/// Applies and deletes system_save_root.ini when present (kind, names and
/// data ID, stamped into the system save); else adopts
/// AppData/TORVEX/GameEngine/save/systemdata.dat: its brand, game and kind,
/// and moves the file into the current save folder.
bool ResolveSaveRootFallback();
std::string GetSaveRootFilePath();
std::string GetLegacyAppDataSystemDataPath();

/// When kind 0's folder cannot be written and saves go to AppData: copies the
/// usual folder over (nothing overwritten), shows the notice once per folder
/// (README_SaveLocation.txt records it) and writes that file.
void CheckInstallFolderFallback();
void NotifySaveLocationFallback(const std::string& usual, const std::string& fallback);
/// Replaces the message box of the notice (tests); null restores it.
void SetSaveNoticeBoxForTests(void (*box)(const std::string& caption, const std::string& text));
/// Forgets the folders notified in this process (tests).
void ResetSaveNoticeForTests();

}  // namespace torvex
