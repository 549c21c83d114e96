// The debug-tools library "TorvexDebugTools" beside the executable: its
// binding and initialisation, which hands it the variable callbacks, and the
// notifications from the scenario engine (not forwarded yet: they do
// nothing). Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace torvex {

struct DebugVariable;

/// The plain callbacks the library receives, owned by the layers that keep
/// the variables; start-up sets them.
struct DebugToolsCallbacks {
  std::int32_t (*listVariables)(DebugVariable* items, std::int32_t capacity) = nullptr;
  void (*setVariable)(const DebugVariable* item, void* unused) = nullptr;
  void (*setValueByName)(const char* name, std::int32_t value) = nullptr;
  std::int32_t (*listGameState)(void* items, std::int32_t capacity) = nullptr;
  void (*setGameState)(const char* key, const char* value, std::int64_t amount, void* unused) = nullptr;
};
void SetDebugToolsCallbacks(const DebugToolsCallbacks& callbacks);

/// In the debug run mode (never in a distribution build): binds the library
/// beside the executable and calls its ZRK_Initialize with the executable's
/// folder, the three content folders (below the data root) and the
/// callbacks, then ZRK_SetGameStateCallbacks with the game-state pair.
/// The answer of ZRK_Initialize; false when the library cannot be bound.
bool InitializeDebugTools(const std::string& scenario_folder, const std::string& particle_folder,
                          const std::string& macro_folder);

void DebugToolsScenarioBegin(const std::string& script_path);
void DebugToolsScenarioEnd(const std::string& script_path);
/// One traced command: at most 16 argument texts.
void DebugToolsTraceCommand(const std::string& script_path, const std::string& method, const std::string& object,
                            const std::vector<std::string>& args, std::size_t line, std::size_t index);
void ZRK_OnLabelEntered(const std::string& label, const std::string& script_path);
void ZRK_UpdateScenarioPosition(const std::string& script_path, const std::string& label);
void ZRK_OnGosubPush(std::size_t index);
void ZRK_OnGosubPop(std::size_t index);
/// ZRK_Shutdown when the library was loaded.
void DebugToolsShutdown();

}  // namespace torvex
