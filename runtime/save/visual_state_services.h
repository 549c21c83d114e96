// The screen state that a visual-state snapshot records, as the scenario
// engine clears it.
#pragma once

namespace torvex {

/// Empties the 10 character slots, resets the 16 character transforms,
/// recomposes and refreshes the message face.
void ClearAllVisuals();

}  // namespace torvex
