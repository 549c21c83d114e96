// Updater command line and notices.
#include "tools/updater/options.h"

#include "platform/files.h"
#include "platform/text.h"
#include "tools/updater/update_log.h"
#include "tools/updater/updater_files.h"

namespace torvex::update {
namespace {

// Built on first use and shared by SetNoticePresenter and ShowNotice. It is empty until a
// presenter is installed.
NoticePresenter& Presenter() {
  static NoticePresenter presenter;
  return presenter;
}


}  // namespace

bool IsBareProgramName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\:") == std::string_view::npos;
}

bool UpdaterOptions::Parse(const std::vector<std::string>& args) {
  // A bad argument only clears `ok`; parsing goes on, so the fields may be filled although the
  // answer is false.
  bool ok = true;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const bool has_value = i + 1 < args.size();
    if (arg == "--apply") {
      mode = UpdaterMode::kApply;
    } else if (arg == "--recover") {
      mode = UpdaterMode::kRecover;
    } else if (arg == "--self-test") {
      mode = UpdaterMode::kSelfTest;
    } else if (arg == "--server" || arg == "--exe" || arg == "--out") {
      std::string& field = arg == "--server" ? server : arg == "--exe" ? exe : out;
      // The next argument is taken as the value even when it looks like an option: "--exe --apply"
      // sets `exe` to "--apply". Without a value these three fields keep what they had, while
      // those below are cleared.
      if (has_value) field = args[++i];
      else ok = false;
    } else if (arg == "--key" || arg == "--app" || arg == "--current") {
      std::string& field = arg == "--key" ? key : arg == "--app" ? app : current;
      if (has_value) {
        field = args[++i];
      } else {
        field.clear();
        ok = false;
      }
    } else if (arg == "--pid") {
      if (has_value) {
        pid = ParseLeadingInt32(args[++i]);
      } else {
        pid = 0;
        ok = false;
      }
    } else if (arg == "--allow-loopback-http") {
      allowLoopbackHttp = true;
    } else if (arg == "--no-restart") {
      noRestart = true;
    } else {
      ok = false;
    }
  }
  // Also checks the default name when no --exe was given.
  return IsBareProgramName(exe) && ok;
}

bool UpdaterOptions::Parse(int argc, const char* const* argv) {
  std::vector<std::string> args;
  // Skips the program name; a null entry becomes an empty text, which then counts as unknown.
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i] != nullptr ? argv[i] : "");
  return Parse(args);
}

std::string InstallDirForProgram(std::string_view exe_path) {
  const std::size_t slash = exe_path.rfind('/');
  if (slash == std::string_view::npos) return {};
  std::string folder(exe_path.substr(0, slash + 1));
  constexpr std::string_view kRunFolder = "/_update/run/";
  if (folder.size() > kRunFolder.size() &&
      EqualsNoCase(std::string_view(folder).substr(folder.size() - kRunFolder.size()), kRunFolder)) {
    // The extra 1 keeps the slash that starts the suffix: "/g/_update/run/" has 15 characters, 15
    // - 13 + 1 = 3 leaves "/g/".
    folder.resize(folder.size() - kRunFolder.size() + 1);
  }
  return folder;
}

bool UpdaterOptions::DetermineInstallDir() {
  const std::string exe_path = GetExePath();
  if (exe_path.empty()) return false;
  root = InstallDirForProgram(exe_path);
  return !root.empty();
}

void SetNoticePresenter(NoticePresenter presenter) { Presenter() = std::move(presenter); }

void ShowNotice(std::string_view text, NoticeIcon icon) {
  WriteUpdateLog("知らせ: " + std::string(text));
  // The notice is already logged here, so its text is kept even when nothing is shown.
  if (IsTestNoActivate() || !Presenter()) return;
  Presenter()(text, icon);
}

}  // namespace torvex::update
