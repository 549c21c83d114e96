// The save-data manager's one state record and the steps that fill it at
// start: the game's save settings, the default save folder and the save
// folder in use now (after a redirect or a copy found at another standard
// place). The dialog and the report mode both use them. Folders are UTF-8
// and end in '/'. Dialog thread only.
#pragma once

#include <string>
#include <vector>

#include "tools/savemanager/game_save_settings.h"
#include "tools/savemanager/old_layouts.h"
#include "tools/settings/saveid_report.h"

namespace torvex_tools::savemanager {

/// The save-data ID check of the current folder and of the old locations;
/// replaced as a whole by RefreshSaveIdScans.
struct SaveIdCheckResults {
  saveid::SaveIdFolderScan currentScan;
  std::vector<OldSaveLocation> oldLocations;
  std::vector<saveid::SaveIdFolderScan> oldLocationScans;  ///< one per old location, same order
};

struct ManagerState {
  std::string currentFolder;   ///< the save folder in use now
  std::string defaultFolder;   ///< the folder the game uses when nothing was moved
  std::string redirectFolder;  ///< where a redirect points, when one is active
  std::string locationLabel;   ///< kind of place of the current folder
  std::string gameFolder;      ///< the program's own folder
  GameSaveSettings settings;
  bool redirectActive = false;
  bool settingsRead = false;
  std::string settingsSource;  ///< Config path or pack source of the settings
  SaveIdCheckResults saveIdChecks;
};

/// Every text empty, both flags false, the save-ID lists empty.
void InitManagerState(ManagerState* state);
/// Reads the game's save settings from the game folder and computes the
/// default folder (the runtime's default place when they cannot be read).
void LoadGameSettings(ManagerState* state);
/// Decides the redirect: a stub in the default folder, else the program
/// folder's save_redirect.dat, else (settings read) a systemdata.dat at
/// another standard place of the same names.
void FindCurrentSaveFolder(ManagerState* state);
/// Current folder and its location label from the redirect decision.
void ApplyCurrentFolder(ManagerState* state);
/// A state set up as the dialog's start sets it up, without a window.
void PrepareManagerState(ManagerState* state);

}  // namespace torvex_tools::savemanager
