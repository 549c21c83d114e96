// Start-up tidying of the save folder after a crash: temporary files of the
// atomic writers and staged series saves are finished or removed, and an
// unfinished copy of the save folder is completed. Main thread only.
#pragma once

#include <string>

namespace torvex {

/// In `folder` (a save folder, ending with '/') and its "backup_work": first
/// settles a backup restore that a crash cut short (its journal) and removes
/// the staging folders left without one, then removes
/// the temporary files that interrupted writes of save, resume, suspend and
/// backup files left, the settings tool's backup copies among them
/// (RemoveSystemDataBackupLeftovers); a staged series save whose push had begun (and that
/// reads as a slot file) has the push finished, any other is removed. Files
/// of other names are never touched. The count of files removed or put in
/// place.
int TidySaveFolderLeftovers(const std::string& folder);

}  // namespace torvex
