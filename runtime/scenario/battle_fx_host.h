// The scenario engine as the host of the battle-effect runner, and the small
// name readers that live with it.
#pragma once

#include <string>

#include "runtime/effects/battle_fx_host.h"

namespace torvex {

class ScenarioScriptEngine;

/// Runs every call of the text; a failing call adds its result text and a
/// space to `error` and the rest still run.
bool RunScenarioText(ScenarioScriptEngine& engine, const std::string& text, std::string& error);
/// The same for the shape-effect calls of the text only.
bool RunScenarioEffectText(ScenarioScriptEngine& engine, const std::string& text, std::string& error);

/// Bound to one engine, for the battle-effect commands of that engine.
class ScenarioBattleFxHost final : public battle::BattleFxHost {
 public:
  explicit ScenarioBattleFxHost(ScenarioScriptEngine* engine) : m_engine(engine) {}
  bool RunScript(const std::string& scriptText, std::string& error) override;
  void WaitMs(int ms) override;
  bool RunEffectScript(const std::string& scriptText, std::string& error) override;

 private:
  ScenarioScriptEngine* m_engine;
};

/// Forwards to the engine whose run started last; "no scenario" without one.
class CurrentScenarioBattleFxHost final : public battle::BattleFxHost {
 public:
  static CurrentScenarioBattleFxHost& Instance();
  bool RunScript(const std::string& scriptText, std::string& error) override;
  void WaitMs(int ms) override;
  bool RunEffectScript(const std::string& scriptText, std::string& error) override;
};

std::string LowerAsciiCopy(const std::string& text);
/// 0 linear, 1 in, 2 out, 3 inout; -1 unknown or empty.
int ParseEasingName(const std::string& text);

}  // namespace torvex
