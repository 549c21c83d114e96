// The main dialog's three folder actions: move the save folder to another
// place (and tell the runtime through the redirect stub), put it back to
// the default place, and delete the save data. Each asks through the tools'
// asker, keeps another save-data ID's files when the player says so, and
// ends with the dialog's refresh. Dialog thread only.
#pragma once

namespace torvex_tools::savemanager {

struct ManagerState;
class MainDialog;

/// Button 1201.
void OnMoveSaveFolder(ManagerState* state, MainDialog* dialog);
/// Button 1202.
void OnRestoreDefaultLocation(ManagerState* state, MainDialog* dialog);
/// Button 1203.
void OnDeleteSaveData(ManagerState* state, MainDialog* dialog);

}  // namespace torvex_tools::savemanager
