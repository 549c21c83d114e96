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
/// Cursor.moveToAuto: keeps the point as the target, and asks for the warp
/// when the player's automatic cursor move is on (then true).
bool SetAutoCursorTargetAndWarp(int x, int y);

/// A requested cursor move: onto a choice button (index 0 or more) or onto
/// a design point. `requestMs` is stamped by the frame upkeep that performs
/// it (negative until then).
struct CursorWarpRequest {
  bool pending = false;
  int choiceIndex = -1;
  int x = 0, y = 0;
  double requestMs = -1;
};
CursorWarpRequest& GetCursorWarpRequest();

/// Asks for the cursor to be moved to the design point; the frame upkeep
/// moves it once the title has appeared, or forgets it after 3 s.
void RequestCursorWarp(int x, int y);
/// Asks for the cursor to be moved onto choice button `index` once it is
/// laid out (3 s at most).
void RequestChoiceCursorWarp(int index);

}  // namespace torvex
