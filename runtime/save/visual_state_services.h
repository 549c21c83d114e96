// The screen state that a visual-state snapshot records, as the scenario
// engine clears it. Not built yet: logs its first call and does nothing.
#pragma once

namespace torvex {

/// Releases the character slots, the face, the event CG and the other layers.
void ClearAllVisuals();

}  // namespace torvex
