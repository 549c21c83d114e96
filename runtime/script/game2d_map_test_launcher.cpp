#include "runtime/script/game2d_map_test_launcher.h"

#include "runtime/game2d/host/game2d_host.h"
#include "runtime/game2d/host/game2d_map_test.h"

namespace torvex::Game2DMapTestLauncher {

void Prepare() {
  static bool prepared = false;
  if (prepared) return;
  prepared = true;
  PrepareMapTestFromSwitches(Game2DHost::Instance());
}

}  // namespace torvex::Game2DMapTestLauncher
