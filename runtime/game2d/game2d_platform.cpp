/*
 * Keeps one platform and one sound-effect player as statics built on first use, while each frame
 * driver belongs to its caller.
 */
#include "runtime/game2d/game2d_platform.h"

#include "runtime/game2d/input/frame_driver.h"

namespace torvex {

Game2DSePlayerWin* Game2DPlatformWin::SePlayer() {
  static Game2DSePlayerWin player;
  return &player;
}

std::unique_ptr<IGame2DFrameDriver> Game2DPlatformWin::CreateFrameDriver() { return CreateGame2DFrameDriver(); }

Game2DPlatformWin& GetGame2DPlatform() {
  static Game2DPlatformWin platform;
  return platform;
}

}  // namespace torvex
