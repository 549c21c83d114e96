#include "platform/launcher.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace torvex {
namespace {

QString Q(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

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
    return QDesktopServices::openUrl(u);
  }
  bool OpenDocument(const std::string& path) override {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(Q(path)));
  }
};

ProgramLauncher* g_launcher = nullptr;

}  // namespace

ProgramLauncher& GetProgramLauncher() {
  static DesktopLauncher desktop;
  return g_launcher != nullptr ? *g_launcher : desktop;
}

void SetProgramLauncher(ProgramLauncher* launcher) { g_launcher = launcher; }

std::vector<std::string> SplitCommandArguments(const std::string& parameters) {
  std::vector<std::string> out;
  for (const QString& part : QProcess::splitCommand(Q(parameters))) out.push_back(part.toStdString());
  return out;
}

bool IsExecutableFile(const std::string& path) {
  const QFileInfo info(Q(path));
  return info.isFile() && info.isExecutable();
}

std::string CanonicalExistingPath(const std::string& path) {
  const QFileInfo info(Q(path));
  if (!info.exists()) return {};
  return info.canonicalFilePath().toStdString();
}

}  // namespace torvex
