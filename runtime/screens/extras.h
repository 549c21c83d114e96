// The extras record (gallery and replay unlock state kept beside the system
// save): loaded at start-up, saved at shutdown when it changed.
#pragma once

namespace torvex {

/// Loads the extras after the system save; false when nothing was loaded.
bool LoadExtras();
/// Saves the extras when they changed since the load; false when nothing
/// was written.
bool SaveExtrasIfDirty();

}  // namespace torvex
