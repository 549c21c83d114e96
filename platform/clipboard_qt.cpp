// The clipboard through Qt's GUI application.
#include <QClipboard>
#include <QGuiApplication>

#include "platform/clipboard.h"

namespace torvex {

bool CopyTextToClipboard(const std::string& utf8) {
  // The cast gives null both for no application and for a console-only one, which has no clipboard
  // to ask.
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return false;
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (clipboard == nullptr) return false;
  clipboard->setText(QString::fromStdString(utf8));
  return true;
}

std::string ClipboardText() {
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return std::string();
  QClipboard* clipboard = QGuiApplication::clipboard();
  // Content with no text form also comes back empty, so callers cannot tell it from an empty
  // clipboard.
  return clipboard == nullptr ? std::string() : clipboard->text().toStdString();
}

}  // namespace torvex
