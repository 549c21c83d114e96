// The texts of the settings tool's information pages that come from files
// and the model: the status of the tool's own files and the game's licence
// text, searched from the program's folder upwards.
#pragma once

#include <string>

namespace torvex_tools::settings {

class SettingsModel;

/// The status block of the caution page; empty without a model.
std::u16string ToolFilesStatus(const SettingsModel* model);

/// The first licence file in `start_folder`, its parent or the parent's
/// parent (never a file system root); empty when none opens.
std::string FindLicenseFile(const std::string& start_folder);
/// The whole file decoded: UTF-16LE after FF FE, else UTF-8 after an
/// optional byte-order mark; empty when it does not decode.
std::u16string ReadLicenseText(const std::string& path);

}  // namespace torvex_tools::settings
