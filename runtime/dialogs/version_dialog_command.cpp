/*
 * Looks a command up in a fixed table, matching letter case exactly, and returns true for a known
 * name without acting on its arguments.
 */
#include "runtime/dialogs/version_dialog_command.h"

#include <set>
#include <string_view>

#include "runtime/core/diag_log.h"

namespace torvex {

bool VersionDialogCommand(const std::string& command, const std::vector<std::string>& args) {
  static constexpr std::string_view kCommands[] = {"reset",   "version", "addTab",  "header",   "topHeader", "text",
                                                   "heading", "line",    "blank",   "info",     "file",      "list",
                                                   "packs",   "plugins", "windows", "selftest", "show"};
  for (std::string_view known : kCommands) {
    if (known != command) continue;
    static std::set<std::string> logged;
    // The insert succeeds only on a command's first use, so repeated calls from a script do not
    // flood the log.
    if (logged.insert(command).second) {
      DiagLog::Write("[VersionDialog] " + command + " (" + std::to_string(args.size()) +
                     "): 版情報の画面はまだ組み込まれていません");
    }
    return true;
  }
  return false;
}

}  // namespace torvex
