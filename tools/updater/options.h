// The updater's command line, the game folder it works on, and the one way
// it shows a notice to the player.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace torvex::update {

enum class UpdaterMode { kNone = 0, kApply = 1, kRecover = 2, kSelfTest = 3 };

struct UpdaterOptions final {
  UpdaterMode mode = UpdaterMode::kNone;
  std::string server;
  std::string exe = "torvex";
  std::string out;
  std::string key;
  std::string app;
  std::string current;
  std::int32_t pid = 0;
  bool allowLoopbackHttp = false;
  bool noRestart = false;
  std::string root;  ///< the game folder, ending with `/`

  /// Fills the options from the arguments after the program name. False for
  /// an unknown argument, an option without its value, or an `exe` that is
  /// not a bare file name.
  bool Parse(const std::vector<std::string>& args);
  bool Parse(int argc, const char* const* argv);
  /// Sets `root` from the program's own path (/proc/self/exe).
  bool DetermineInstallDir();
};

/// The game folder for an updater at `exe_path`: its folder, without a final
/// "/_update/run/" (ASCII case ignored).
std::string InstallDirForProgram(std::string_view exe_path);
/// A bare file name: not empty, no `/`, `\` or `:`, not "." or "..".
bool IsBareProgramName(std::string_view name);

enum class NoticeIcon { kInformation, kWarning, kError };
/// Shows the notice and waits until the player closes it. The updater
/// program installs its message box; without one the notice is only logged.
using NoticePresenter = std::function<void(std::string_view text, NoticeIcon icon)>;
void SetNoticePresenter(NoticePresenter presenter);
/// Logs "知らせ: " + text, then shows it unless IsTestNoActivate().
void ShowNotice(std::string_view text, NoticeIcon icon);

}  // namespace torvex::update
