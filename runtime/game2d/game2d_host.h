// The 2D game host as the scenario engine uses it: whether a 2D game runs,
// and the 2D scenario commands, which reach back into the scenario through
// the command host.
// The 2D modes are not built yet: no game runs and every 2D command answers
// false with a text that says so.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "runtime/bind/subsystem_module.h"

namespace torvex {

class Game2DSePlayerWin;
class IGame2DPlatform;

struct Game2DHost final {
  static Game2DHost& Instance();
  /// Stores the platform and the sound-effect player it reports (null with
  /// a null platform).
  void SetPlatform(IGame2DPlatform* platform);
  IGame2DPlatform* platform() const { return m_platform; }
  Game2DSePlayerWin* sePlayer() const { return m_se_player; }

  /// True while a 2D game mode runs.
  static bool IsActive();
  /// Whether a system-script file starts a 2D game.
  static void SetScriptStartsGameTest(std::function<bool(const std::string& path)> test);

 private:
  IGame2DPlatform* m_platform = nullptr;
  Game2DSePlayerWin* m_se_player = nullptr;
};

/// Carries out a 2D command (a name of the game2d module's command rows);
/// false with an error text.
bool RunGame2DCommand(const std::string& name, const std::vector<std::string>& args, ScenarioCommandHost& host,
                      std::string* result);

}  // namespace torvex
