// The one-line input window over Qt Widgets.
#include <QApplication>
#include <QDialog>
#include <QFontDatabase>
#include <QLineEdit>
#include <QPushButton>

#include "platform/qt_modal.h"
#include "platform/text_input_dialog.h"

namespace torvex {

bool RunTextInputWindow(TextInputWindowState* state) {
  if (state == nullptr || qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return false;
  // Nobody could answer a window nobody sees, and a quit request must not
  // wait behind one.
  if (!ModalCanWait("入力", state->text)) return false;
  if (state->maxLength <= 0) state->maxLength = 64;
  state->accepted = false;
  QWidget* owner = QApplication::activeWindow();
  QDialog dialog(owner);
  dialog.setObjectName(QStringLiteral("TorvexTextInputDlg"));
  dialog.setWindowTitle(QString::fromUtf8("入力"));
  dialog.setFixedSize(460, 150);
  dialog.setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
  if (owner != nullptr) {
    const QRect frame = owner->frameGeometry();
    dialog.move(frame.center() - QPoint(230, 75));
  } else {
    dialog.move(100, 100);
  }
  auto* edit = new QLineEdit(&dialog);
  edit->setGeometry(16, 20, 412, 26);
  edit->setMaxLength(state->maxLength);
  edit->setText(QString::fromStdString(state->text));
  auto* ok = new QPushButton(QString::fromUtf8("OK"), &dialog);
  ok->setGeometry(240, 66, 90, 28);
  ok->setDefault(true);
  auto* cancel = new QPushButton(QString::fromUtf8("キャンセル"), &dialog);
  cancel->setGeometry(340, 66, 90, 28);
  // OK takes the edit's text; cancel and the window's close (reject) keep
  // the initial one.
  QObject::connect(ok, &QPushButton::clicked, &dialog, [&] {
    state->text = edit->text().toStdString();
    state->accepted = true;
    dialog.accept();
  });
  QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
  edit->setFocus();
  edit->selectAll();
  // The modal loop keeps input from the owner. Disabling the owner widget
  // would disable this dialog too (it is the owner's child), and no key
  // would reach the edit.
  ExecUntilQuit(&dialog);
  if (owner != nullptr) {
    owner->raise();
    owner->activateWindow();
  }
  return true;
}

bool ShowTextInputDialog(const std::string& initial, int maxLength, std::string* text) {
  if (text == nullptr) return false;
  TextInputWindowState state;
  state.text = initial;
  state.maxLength = maxLength;
  if (!RunTextInputWindow(&state) || !state.accepted) return false;
  *text = state.text;
  return true;
}

}  // namespace torvex
