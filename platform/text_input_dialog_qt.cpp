// The one-line input dialog over Qt Widgets.
#include <QApplication>
#include <QDialog>
#include <QFontDatabase>
#include <QLineEdit>
#include <QPushButton>

#include "platform/text_input_dialog.h"

namespace torvex {

bool ShowTextInputDialog(const std::string& initial, int maxLength, std::string* text) {
  if (text == nullptr || qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return false;
  QWidget* owner = QApplication::activeWindow();
  QDialog dialog(owner);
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
  edit->setMaxLength(maxLength > 0 ? maxLength : 64);
  edit->setText(QString::fromStdString(initial));
  auto* ok = new QPushButton(QString::fromUtf8("OK"), &dialog);
  ok->setGeometry(240, 66, 90, 28);
  ok->setDefault(true);
  auto* cancel = new QPushButton(QString::fromUtf8("キャンセル"), &dialog);
  cancel->setGeometry(340, 66, 90, 28);
  QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
  QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
  edit->setFocus();
  edit->selectAll();
  if (owner != nullptr) owner->setEnabled(false);
  const int result = dialog.exec();
  if (owner != nullptr) {
    owner->setEnabled(true);
    owner->raise();
    owner->activateWindow();
  }
  if (result != QDialog::Accepted) return false;
  *text = edit->text().toStdString();
  return true;
}

}  // namespace torvex
