// The button picked in the last popup screen. Popup screens are not built
// yet: no pick is ever recorded.
#pragma once

namespace torvex {

/// 1-based number of the picked button; 0 when closed without a pick.
int GetScreenPickIndex();

}  // namespace torvex
