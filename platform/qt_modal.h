// Shared by the Qt dialogs of this folder only.
#pragma once

#include <string>

#include "platform/window.h"

class QDialog;
class QWidget;

namespace torvex {

/// QDialog::exec() that also ends (rejected) when the application is asked
/// to quit; answers exec()'s result.
int ExecUntilQuit(QDialog* dialog);

/// A modal box waits for a person: never on a platform that shows nothing,
/// and not while the program is asked to quit. False then, with the box's
/// caption and text written to the debug output.
bool ModalCanWait(const std::string& caption, const std::string& text);
/// Keeps a dialog made without a parent above the owner's window, as the
/// owner's transient window. A dialog that is the owner's child would be
/// disabled with the owner. Nothing when the owner is null.
void KeepAboveOwner(QWidget* dialog, QWidget* owner);
/// The widget of a live window of ours, else null.
QWidget* ModalOwnerWidget(WindowHandle owner);
/// The answer of the installed DialogAnswerHook; false when none is set.
bool AnswerByDialogHook(const std::string& caption, const std::string& text, int* answer);
/// The installed DialogShownHook, called with what the dialog shows; false
/// when none is set (the dialog then runs).
bool ReportShownDialog(const ShownDialog& shown);

}  // namespace torvex
