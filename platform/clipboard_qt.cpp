#include "platform/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QString>

namespace torvex {

bool SetClipboardText(std::string_view utf8) {
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return false;
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (clipboard == nullptr) return false;
  clipboard->setText(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
  return true;
}

bool GetClipboardText(std::string* utf8) {
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return false;
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (clipboard == nullptr) return false;
  *utf8 = clipboard->text().toStdString();
  return true;
}

}  // namespace torvex
