// The pages around the settings: the information pages (caution, licence,
// save folder), the integrity check, the work identity and save location
// pages, and the backup page. Only the backup page changes anything: it
// copies and deletes backups of systemdata.dat, restores one, and resets
// the edited values to their defaults.
#pragma once

#include <memory>

#include "tools/settings/kelvane/page_base.h"

namespace torvex_tools::settings {

/// The page of a template id among these pages; null for any other id.
std::unique_ptr<PageBase> CreatePeripheryPage(int template_id);

/// Puts the model's edited record back to the defaults: the built-in ones,
/// the work's and the author file's over them; the font name and whether a
/// font is saved stay as the file has them, and [GameConfig] variables take
/// the author's defaults without any being added.
void ResetEditToDefaults(SettingsModel* model);

}  // namespace torvex_tools::settings
