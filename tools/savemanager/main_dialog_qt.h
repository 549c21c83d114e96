// The manager's main dialog: the save folder in use, the default folder,
// the redirect state, the action buttons, the save-data ID check and the
// status line. Controls are named by their control numbers ("1101", ...).
// The state record belongs to the caller and outlives the dialog.
#pragma once

#include <QDialog>

#include <string>

#include "tools/savemanager/saveid_check.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace torvex_tools::savemanager {

class MainDialog final : public QDialog, public ManagerView {
 public:
  /// Builds the controls, reads the game's settings, decides the current
  /// folder, shows the state and the start status.
  explicit MainDialog(ManagerState* state, QWidget* parent = nullptr);

  void* Owner() override { return this; }
  /// Shows the folders and the redirect state, enables the buttons and
  /// refreshes the save-ID check.
  void ShowState() override;
  void SetStatus(const std::string& text) override;
  /// Disables every action button and Close, and repaints at once.
  void SetBusy();
  /// End of an action: re-decides the current folder when the folders may
  /// have changed, enables Close and Recheck, and shows the state.
  void EndAction(bool folders_changed);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void OnOpenFolder();

  ManagerState* m_state;
  QLineEdit* m_current = nullptr;
  QLineEdit* m_label = nullptr;
  QLineEdit* m_redirect = nullptr;
  QLineEdit* m_default = nullptr;
  QPushButton* m_open = nullptr;
  QPushButton* m_move = nullptr;
  QPushButton* m_restore = nullptr;
  QPushButton* m_delete = nullptr;
  QPushButton* m_copy = nullptr;
  QPushButton* m_recheck = nullptr;
  QPushButton* m_close = nullptr;
  QPlainTextEdit* m_idSummary = nullptr;
  QPlainTextEdit* m_idDetails = nullptr;
  QPlainTextEdit* m_status = nullptr;
};

}  // namespace torvex_tools::savemanager
