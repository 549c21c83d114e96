// The system cursor's display counter (ShowCursor): the cursor shows over
// the engine's windows while the counter is 0 or more.
#pragma once

namespace torvex {

/// Raises (show) or lowers the counter and answers its new value; the
/// cursor is hidden over every window of the program while it is negative.
int ShowSystemCursor(bool show);
/// The counter now (0 at start).
int SystemCursorCounter();

}  // namespace torvex
