#include "runtime/plugins/debug_tools_bridge.h"

namespace torvex {

void DebugToolsScenarioBegin(const std::string& /*script_path*/) {}
void DebugToolsScenarioEnd(const std::string& /*script_path*/) {}
void DebugToolsTraceCommand(const std::string& /*script_path*/, const std::string& /*method*/,
                            const std::string& /*object*/, const std::vector<std::string>& /*args*/,
                            std::size_t /*line*/, std::size_t /*index*/) {}
void ZRK_OnLabelEntered(const std::string& /*label*/, const std::string& /*script_path*/) {}
void ZRK_UpdateScenarioPosition(const std::string& /*script_path*/, const std::string& /*label*/) {}
void ZRK_OnGosubPush(std::size_t /*index*/) {}
void ZRK_OnGosubPop(std::size_t /*index*/) {}
void DebugToolsShutdown() {}

}  // namespace torvex
