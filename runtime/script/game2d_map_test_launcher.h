// The start of a map test play: TORVEX_G2D_MAPTEST_FILE (the map file),
// TORVEX_G2D_MAPTEST_START ("x, y") and TORVEX_G2D_MAPTEST_WATCH ("1":
// reload the map when the file is saved again). Developer switches: a
// distribution build ignores them.
#pragma once

namespace torvex {

namespace Game2DMapTestLauncher {
/// Once per process, before the start-up scripts run: reads the switches
/// and the map file and prepares the test play; later calls do nothing.
void Prepare();
/// After the start-up scripts: reports and drops a test play that no logo
/// script took.
void DropUntaken();
}  // namespace Game2DMapTestLauncher

}  // namespace torvex
