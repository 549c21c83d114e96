// What the battle-effect runner needs of the engine that hosts it: running
// scenario text, waiting and running only the screen-effect commands.
#pragma once

#include <string>

namespace torvex::battle {

class BattleFxHost {
 public:
  virtual ~BattleFxHost() = default;
  virtual bool RunScript(const std::string& scriptText, std::string& error) = 0;
  virtual void WaitMs(int ms) = 0;
  virtual bool RunEffectScript(const std::string& scriptText, std::string& error) = 0;
};

}  // namespace torvex::battle

namespace torvex {

/// The runner's process-wide host (null: none).
void SetBattleFxHost(battle::BattleFxHost* host);
battle::BattleFxHost* GetBattleFxHost();

}  // namespace torvex
