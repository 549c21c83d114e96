// System.execute and its allow list. Web addresses (http/https, no blanks,
// no parameters) open in the browser. Other commands start only when their
// program resolves to a file inside the game folder that the allow list
// names, or in a development run whose config.ini sets [Debug]
// AllowExecute=1; a program starts detached with an argument list, never
// through a shell, and a document opens in its desktop handler.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace torvex {

/// The command split into file and parameters (quotes as the Windows shell
/// line writes them).
struct ExecuteCommand {
  std::string file, parameters;
};
ExecuteCommand SplitExecuteCommand(const std::string& command);

bool ExecuteProgram(const std::string& command);
/// The first call fixes the list (true); later calls are ignored (false).
bool SetExecuteAllowList(const std::vector<std::string>& names);
/// Whether the split command may open.
bool IsExecuteAllowed(const ExecuteCommand& command);

struct ExecuteAllowList {
  bool locked = false;
  std::vector<std::string> entries;  ///< lower-cased
  std::vector<std::string> written;  ///< as written (resolved on a case-sensitive disk)
};
/// What System.execute allows and where it looks: the allow list, the game
/// folder (empty: the executable's folder) and the config.ini switch
/// (nullopt: read config.ini). A fresh policy has an unlocked list.
struct ExecutePolicy {
  ExecuteAllowList list;
  std::string gameFolder;
  std::optional<bool> allowAll;
};
ExecutePolicy& GetExecutePolicy();

}  // namespace torvex
