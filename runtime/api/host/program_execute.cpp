/*
 * Decides whether a command may open and then opens it. ExecuteProgram splits the command, asks
 * IsExecuteAllowed and hands the result to the launcher as an address, a program or a document.
 * The list check and the launch both use ResolveInsideGame, so a relative name is looked up the
 * same way in both steps. The policy lives in HostState, and the allow list has to be set before a
 * command that relies on it.
 */
#include "runtime/api/host/program_execute.h"

#include "platform/debug_output.h"
#include "platform/files.h"
#include "platform/ini.h"
#include "platform/launcher.h"
#include "platform/text.h"
#include "runtime/api/host/api_host_state.h"
#include "runtime/core/config_ini.h"
#include "runtime/core/diag_log.h"
#include "runtime/core/work_key.h"

namespace torvex {
namespace {

// The override is looked at on each call and wins over the file. The config.ini answer is worked
// out once and kept for the life of the process, so a later edit needs a restart.
bool ExecuteSwitchOn() {
  const std::optional<bool>& on_override = GetExecutePolicy().allowAll;
  if (on_override) return *on_override;
  // Only a config.ini the game uses can allow it: not one it refuses, nor
  // any while the use of config.ini is switched off.
  static const bool on = [] {
    if (CheckConfigIniUse("System.execute") != ConfigIniUse::kInUse) return false;
    IniDocument ini;
    std::string value;
    if (!ini.LoadFile(GetConfigIniPath()) || !ini.GetString("Debug", "AllowExecute", &value)) return false;
    value = AsciiToLower(value);
    return value == "1" || value == "true" || value == "on";
  }();
  return on;
}

std::string GameFolder() {
  const std::string& game = GetExecutePolicy().gameFolder;
  // An empty policy folder falls back to the executable's folder. The result is canonical so that
  // ResolveInsideGame can compare it as a prefix.
  const std::string& folder = game.empty() ? GetExeDirectory() : game;
  return CanonicalExistingPath(folder);
}

bool IsWebAddress(const std::string& file, const std::string& parameters) {
  const std::string lower = AsciiToLower(file);
  const bool scheme = (lower.size() > 8 && lower.starts_with("https://")) ||
                      (lower.size() > 7 && lower.starts_with("http://"));
  return scheme && parameters.empty() && file.find_first_of(" \t\r\n\"") == std::string::npos;
}

// The file's canonical path when it exists inside the game folder.
std::string ResolveInsideGame(const std::string& file) {
  const std::string root = GameFolder();
  if (root.empty() || file.empty()) return {};
  const bool absolute = file.front() == '/';
  const std::string path = CanonicalExistingPath(absolute ? file : root + "/" + file);
  // The test runs on the canonical path, not on the name as given. The slash added to the root
  // matters: with root /games/a, the file /games/ab/x shares the letters but is not inside.
  if (path.empty() || path.size() <= root.size() + 1 || !path.starts_with(root + "/")) return {};
  return path;
}

// The two kinds of build get different advice in the diagnostic log; the file name itself goes to
// the debug output.
void Refused(const std::string& file) {
  if (IsDistributionBuild()) {
    DiagLog::Write(
        "[System] 配布物のため System.execute を断りました（http(s) のアドレスか、System.setExecuteAllowList "
        "に登録した物だけ開けます）\n");
    DebugOut("[System] ExecuteProgram: 配布物のため断りました file=\"" + file + "\"\n");
    return;
  }
  // A development run refuses too, unless config.ini allows every program.
  DiagLog::Write(
      "[System] System.execute を断りました（http(s) のアドレス、System.setExecuteAllowList に登録した物、"
      "または config.ini の [Debug] AllowExecute=1 の時だけ開けます）\n");
  DebugOut("[System] ExecuteProgram: 許可が無いので断りました file=\"" + file + "\"\n");
}

}  // namespace

// Splits at the closing quote, or at the first blank when there is no opening quote. The one unit
// after the closing quote is skipped as the separator: "a b" c gives file a b and parameters c.
// Without a closing quote the whole rest is the file.
ExecuteCommand SplitExecuteCommand(const std::string& command) {
  // Split in UTF-16 units, as the positions count them.
  const std::u16string text = Utf8ToWide(command);
  std::u16string file, parameters;
  if (!text.empty() && text[0] == u'"') {
    const std::size_t close = text.find(u'"', 1);
    if (close == std::u16string::npos) {
      file = text.substr(1);
    } else {
      file = text.substr(1, close - 1);
      if (close + 1 < text.size()) parameters = close + 2 <= text.size() ? text.substr(close + 2) : u"";
    }
  } else {
    const std::size_t blank = text.find(u' ');
    // With no blank, npos makes substr take the whole text and the parameters stay empty.
    file = text.substr(0, blank);
    if (blank != std::u16string::npos) parameters = text.substr(blank + 1);
  }
  return ExecuteCommand{WideToUtf8(file), WideToUtf8(parameters)};
}

bool IsExecuteAllowed(const ExecuteCommand& command) {
  if (IsWebAddress(command.file, command.parameters)) return true;
  if (!IsDistributionBuild() && ExecuteSwitchOn()) return true;
  const std::string resolved = ResolveInsideGame(command.file);
  if (resolved.empty()) return false;
  const std::string lower = AsciiToLower(command.file);
  const ExecuteAllowList& list = GetExecutePolicy().list;
  for (std::size_t i = 0; i < list.entries.size(); ++i) {
    // Both tests are needed. The lowered names match without regard to case, and the resolved
    // paths must then be the same file, so on a case-sensitive disk a listed Tool does not admit a
    // separate file named tool.
    if (list.entries[i] == lower && ResolveInsideGame(list.written[i]) == resolved) return true;
  }
  return false;
}

bool ExecuteProgram(const std::string& command) {
  if (command.empty()) {
    DebugOut("[System] ExecuteProgram: command is empty\n");
    return false;
  }
  const ExecuteCommand split = SplitExecuteCommand(command);
  if (!IsExecuteAllowed(split)) {
    Refused(split.file);
    return false;
  }
  ProgramLauncher& launcher = GetProgramLauncher();
  bool ok = false;
  // IsExecuteAllowed answers just yes or no, so the kind of command is worked out again here.
  if (IsWebAddress(split.file, split.parameters)) {
    ok = launcher.OpenUrl(split.file);
  } else {
    // Relative names are taken inside the game folder, never from PATH or
    // the current folder.
    std::string path = ResolveInsideGame(split.file);
    // An absolute path outside the game folder gets this far through the development switch, since
    // the allow list admits nothing that does not resolve inside the folder.
    if (path.empty() && !split.file.empty() && split.file.front() == '/') path = CanonicalExistingPath(split.file);
    if (path.empty()) {
      DebugOut("[System] ExecuteProgram: not found file=\"" + split.file + "\"\n");
      return false;
    }
    // The parameters go to programs alone; a document is opened without them.
    ok = IsExecutableFile(path) ? launcher.StartDetached(path, SplitCommandArguments(split.parameters))
                                : launcher.OpenDocument(path);
  }
  DebugOut(std::string("[System] ExecuteProgram: ") + (ok ? "started" : "failed") + " file=\"" + split.file +
           "\" params=\"" + split.parameters + "\"\n");
  return ok;
}

bool SetExecuteAllowList(const std::vector<std::string>& names) {
  ExecuteAllowList& list = GetExecutePolicy().list;
  if (list.locked) {
    DiagLog::Write("[System] System.setExecuteAllowList は最初の 1 回だけです（2 回目は無視しました）\n");
    return false;
  }
  // The lock is set before the names are read, so a call with an empty list also uses up the
  // single chance.
  list.locked = true;
  for (const std::string& name : names) {
    if (name.empty()) continue;
    // The two vectors grow together, because IsExecuteAllowed pairs them by index.
    list.entries.push_back(AsciiToLower(name));
    list.written.push_back(name);
  }
  return true;
}

ExecutePolicy& GetExecutePolicy() {
  return HostState().executePolicy;
}

}  // namespace torvex
