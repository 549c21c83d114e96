// The system cursor's display counter (ShowCursor): the cursor shows over
// the engine's windows while the counter is 0 or more.
#pragma once

namespace torvex {

/// Raises (show) or lowers the counter and answers its new value; the
/// cursor is hidden over every window of the program while it is negative.
int ShowSystemCursor(bool show);
/// The counter now (0 at start).
int SystemCursorCounter();

/// The pointer's position on the screen (GetCursorPos); false without a
/// window system.
bool GetPointerScreenPos(int* x, int* y);
/// Moves the pointer to a screen position (SetCursorPos). False when the
/// window system left it elsewhere: Wayland refuses to move the pointer.
bool WarpPointer(int x, int y);
/// Moves the pointer by an offset. On X the server moves it from wherever
/// it stands when the request arrives, so a move made since the position was
/// last read is kept; elsewhere it is WarpPointer from the position read now.
/// False without a window system or when the pointer was left elsewhere.
bool WarpPointerBy(int dx, int dy);

}  // namespace torvex
