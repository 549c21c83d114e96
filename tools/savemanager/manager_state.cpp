/*
 * Fills the state record in steps that build on one another. The game folder must be set before
 * LoadGameSettings, which yields the default folder; FindCurrentSaveFolder starts from both and
 * settles the redirect, and ApplyCurrentFolder turns that decision into the current folder and its
 * label. PrepareManagerState runs the whole chain.
 */
#include "tools/savemanager/manager_state.h"

#include "platform/files.h"
#include "platform/text.h"
#include "tools/savemanager/file_operations.h"
#include "tools/savemanager/manager_helpers.h"
#include "tools/savemanager/redirect_stub.h"
#include "tools/savemanager/save_location_scan.h"

namespace torvex_tools::savemanager {

void InitManagerState(ManagerState* state) { *state = ManagerState(); }

void LoadGameSettings(ManagerState* state) {
  // Clears the earlier result first so that a repeated call does not mix two readings.
  state->settings = GameSaveSettings();
  state->settingsSource.clear();
  state->settingsRead = ReadGameSaveSettings(state->gameFolder, &state->settings, &state->settingsSource);
  if (state->settingsRead) {
    state->defaultFolder = ResolveSaveFolder(state->settings.SaveRoot, state->settings.BrandName,
                                             state->settings.GameName, state->settings.SaveFolder);
  } else {
    state->defaultFolder = ResolveSaveFolder("", "", "", "");
  }
}

void FindCurrentSaveFolder(ManagerState* state) {
  state->redirectActive = false;
  state->redirectFolder.clear();
  std::string target;
  // The first source that names a folder wins, and the return keeps the later ones from overriding
  // it.
  if (ReadRedirectStub(state->defaultFolder + "systemdata.dat", true, &target) && !target.empty()) {
    state->redirectFolder = target;
    state->redirectActive = true;
    return;
  }
  target.clear();
  if (ReadLegacyRedirectFile(state->gameFolder, &target) && !target.empty()) {
    state->redirectFolder = target;
    state->redirectActive = true;
    return;
  }
  // The standard places are built from the settings, so without them there is nothing to look for.
  if (!state->settingsRead) return;
  for (const char* kind : {"InstallPath", "MyDocuments", "MyGamesDocuments", "AppData"}) {
    const std::string folder = SaveFolderForRootKind(state->settings, kind);
    // The default folder is no redirect, even when it is one of the four places.
    if (folder.empty() || torvex::EqualsNoCase(folder, state->defaultFolder)) continue;
    const std::string file = folder + "systemdata.dat";
    if (torvex::FileExists(file) && !torvex::DirectoryExists(file)) {
      state->redirectFolder = folder;
      state->redirectActive = true;
      return;
    }
  }
}

void ApplyCurrentFolder(ManagerState* state) {
  state->currentFolder = state->redirectActive ? state->redirectFolder : state->defaultFolder;
  state->locationLabel = LocationLabel(state->currentFolder);
}

void PrepareManagerState(ManagerState* state) {
  InitManagerState(state);
  state->gameFolder = GetExeFolderOrDot();
  LoadGameSettings(state);
  FindCurrentSaveFolder(state);
  ApplyCurrentFolder(state);
}

}  // namespace torvex_tools::savemanager
