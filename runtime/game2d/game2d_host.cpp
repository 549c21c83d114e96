#include "runtime/game2d/game2d_host.h"

#include <array>
#include <string_view>

#include "runtime/core/stand_in_log.h"
#include "runtime/game2d/game2d_platform.h"

namespace torvex {
namespace {

constexpr std::array<std::string_view, 27> kGame2DCommands = {
    "g2d_run",  "g2d_resume", "g2d_end",     "g2d_event_is", "gs_set",       "gs_add",        "gs_get",
    "gs_if",    "table_get",  "g2d_grid_get", "g2d_grid_set", "g2d_list_get", "g2d_list_size", "rpg_new",
    "rpg_item", "rpg_gold",   "rpg_party",   "rpg_heal",     "rpg_battle",   "rpg_shop",      "rpg_menu",
    "rpg_goto", "rpg_get",    "tac_new",     "tac_select",   "tac_unit",     "tac_get",
};

std::function<bool(const std::string&)>& StartsGameTest() {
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
  m_se_player = platform != nullptr ? platform->SePlayer() : nullptr;
}

bool Game2DHost::IsActive() { return false; }

void Game2DHost::SetScriptStartsGameTest(std::function<bool(const std::string& path)> test) {
  StartsGameTest() = std::move(test);
}

bool IsGame2DCommand(const std::string& name) {
  for (std::string_view n : kGame2DCommands) {
    if (n == name) return true;
  }
  return false;
}

bool RunGame2DCommand(const std::string& name, const std::vector<std::string>& /*args*/,
                      const Game2DScenarioBridge& /*bridge*/, std::string* result) {
  LogStandInOnce("RunGame2DCommand");
  *result = name + ": 2D ゲームの仕組みがまだありません";
  return false;
}

}  // namespace torvex
