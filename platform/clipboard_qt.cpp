#include "platform/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QString>

namespace torvex {

bool PutClipboardText(const std::u16string& text) {
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return false;
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (clipboard == nullptr) return false;
  clipboard->setText(QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())));
  return true;
}

std::u16string GetClipboardText() {
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return {};
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (clipboard == nullptr) return {};
  return clipboard->text().toStdU16String();
}

}  // namespace torvex
