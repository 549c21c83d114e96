// The automatic cursor target: where Cursor.moveToAuto last asked the cursor
// to go, kept also while automatic moves are off. Main thread only.
#pragma once

namespace torvex {

struct AutoCursorTarget {
  int x = 0;
  int y = 0;
  bool set = false;
};

AutoCursorTarget& GetAutoCursorTarget();

/// Asks for the cursor to be moved to the design point on the next frame.
/// Cursor moves are not built yet: logs its first call.
void RequestCursorWarp(int x, int y);

}  // namespace torvex
