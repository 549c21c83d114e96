// Shared by the Qt dialogs of this folder only.
#pragma once

class QDialog;

namespace torvex {

/// QDialog::exec() that also ends (rejected) when the application is asked
/// to quit; answers exec()'s result.
int ExecUntilQuit(QDialog* dialog);

}  // namespace torvex
