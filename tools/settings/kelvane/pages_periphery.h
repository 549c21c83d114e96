// The pages around the settings: the information pages (caution, licence,
// save folder), the integrity check, the work identity and save location
// pages, the config.ini boot and exit-confirmation pages, and the backup
// page, which copies, restores and deletes backups of systemdata.dat and
// resets the edited values to their defaults.
#pragma once

#include <memory>
#include <string>

#include "tools/settings/kelvane/page_base.h"

namespace torvex_tools::settings {

/// The page of a template id among these pages; null for any other id.
std::unique_ptr<PageBase> CreatePeripheryPage(int template_id);

/// The icon path config.ini stores for a chosen file: relative to the
/// program folder for a file inside it, else the full path.
std::string IconPathForIni(const std::string& exe_folder, const std::string& chosen);

/// Puts the model's edited record back to the defaults: the built-in ones,
/// the work's and the author file's over them; the font name and whether a
/// font is saved stay as the file has them, and [GameConfig] variables take
/// the author's defaults without any being added.
void ResetEditToDefaults(SettingsModel* model);

}  // namespace torvex_tools::settings
