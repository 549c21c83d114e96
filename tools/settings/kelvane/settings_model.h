// The settings tool's one model of the game's settings: where the game keeps
// systemdata.dat (from its Config script, config.ini or the default folder,
// after any redirect), the values being edited and the values last read or
// written, and the save that writes only the groups that changed. Owned by
// the main dialog and shared by every page. Dialog thread only.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/ini.h"
#include "runtime/storage/pack_source.h"
#include "tools/settings/kelvane/settings_record.h"
#include "tools/settings/saveid_report.h"

namespace torvex_tools::settings {

class SettingsModel final {
 public:
  SettingsRecord Edit;          ///< the values being edited
  SettingsRecord Author;        ///< built-in defaults with the tool's Config.txt laid over
  SettingsRecord LoadedRecord;  ///< last read from or written to the files
  SettingsRecord Disk;          ///< the values found on disk at the last save

  std::string SaveFolder;         ///< folder of the systemdata.dat in use, trailing '/'
  std::string DefaultSaveFolder;  ///< the folder the save settings name, no trailing separator
  bool RedirectActive = false;
  /// The target of a redirect stub in the default folder that the game does
  /// not follow (its folder holds no systemdata.dat); empty otherwise.
  std::string BrokenRedirectTarget;
  /// 0 none, 1 plain text, 2 SDAT container, 3 there but unreadable (left
  /// in place until a save, which keeps it as a backup first)
  int StorageFormat = 0;
  /// Why systemdata.dat could not be read, for the player; empty when it was.
  std::string SystemDataProblem;
  int SaveSettingsSource = 0;  ///< 1 Config script, 2 config.ini, 3 default folder
  bool ConfigIniExists = false;
  /// Why the game refuses config.ini as a whole (not text, too large,
  /// unreadable), for the player; empty when it is read or missing. No value
  /// is taken from a refused file and the save writes nothing into it.
  std::string ConfigIniProblem;
  bool IniEnabled = true;
  bool FontSaved = false;
  bool GameConfigLoaded = false;
  std::string PackError;  ///< why the Config in the game's pack was unreadable
  bool SystemDataOtherId = false;
  std::string SystemDataOtherIdValue;
  bool SaveWroteChanges = false;
  std::string DataId;
  saveid::SaveIdFolderScan IdScan;
  std::string ScriptConfigPath;
  std::string ScriptBrand;
  std::string ScriptGame;
  std::string ScriptSaveDataId;
  std::string ScriptSaveRoot;
  std::string ScriptSaveDataMode;
  std::string ScriptSaveFolderName;
  std::size_t ScriptIdRejectedLength = 0;
  bool ScriptIdNotLiteral = false;
  /// The work's languages: the first two texts of each language-table entry, in order.
  std::vector<std::pair<std::string, std::string>> Languages;
  std::string AuthorConfigText;
  int AuthorDefaultCount = 0;
  int ToolFilesSource = 0;  ///< 2 Kelvane.taf, 1 the Kelvane folder, 0 neither
  bool ToolPackKeyed = false;  ///< Kelvane.taf opened only with the game's work key
  std::u16string ToolFilesNotes;
  torvex::PackSource ToolFiles;  ///< Kelvane.taf, else the Kelvane folder, beside the program

  /// Reads everything; answers true in every case (what failed is in the
  /// state: PackError, StorageFormat 0, ...).
  bool LoadAll();
  /// systemdata.dat: its folder becomes SaveFolder and the values reload;
  /// fontsettings.ini: the older font file; anything else: a settings text
  /// applied to Edit. True when at least one value was taken.
  bool LoadFromFile(const std::string& path);
  /// Writes the changed groups (backup first) and config.ini; false without
  /// writing when the game's Config could not be read or systemdata.dat
  /// carries another save-data ID, false when a write fails.
  bool Save();

  /// The game folder: the folder of the program.
  std::string GameFolder() const;

 private:
  void ReadAuthorConfig();
  void ReadSaveSettings();
  void ResolveSaveFolders();
  void FindFallbackSaveFolder();
  bool LoadGameConfigIni(torvex::IniDocument* ini);
  void ReadConfigIni();
  bool WriteConfigIni();
  void ApplySaveLocationState();
};

/// The [GameConfig] variable of that name (exact bytes), or null.
torvex::SavedVar* FindGameConfigVar(std::vector<torvex::SavedVar>* vars, std::string_view name);
/// Sets the variable, appending it when absent.
void SetGameConfigVar(std::vector<torvex::SavedVar>* vars, std::string_view name, std::int32_t value);

/// Runs the save-ID scan of SaveFolder and sets SystemDataOtherId.
void ScanSaveIds(SettingsModel* model);
/// The report of the --saveid-report= file (with heading) or of the
/// save-file page (without); lines end in CR LF.
std::u16string BuildSaveIdReport(const SettingsModel& model, bool with_heading);

/// Folders in which an older version of the tools placed saves under the
/// data ID, each once.
std::vector<std::string> ListOlderLayoutSaves(const SettingsModel& model);

/// Parses a settings text (plain systemdata.dat or Config.txt form), sets the
/// values it names on `record` and fills `vars` with its [GameConfig]
/// entries; answers the number of values taken.
int ApplyAuthorDefaults(std::string_view text, SettingsRecord* record, std::vector<torvex::SavedVar>* vars);
/// The built-in systemdata.dat defaults, the work's own defaults over them;
/// FontSaved becomes false.
void ResetToDefaults(SettingsModel* model, SettingsRecord* record);

/// Backups of systemdata.dat in SaveFolder/backup: ten generations are kept.
bool CreateSystemDataBackup(const SettingsModel& model, std::string* out_path);
/// systemdata.*.bak files, newest first.
std::vector<std::string> ListSystemDataBackups(const SettingsModel& model);
bool RestoreSystemDataBackup(SettingsModel* model, const std::string& path);
/// The save-data ID verdict of a backup file against the work's ID.
saveid::SaveIdEntry ProbeBackupFile(const SettingsModel& model, const std::string& path);

/// Local-time stamp of backup names (tests replace it; null restores).
using BackupClock = std::string (*)();
void SetBackupClockForTests(BackupClock clock);

}  // namespace torvex_tools::settings
