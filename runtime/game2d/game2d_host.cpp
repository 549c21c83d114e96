/*
 * Keeps one process-wide host that remembers the platform and its sound-effect player, and answers
 * each 2D command with a failure text.
 */
#include "runtime/game2d/game2d_host.h"

#include "runtime/core/stand_in_log.h"
#include "runtime/game2d/game2d_platform.h"

namespace torvex {
namespace {

std::function<bool(const std::string&)>& StartsGameTest() {
  // Built on the first call, so it is ready even for a caller running during static
  // initialisation.
  static std::function<bool(const std::string&)> test;
  return test;
}

}  // namespace

Game2DHost& Game2DHost::Instance() {
  static Game2DHost host;
  return host;
}

void Game2DHost::SetPlatform(IGame2DPlatform* platform) {
  m_platform = platform;
  // Read only here, so a platform whose player changes must be set again.
  m_se_player = platform != nullptr ? platform->SePlayer() : nullptr;
}

bool Game2DHost::IsActive() { return false; }

void Game2DHost::SetScriptStartsGameTest(std::function<bool(const std::string& path)> test) {
  StartsGameTest() = std::move(test);
}

// `result` must not be null: it is written on each call.
bool RunGame2DCommand(const std::string& name, const std::vector<std::string>& /*args*/,
                      ScenarioCommandHost& /*host*/, std::string* result) {
  LogStandInOnce("RunGame2DCommand");
  *result = name + ": 2D ゲームの仕組みがまだありません";
  return false;
}

}  // namespace torvex
