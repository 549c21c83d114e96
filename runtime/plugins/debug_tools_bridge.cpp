#include "runtime/plugins/debug_tools_bridge.h"

#include <cstring>

#include "platform/debug_output.h"
#include "platform/files.h"
#include "platform/module.h"
#include "platform/text.h"
#include "runtime/core/run_mode.h"
#include "runtime/core/work_key.h"

namespace torvex {
namespace {

constexpr char kLibraryName[] = "TorvexDebugTools.dll";

// The record ZRK_Initialize reads (128 bytes, the layout the library expects).
struct InitInfo {
  void* instance = nullptr;
  void* window = nullptr;
  const char16_t* exeFolder = nullptr;
  void* listVariables = nullptr;
  void* setVariable = nullptr;
  void* jumpToLabel = nullptr;
  void* setValueByName = nullptr;
  void* listLabels = nullptr;
  std::uint8_t zero[16] = {};
  std::uint32_t flags[4] = {0, 1, 0, 0};
  const char* scenarioFolder = nullptr;
  const char* particleFolder = nullptr;
  const char* macroFolder = nullptr;
  void* crossJump = nullptr;
};
static_assert(sizeof(InitInfo) == 128 && offsetof(InitInfo, listVariables) == 24 &&
              offsetof(InitInfo, setValueByName) == 48 && offsetof(InitInfo, flags) == 80 &&
              offsetof(InitInfo, scenarioFolder) == 96 && offsetof(InitInfo, crossJump) == 120);

struct Bridge {
  bool bound = false;
  bool refusalLogged = false;
  bool (*initialize)(const InitInfo*) = nullptr;
  void (*shutdown)() = nullptr;
  bool (*isInitialized)() = nullptr;
  void (*setGameStateCallbacks)(void* list, void* set, void* unused) = nullptr;
  DebugToolsCallbacks callbacks;
  // The library keeps these pointers for the rest of the process.
  std::u16string exeFolder;
  std::string folders[3];
};

Bridge& State() {
  static Bridge bridge;
  return bridge;
}

bool Ready() {
  const Bridge& b = State();
  return b.initialize != nullptr && b.shutdown != nullptr && b.isInitialized != nullptr;
}

bool Bind() {
  Bridge& b = State();
  if (IsDistributionBuild()) {
    if (!b.refusalLogged) DebugOut("[DebugTools] 配布物なので読み込みません\n");
    b.refusalLogged = true;
    return false;
  }
  if (!IsDebugMode()) return false;
  if (b.bound) return Ready();
  ModuleHandle module = GetLoadedModule(kLibraryName);
  if (module == nullptr) {
    const std::string folder = GetExeDirectory();
    if (folder.empty()) return false;
    const std::string path = JoinPath(folder, MapLibraryFileName(kLibraryName));
    if (FileExists(path)) module = LoadLibraryUtf8(path);
  }
  if (module == nullptr) return false;
  b.bound = true;
  b.initialize = reinterpret_cast<bool (*)(const InitInfo*)>(GetProcAddressSafe(module, "ZRK_Initialize"));
  b.shutdown = reinterpret_cast<void (*)()>(GetProcAddressSafe(module, "ZRK_Shutdown"));
  b.isInitialized = reinterpret_cast<bool (*)()>(GetProcAddressSafe(module, "ZRK_IsInitialized"));
  b.setGameStateCallbacks =
      reinterpret_cast<void (*)(void*, void*, void*)>(GetProcAddressSafe(module, "ZRK_SetGameStateCallbacks"));
  DebugOut(Ready() ? "[DebugTools] TorvexDebugTools.dll resolved successfully\n"
                   : "[DebugTools] TorvexDebugTools.dll: essential exports missing\n");
  return Ready();
}

// The executable's folder, the data root below it, then the folder with '/'
// separators and one at the end.
std::string ToolFolder(const std::string& folder) {
  if (folder.empty()) return {};
  std::string path = GetExeDirectory();
  if (path.empty() || path.back() != '/') path += '/';
  path += folder;
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  if (path.back() != '/') path += '/';
  return path;
}

}  // namespace

void SetDebugToolsCallbacks(const DebugToolsCallbacks& callbacks) { State().callbacks = callbacks; }

bool InitializeDebugTools(const std::string& scenario_folder, const std::string& particle_folder,
                          const std::string& macro_folder) {
  if (!Bind()) return false;
  Bridge& b = State();
  b.exeFolder = Utf8ToWide(GetExeDirectory());
  const std::string* given[] = {&scenario_folder, &particle_folder, &macro_folder};
  for (int i = 0; i < 3; ++i) b.folders[i] = ToolFolder(*given[i]);
  InitInfo info;
  info.exeFolder = b.exeFolder.empty() ? nullptr : b.exeFolder.c_str();
  info.listVariables = reinterpret_cast<void*>(b.callbacks.listVariables);
  info.setVariable = reinterpret_cast<void*>(b.callbacks.setVariable);
  info.setValueByName = reinterpret_cast<void*>(b.callbacks.setValueByName);
  info.scenarioFolder = b.folders[0].c_str();
  info.particleFolder = b.folders[1].c_str();
  info.macroFolder = b.folders[2].c_str();
  const bool ok = b.initialize(&info);
  if (ok && b.setGameStateCallbacks != nullptr) {
    b.setGameStateCallbacks(reinterpret_cast<void*>(b.callbacks.listGameState),
                            reinterpret_cast<void*>(b.callbacks.setGameState), nullptr);
  }
  return ok;
}

void DebugToolsScenarioBegin(const std::string& /*script_path*/) {}
void DebugToolsScenarioEnd(const std::string& /*script_path*/) {}
void DebugToolsTraceCommand(const std::string& /*script_path*/, const std::string& /*method*/,
                            const std::string& /*object*/, const std::vector<std::string>& /*args*/,
                            std::size_t /*line*/, std::size_t /*index*/) {}
void ZRK_OnLabelEntered(const std::string& /*label*/, const std::string& /*script_path*/) {}
void ZRK_UpdateScenarioPosition(const std::string& /*script_path*/, const std::string& /*label*/) {}
void ZRK_OnGosubPush(std::size_t /*index*/) {}
void ZRK_OnGosubPop(std::size_t /*index*/) {}

void DebugToolsShutdown() {
  if (IsDebugMode() && Ready()) State().shutdown();
}

}  // namespace torvex
