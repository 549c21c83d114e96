// The file dialog of save backups: one "*.tsb" file type, a save form with
// a default name and an overwrite question, and an open form.
#pragma once

#include <string>

namespace torvex {

struct BackupFileDialogRequest {
  bool save = false;
  std::string title;            ///< empty keeps the toolkit's title
  std::string filterText;       ///< label of the one file type
  std::string defaultFileName;  ///< save form only; empty offers none
  void* owner = nullptr;        ///< a window handle of this process, or null
  std::string chosenPath;       ///< out: the file the player chose
};

/// The calling thread as the dialog sees it: "sta" on the GUI thread,
/// "mta" on another thread, "none" without a GUI application.
const char* BackupDialogThreadKind();
/// Shows the dialog modally on the GUI thread: 1 chosen, 0 cancelled, -1
/// failure (also off the GUI thread and on a platform that shows nothing).
int ShowBackupFileDialog(BackupFileDialogRequest* request);

}  // namespace torvex
