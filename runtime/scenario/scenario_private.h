// Shared by the scenario engine's own files only.
#pragma once

#include <cstddef>
#include <string>

#include "runtime/bind/simple_script_call.h"

namespace torvex {

class ScenarioScriptEngine;

/// Runs one call of a restore replay; false when the command failed.
bool RunReplayCommand(ScenarioScriptEngine& engine, const SimpleScript::Call& call, std::string* result = nullptr);

/// Runs the test hook of the waits' passes (after each pass's pump).
void RunScenarioWaitPassHook();

/// Makes the engine the current one (set at the start of every run).
void SetCurrentScenarioEngine(ScenarioScriptEngine* engine);
/// The script a `sysscript` or `staffroll` name runs: a bare name is one of
/// the system folder ("Hill3D" is "system/Hill3D").
std::string SystemScriptName(const std::string& name);

/// Sets the engine's running command line for its lifetime and puts the
/// one before back at its end (nothing without an engine).
class RunningCommandLineScope final {
 public:
  RunningCommandLineScope(ScenarioScriptEngine* engine, std::size_t line);
  ~RunningCommandLineScope();
  RunningCommandLineScope(const RunningCommandLineScope&) = delete;
  RunningCommandLineScope& operator=(const RunningCommandLineScope&) = delete;

 private:
  ScenarioScriptEngine* m_engine;
  std::size_t m_outer = 0;
};

}  // namespace torvex
