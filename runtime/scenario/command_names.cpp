/*
 * Tells whether a name is a built-in command, trying the handler lookup first and the script
 * engine's modules only when that finds nothing.
 */
#include "runtime/scenario/novel_text.h"

#include <string_view>

#include "runtime/bind/subsystem_module.h"
#include "runtime/scenario/scenario_commands.h"
#include "runtime/script/system_script_engine.h"

namespace torvex {

bool IsInBuiltinCommandNames(std::string_view name) {
  // The command tables' names and the modules'.
  if (FindCommandHandler(name) != nullptr) return true;
  // Without an engine or its modules, a name the handler lookup missed yields false.
  const SystemScriptEngine* engine = SystemScriptEngine::Instance();
  return engine != nullptr && engine->Modules() != nullptr && engine->Modules()->FindCommand(name) != nullptr;
}

}  // namespace torvex
