/*
 * Passes the game2D host to the map test functions, once to prepare and once to drop.
 */
#include "runtime/script/game2d_map_test_launcher.h"

#include "runtime/game2d/host/game2d_host.h"
#include "runtime/game2d/host/game2d_map_test.h"
#include "runtime/script/system_script_files.h"

namespace torvex::Game2DMapTestLauncher {

void Prepare() {
  static bool prepared = false;
  if (prepared) return;
  // Set before the work, so a preparation that comes to nothing is not tried again.
  prepared = true;
  PrepareMapTestFromSwitches(Game2DHost::Instance(), SystemScriptExists("system/logo_enhanced"));
}

void DropUntaken() { DropUntakenMapTest(Game2DHost::Instance()); }

}  // namespace torvex::Game2DMapTestLauncher
