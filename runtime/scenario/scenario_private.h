// Shared by the scenario engine's own files only.
#pragma once

namespace torvex {

class ScenarioScriptEngine;

/// Makes the engine the current one (set at the start of every run).
void SetCurrentScenarioEngine(ScenarioScriptEngine* engine);

}  // namespace torvex
