// The backup file dialog over QFileDialog.
#include "platform/backup_file_dialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QThread>
#include <QTimer>

#include "platform/debug_output.h"
#include "platform/pump.h"
#include "platform/window.h"

namespace torvex {
namespace {

QString ToQ(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Compares with the thread the application object lives in; false as well when there is no
// application.
bool OnGuiThread() {
  QCoreApplication* app = QCoreApplication::instance();
  return app != nullptr && QThread::currentThread() == app->thread();
}

}  // namespace

const char* BackupDialogThreadKind() {
  // The cast also gives null for an application without widget support, so that counts as "none".
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return "none";
  return OnGuiThread() ? "sta" : "mta";
}

int ShowBackupFileDialog(BackupFileDialogRequest* request) {
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr || !OnGuiThread()) return -1;
  const QString platform = QGuiApplication::platformName();
  // These platforms have no screen, so exec() would wait for an answer nobody can give.
  if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal") || IsQuitPending()) {
    DebugOut("[Dialog] " + request->title + "（画面が無いか終了の途中なので出しません）\n");
    return -1;
  }
  // The handle is checked before the cast; one that is not a window leaves the dialog without a
  // parent.
  QWidget* owner = IsWindowHandle(request->owner) ? static_cast<QWidget*>(request->owner) : nullptr;
  QFileDialog dialog(owner);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setNameFilter(ToQ(request->filterText) + QStringLiteral(" (*.tsb)"));
  if (!request->title.empty()) dialog.setWindowTitle(ToQ(request->title));
  if (request->save) {
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // A name typed without an ending gets this one: "save1" becomes "save1.tsb".
    dialog.setDefaultSuffix(QStringLiteral("tsb"));
    if (!request->defaultFileName.empty()) dialog.selectFile(ToQ(request->defaultFileName));
  } else {
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
  }
  // exec() blocks in its own event loop, where this timer still fires every 50 ms; a pending quit
  // then closes the dialog as a cancel.
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, &dialog, [&dialog] {
    if (IsQuitPending()) dialog.reject();
  });
  watch.start(50);
  // A cancel leaves chosenPath as the caller set it.
  if (dialog.exec() != QDialog::Accepted) return 0;
  const QStringList files = dialog.selectedFiles();
  if (files.isEmpty() || files.front().isEmpty()) return -1;
  request->chosenPath = files.front().toStdString();
  return 1;
}

}  // namespace torvex
