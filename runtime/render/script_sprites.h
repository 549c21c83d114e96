// The eight script sprites of the compositor as the scenario engine clears
// them. Not built yet: logs its first call and does nothing.
#pragma once

namespace torvex::Sprite {

/// Clears the battle-effect screen state and the 8 script sprites.
void ClearAll();

}  // namespace torvex::Sprite
