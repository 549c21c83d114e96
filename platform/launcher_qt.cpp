/*
 * Carries out launcher requests through Qt, turning UTF-8 strings into QString on the way in. Web
 * addresses and documents meet in OpenInDesktopHandler, which swaps the process-wide message
 * handler for the length of the call; programs go straight to QProcess. GetProgramLauncher chooses
 * between the installed pointer and the built-in object anew on each call.
 */
#include "platform/launcher.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QUrl>

#include <atomic>

#include "platform/debug_output.h"

namespace torvex {
namespace {

QString Q(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// While the desktop's handler is looked for, the toolkit's own complaints
// ("Unable to detect a launcher for …" where no program opens files) go to
// the debug output, not the terminal: the caller tells the failure itself.
// Messages of other threads meanwhile go where they always go.
std::atomic<QtMessageHandler> g_previous_handler{nullptr};
std::atomic<Qt::HANDLE> g_opening_thread{nullptr};

void QuietOpenMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (QThread::currentThreadId() == g_opening_thread.load()) {
    DebugOut("[Qt] " + message.toStdString() + "\n");
    return;
  }
  if (const QtMessageHandler previous = g_previous_handler.load()) previous(type, context, message);
}

bool OpenInDesktopHandler(const QUrl& url) {
  // The thread id is stored before the handler goes in and cleared after it comes out, so this
  // thread's messages are recognised for as long as QuietOpenMessage is installed.
  g_opening_thread.store(QThread::currentThreadId());
  g_previous_handler.store(qInstallMessageHandler(&QuietOpenMessage));
  const bool opened = QDesktopServices::openUrl(url);
  qInstallMessageHandler(g_previous_handler.load());
  g_opening_thread.store(nullptr);
  return opened;
}

class DesktopLauncher final : public ProgramLauncher {
 public:
  bool StartDetached(const std::string& program, const std::vector<std::string>& arguments) override {
    QStringList list;
    for (const std::string& a : arguments) list << Q(a);
    return QProcess::startDetached(Q(program), list);
  }
  bool OpenUrl(const std::string& url) override {
    const QUrl u(Q(url), QUrl::StrictMode);
    if (!u.isValid() || (u.scheme() != QStringLiteral("http") && u.scheme() != QStringLiteral("https"))) {
      return false;
    }
    return OpenInDesktopHandler(u);
  }
  bool OpenDocument(const std::string& path) override { return OpenInDesktopHandler(QUrl::fromLocalFile(Q(path))); }
};

// Not owned: an installed launcher has to outlive its use, until another one or null replaces it.
ProgramLauncher* g_launcher = nullptr;

}  // namespace

ProgramLauncher& GetProgramLauncher() {
  static DesktopLauncher desktop;
  return g_launcher != nullptr ? *g_launcher : desktop;
}

void SetProgramLauncher(ProgramLauncher* launcher) { g_launcher = launcher; }

std::vector<std::string> SplitCommandArguments(const std::string& parameters) {
  std::vector<std::string> out;
  // For example, -a "b c" gives two arguments, -a and b c; three double quotes in a row stand for
  // a literal one.
  for (const QString& part : QProcess::splitCommand(Q(parameters))) out.push_back(part.toStdString());
  return out;
}

bool IsExecutableFile(const std::string& path) {
  const QFileInfo info(Q(path));
  // Folders usually carry the execute permission too, so isFile() is what keeps them out.
  return info.isFile() && info.isExecutable();
}

std::string CanonicalExistingPath(const std::string& path) {
  const QFileInfo info(Q(path));
  // exists() follows symbolic links, so a dangling link also gives the empty string.
  if (!info.exists()) return {};
  return info.canonicalFilePath().toStdString();
}

}  // namespace torvex
