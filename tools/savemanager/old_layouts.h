// Save data that an earlier version of the manager left behind: folders
// named after the save-data ID under the save folder of each root kind, and
// the targets of the moved-to records it wrote into such folders. The
// runtime reads neither; the manager reports them and copies their files
// into the current save folder without overwriting anything.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "tools/savemanager/game_save_settings.h"

namespace torvex_tools::savemanager {

struct OldSaveLocation {
  std::string folder;  ///< ends in '/'
  std::string note;    ///< which old layout it is
};

struct CopyReport {
  std::vector<std::string> copied;
  std::vector<std::string> skipped;
  std::vector<std::string> failed;
};

/// The old save folders that hold at least one file, each once, in the order
/// of the root kinds, then the targets of moved-to records.
std::vector<OldSaveLocation> FindOldSaveLocations(const GameSaveSettings& settings, std::string_view current_folder,
                                                  std::string_view default_folder);
/// The ID itself when it is usable as a folder name, then its safe form
/// when that differs.
std::vector<std::string> CandidateIdFolderNames(std::string_view id);
/// Appends {folder, note} unless the folder is empty, the current one, listed
/// already, no real folder (a link counts as none) or holds no file.
void AddOldSaveLocation(std::vector<OldSaveLocation>* list, std::string_view current_folder,
                        std::string_view folder, std::string_view note);
/// Same folder text, separators unified, trailing ones and ASCII case ignored.
bool IsSamePath(std::string_view a, std::string_view b);
/// A single file name of 1 to 200 bytes without separators, wildcards,
/// control characters or "..".
bool IsPlainFileName(std::string_view name);
/// Copies the named files of `source` into `target`; a name present in the
/// target is skipped and never overwritten.
CopyReport CopyFilesNoOverwrite(std::string_view source, std::string_view target,
                                const std::vector<std::string>& names);
/// "  - name\n" for the first `maximum` names, then "  (他 N 件)\n".
std::string FormatNameList(const std::vector<std::string>& names, std::size_t maximum);

}  // namespace torvex_tools::savemanager
