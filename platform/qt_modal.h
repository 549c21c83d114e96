// Shared by the Qt dialogs of this folder only.
#pragma once

#include <string>

class QDialog;

namespace torvex {

/// QDialog::exec() that also ends (rejected) when the application is asked
/// to quit; answers exec()'s result.
int ExecUntilQuit(QDialog* dialog);

/// A modal box waits for a person: never on a platform that shows nothing,
/// and not while the program is asked to quit. False then, with the box's
/// caption and text written to the debug output.
bool ModalCanWait(const std::string& caption, const std::string& text);

}  // namespace torvex
