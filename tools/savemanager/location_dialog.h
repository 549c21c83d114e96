// The dialog in which the player chooses where the save data shall live
// from now on: the application-data folder, Documents, Documents/My Games,
// the program folder, or a folder of the player's choice, which must be
// absolute and free of ".." parts. Dialog thread only.
#pragma once

#include <string>
#include <string_view>

namespace torvex_tools::savemanager {

struct LocationChoice {
  std::string installFolder;  ///< the program folder, with a trailing separator
  int kind = 0;               ///< 0 application data, 1 Documents, 2 My Games, 3 program folder, 4 custom
  std::string customPath;     ///< the checked custom folder (kind 4), else empty
  bool accepted = false;
};

enum class CustomFolderCheck { kOk, kEmpty, kNotAbsolute, kParentPart };

/// Trims spaces and tabs at both ends into `path` and checks the form:
/// absolute (begins with '/') and without a ".." part ('/' and '\' both
/// separate parts). The player's separators are kept.
CustomFolderCheck CheckCustomFolder(std::string_view typed, std::string* path);

/// Shows the dialog modally over `owner` (QWidget*); true when a choice was
/// accepted, then `choice` holds kind and custom path.
bool ChooseSaveLocation(LocationChoice* choice, void* owner, std::string_view install_folder);

}  // namespace torvex_tools::savemanager
