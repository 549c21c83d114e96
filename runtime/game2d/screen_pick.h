// The button picked in the last script-defined screen, as the 2D platform
// and the screen_show command read it.
#pragma once

namespace torvex {

/// 1-based number of the picked button; 0 when closed without a pick.
int GetScreenPickIndex();
void SetScreenPickIndex(int index);

}  // namespace torvex
