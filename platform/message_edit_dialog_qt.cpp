// The message edit dialog over Qt Widgets.
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFont>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "platform/message_edit_dialog.h"

namespace torvex {
namespace {

// Both limits count QString's UTF-16 units, so a character outside the basic plane, such as most
// emoji, uses two.
constexpr int kNameLimit = 64;
constexpr int kBodyLimit = 1000;

}  // namespace

bool ShowMessageEditDialog(MessageEditFields* fields) {
  // The cast also fails under a plain QGuiApplication, because widgets can only be built with a
  // QApplication.
  if (fields == nullptr || qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return false;
  QWidget* owner = QApplication::activeWindow();
  QDialog dialog(owner);
  dialog.setWindowTitle(QString::fromUtf8("メッセージウィンドウの内容を編集"));
  dialog.setFixedSize(560, 400);
  dialog.setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
  if (owner != nullptr) {
    const QRect r = owner->frameGeometry();
    // Centred on the owner's frame, title bar included: an owner 1280 wide at x = 100 puts the
    // dialog at 100 + (1280 - 560) / 2 = 460.
    dialog.move(r.x() + (r.width() - 560) / 2, r.y() + (r.height() - 400) / 2);
  } else {
    dialog.move(100, 100);
  }

  // The widgets are children of the stack-held dialog and die with it, so their contents have to
  // be read before this function returns.
  auto* check = new QCheckBox(QString::fromUtf8("テキスト表示を有効にする"), &dialog);
  check->setGeometry(18, 16, 300, 24);
  check->setChecked(fields->on);
  auto* group = new QGroupBox(QString::fromUtf8("表示内容"), &dialog);
  group->setGeometry(14, 48, 514, 252);
  auto* name_label = new QLabel(QString::fromUtf8("名前欄"), &dialog);
  name_label->setGeometry(34, 82, 70, 22);
  auto* name = new QLineEdit(QString::fromStdString(fields->name).left(kNameLimit), &dialog);
  name->setGeometry(110, 78, 400, 26);
  name->setMaxLength(kNameLimit);
  auto* body_label = new QLabel(QString::fromUtf8("本文"), &dialog);
  body_label->setGeometry(34, 118, 70, 22);
  auto* body = new QPlainTextEdit(QString::fromStdString(fields->body).left(kBodyLimit), &dialog);
  body->setGeometry(34, 144, 476, 146);
  // QPlainTextEdit has no length limit of its own, so longer text is cut after each change.
  // setPlainText raises textChanged again, but that nested call finds 1000 units and stops.
  QObject::connect(body, &QPlainTextEdit::textChanged, body, [body] {
    const QString text = body->toPlainText();
    if (text.size() > kBodyLimit) body->setPlainText(text.left(kBodyLimit));
  });
  auto* ok = new QPushButton(QString::fromUtf8("決定"), &dialog);
  ok->setGeometry(330, 310, 100, 30);
  ok->setDefault(true);
  auto* cancel = new QPushButton(QString::fromUtf8("キャンセル"), &dialog);
  cancel->setGeometry(440, 310, 100, 30);
  QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
  QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
  body->setFocus();

  if (owner != nullptr) owner->setEnabled(false);
  const int result = dialog.exec();
  if (owner != nullptr) {
    // Enabled before it is activated, since a disabled window cannot take the keyboard focus.
    owner->setEnabled(true);
    owner->activateWindow();
  }
  // Escape and the window's close button end in Rejected as well, so only an accepted dialog
  // writes to the caller's fields.
  if (result != QDialog::Accepted) return false;
  fields->on = check->isChecked();
  fields->name = name->text().left(255).toStdString();
  fields->body = body->toPlainText().toStdString();
  return true;
}

}  // namespace torvex
