// Notifications from the scenario engine to the debug-tools library. They
// reach the library only while it is loaded and initialised; it is never
// loaded yet, so every call does nothing.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace torvex {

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
