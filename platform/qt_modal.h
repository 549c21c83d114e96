// Shared by the Qt dialogs of this folder only.
#pragma once

#include <QPointer>
#include <QWidget>

#include <string>

#include "platform/window.h"

class QDialog;

namespace torvex {

/// QDialog::exec() that also ends (rejected) when the application is asked
/// to quit; answers exec()'s result.
int ExecUntilQuit(QDialog* dialog);

/// A modal box waits for a person: never on a platform that shows nothing,
/// and not while the program is asked to quit. False then, with the box's
/// caption and text written to the debug output.
bool ModalCanWait(const std::string& caption, const std::string& text);
/// The widget of a live window of ours, else null.
QWidget* ModalOwnerWidget(WindowHandle owner);
/// The answer of the installed DialogAnswerHook; false when none is set.
bool AnswerByDialogHook(const std::string& caption, const std::string& text, int* answer);
/// The installed DialogShownHook, called with what the dialog shows; false
/// when none is set (the dialog then runs).
bool ReportShownDialog(const ShownDialog& shown);

// Disables a live owner for the time of a modal run, then gives it back
// the front and the focus, as the dialog's owner expects.
class OwnerDisabled final {
 public:
  explicit OwnerDisabled(QWidget* owner) : m_owner(owner) {
    if (m_owner != nullptr && m_owner->isEnabled()) {
      m_owner->setEnabled(false);
      m_disabled = true;
    }
  }
  ~OwnerDisabled() {
    if (m_owner.isNull()) return;
    if (m_disabled) m_owner->setEnabled(true);
    m_owner->raise();
    m_owner->activateWindow();
  }
  OwnerDisabled(const OwnerDisabled&) = delete;
  OwnerDisabled& operator=(const OwnerDisabled&) = delete;

 private:
  QPointer<QWidget> m_owner;
  bool m_disabled = false;
};

}  // namespace torvex
