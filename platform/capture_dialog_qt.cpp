/*
 * Asks for a capture's file name through Qt's own dialog, treating a missing widget application
 * like a cancel.
 */
#include "platform/capture_dialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QString>

namespace torvex {

bool ShowCaptureSaveDialog(std::string* path) {
  // Cleared first, so the path is empty whenever the result is false.
  path->clear();
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return false;
  const QString chosen = QFileDialog::getSaveFileName(
      nullptr, QString(), QStringLiteral("capture.png"),
      QStringLiteral("PNG (*.png);;Bitmap (*.bmp);;All files (*.*)"), nullptr, QFileDialog::DontUseNativeDialog);
  if (chosen.isEmpty()) return false;
  *path = chosen.toStdString();
  return true;
}

}  // namespace torvex
