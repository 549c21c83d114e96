// Writing the "config." variables the scenario changed back to the settings
// file when a write is due. Main thread only.
#pragma once

namespace torvex {

/// Writes the changed settings when a write is due; nothing is written yet.
void FlushConfigVarsIfDue();

}  // namespace torvex
