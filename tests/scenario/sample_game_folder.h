// A private copy of the sample game for one test, with the engine's folders
// pointed at it.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>

#include "runtime/core/core_test_hooks.h"
#include "runtime/media/media_folders.h"
#include "runtime/save/location/save_location.h"
#include "runtime/scenario/scenario_macros.h"
#include "runtime/script/system_script_files.h"

namespace torvex {

/// Copies the sample game into a new folder "/tmp/<prefix>-XXXXXX" and points
/// the script, save and program folders at it; empty when it cannot.
inline std::string CopySampleGame(const std::string& prefix) {
  std::string folder = "/tmp/" + prefix + "-XXXXXX";
  if (mkdtemp(folder.data()) == nullptr) return {};
  std::error_code ec;
  std::filesystem::copy(TORVEX_SAMPLE_GAME_DIR, folder, std::filesystem::copy_options::recursive, ec);
  if (ec) return {};
  ResetMacrosForTesting();
  SetDistributionBuildForTests(false);
  ResetMediaFolders();
  SetScriptExeDirectoryForTesting(folder);
  ResetSaveLocationForTests();
  SetProgramFolderForTests(folder);
  return folder;
}

/// Undoes `CopySampleGame`: the folders back to the program's own, the
/// copy deleted.
inline void RemoveSampleGame(const std::string& folder) {
  ResetSaveLocationForTests();
  SetProgramFolderForTests("");
  SetScriptExeDirectoryForTesting("");
  SetDistributionBuildForTests(std::nullopt);
  ResetMacrosForTesting();
  std::error_code ec;
  if (!folder.empty()) std::filesystem::remove_all(folder, ec);
}

}  // namespace torvex
