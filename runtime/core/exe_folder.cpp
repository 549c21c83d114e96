#include "runtime/core/exe_folder.h"

#include <mutex>

#include "platform/files.h"

namespace torvex {
namespace {

std::mutex g_exe_override_mutex;
std::string g_exe_override;

}  // namespace

std::string ScriptExeDirectory() {
  {
    std::lock_guard<std::mutex> lock(g_exe_override_mutex);
    if (!g_exe_override.empty()) return g_exe_override;
  }
  return GetExeDirectory();
}

void SetScriptExeDirectoryForTesting(std::string_view folder) {
  std::lock_guard<std::mutex> lock(g_exe_override_mutex);
  g_exe_override = std::string(folder);
}

}  // namespace torvex
