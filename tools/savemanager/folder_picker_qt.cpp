// The manager's folder picker over QFileDialog.
#include <QApplication>
#include <QFileDialog>
#include <QGuiApplication>

#include "platform/files.h"
#include "tools/savemanager/file_operations.h"
#include "tools/savemanager/manager_helpers.h"

namespace torvex_tools::savemanager {
namespace {

// A function-local static gives the setter below and PickFolder one shared chooser.
FolderPickerChooser& Chooser() {
  static FolderPickerChooser chooser;
  return chooser;
}

}  // namespace

void SetFolderPickerChooserForTests(FolderPickerChooser chooser) { Chooser() = std::move(chooser); }

std::string PickFolder(void* owner, std::string_view initial) {
  std::string start(initial);
  // A missing or vanished initial folder gives way to the program folder. GetExeFolder can itself
  // return an empty text, so from the next line on start is either an existing folder or empty.
  if (start.empty() || !torvex::DirectoryExists(start)) start = GetExeFolder();
  if (!start.empty() && !torvex::DirectoryExists(start)) start.clear();
  // An installed chooser answers before the Qt checks, so it works without any QApplication.
  if (Chooser()) return Chooser()(start);
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return {};
  // These platforms show no window, so a modal dialog would wait for an answer nobody can give.
  // The empty result reads like a cancel.
  const QString platform = QGuiApplication::platformName();
  if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) return {};
  QFileDialog dialog(static_cast<QWidget*>(owner), QStringLiteral("移動先フォルダを選択してください"));
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  if (!start.empty()) dialog.setDirectory(QString::fromStdString(start));
  if (dialog.exec() != QDialog::Accepted) return {};
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return {};
  return chosen.front().toStdString();
}

}  // namespace torvex_tools::savemanager
