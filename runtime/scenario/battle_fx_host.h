// The scenario engine as the host of the battle-effect runner, and the small
// name readers, header reader and flick tracker that live with it.
#pragma once

#include <map>
#include <string>
#include <vector>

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
/// 0 linear, 1 none, 2 fast; -1 unknown.
int ParseDecayCurve(const std::string& text);
/// 0 both, 1 horizontal, 2 vertical; -1 unknown.
int ParseShakeAxis(const std::string& text);
/// 0 linear, 1 in, 2 out, 3 inout; -1 unknown or empty.
int ParseEasingName(const std::string& text);
/// 1..48 bytes: a letter or `_`, then letters, digits and `_`.
bool IsValidFxIdentifier(const std::string& text);

struct BattleFxBlock {
  std::string name;
  std::map<std::string, std::string> params;
  std::vector<std::string> lines;
};

class BattleFxBlockTable {
 public:
  static std::map<std::string, BattleFxBlock>& Instance();
};

/// Reads the attributes of a "[battlefx ...]" header; false without a valid name.
bool ReadBattleFxHeader(const std::string& line, BattleFxBlock& block);

/// The press point of a possible flick in the click wait.
struct FlickTracker {
  bool active = false;
  int startX = 0, startY = 0;
  /// "up", "down", "left", "right" or empty; the point is packed x low, y high.
  std::string Direction(int packedPoint) const;
  std::string Finish(int packedPoint);
};

}  // namespace torvex
