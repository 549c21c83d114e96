// The author's state dump of System.debugDump: run mode, the missing-resource
// record, the window, and what is placed on the screen (the topmost
// background layer, the common picture, the event CG, the characters and
// the script sprites). Written only in debug mode with the debug log on. Main thread.
#pragma once

#include <string>

namespace torvex {

/// Writes the whole dump to the debug log in one entry; nothing outside debug
/// mode or while the debug log is switched off.
void WriteDebugDump();
/// The placement part of the dump, "\n--- Placement Dump ---" to the closing
/// rule; numbers are written without the locale.
std::string BuildPlacementDump();

}  // namespace torvex
