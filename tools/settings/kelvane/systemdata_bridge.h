// Glue between the settings tool's records and the runtime's system-save
// code: puts the game's save settings into the save-location state so the
// tool finds the same folder and data ID as the game, previews the folder of
// another root kind, fills a record from the sections systemdata.dat holds
// and writes back the groups that changed. Nothing here shows a message.
#pragma once

#include <cstdint>
#include <string>

#include "tools/settings/kelvane/settings_record.h"

namespace torvex_tools::settings {

/// Save settings handed to the save-location state (texts UTF-8).
struct ConfigSaveInput {
  std::string brand;
  std::string game;
  std::string dataId;
  std::string folderName;  ///< save sub-folder name
  std::string kindWord;    ///< "InstallPath", "AppData", ...
  std::string modeWord;    ///< "", "c" or "z"
  std::string saveFolder;  ///< pins the save folder when not empty
};

/// Sets the save-location state inside one change bracket; when the bracket
/// moves the save folder the runtime carries systemdata.dat along.
void ApplyConfigSaveSettings(const ConfigSaveInput& input);
/// The save folder of a kind word (empty or unknown: the install folder),
/// names and sub-folder name; the state's folder name is put back.
std::string ComputeSaveFolderForKind(const std::string& kind_word, const std::string& brand,
                                     const std::string& game, const std::string& folder_name);

/// Load flags a record does not carry.
struct SystemDataLoadFlags {
  bool fontSaved = false;
  bool gameConfigLoaded = false;
  bool unreadable = false;  ///< systemdata.dat is there but could not be read
  bool tooLarge = false;    ///< ... because it is larger than the system save's limit
};
/// Overwrites the values the current systemdata.dat holds, clamping FPS to
/// 1..1000, GpuPreference outside 0..3 to 0 and the menu-bar word to one of
/// its three forms. True when at least one group was taken. A file that
/// cannot be read is left where it is, untouched (flags say why), and
/// nothing is taken.
bool LoadSettingsFromSystemData(SettingsRecord* record, SystemDataLoadFlags* flags);
/// Writes the groups of `mask` in their fixed order; a failed write makes the
/// answer false but the later groups are still written. Groups with nothing
/// to write (client size not above 0, empty menu-bar word, no game
/// variables) are skipped.
bool WriteSettingsToSystemData(const SettingsRecord& record, std::uint32_t mask);

/// A file (not a folder) exists at the path.
bool IsExistingFile(const std::string& path);

}  // namespace torvex_tools::settings
