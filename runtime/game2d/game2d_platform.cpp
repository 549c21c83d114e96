#include "runtime/game2d/game2d_platform.h"

#include <memory>

#include "runtime/game2d/game2d_host.h"

namespace torvex {
namespace {

// Made by the first InstallGame2DPlatform and kept for the process, so the
// tables a game fills survive a later install.
std::unique_ptr<Game2DSePlayerWin>& Game2DProcessSePlayer() {
  static std::unique_ptr<Game2DSePlayerWin> player;
  return player;
}

}  // namespace

Game2DSePlayerWin* Game2DPlatformWin::SePlayer() { return Game2DProcessSePlayer().get(); }

void InstallGame2DPlatform() {
  static Game2DPlatformWin platform;
  std::unique_ptr<Game2DSePlayerWin>& player = Game2DProcessSePlayer();
  if (!player) player = std::make_unique<Game2DSePlayerWin>();
  Game2DHost::Instance().SetPlatform(&platform);
}

}  // namespace torvex
