// The 2D game host as the scenario engine uses it: whether a 2D game runs,
// and the 2D scenario commands with their bridge back into the scenario.
// The 2D modes are not built yet: no game runs and every 2D command answers
// false with a text that says so.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace torvex {

/// The callbacks a 2D command gets into the running scenario.
struct Game2DScenarioBridge {
  std::function<void(const std::string& name, int value)> setVar;
  /// False when the variable does not exist.
  std::function<bool(const std::string& name, int* value)> getVar;
  /// False with an error text when the target cannot be resolved.
  std::function<bool(const std::string& target, std::string* error)> jump;
  std::function<bool(const std::string& script)> runScript;
};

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

/// A name of the 2D scenario command tables (lower case).
bool IsGame2DCommand(const std::string& name);
/// Carries out a 2D command; false with an error text for a name outside
/// the tables.
bool RunGame2DCommand(const std::string& name, const std::vector<std::string>& args,
                      const Game2DScenarioBridge& bridge, std::string* result);

}  // namespace torvex
