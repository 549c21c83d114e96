#include "runtime/input/cursor_target.h"

namespace torvex {

AutoCursorTarget& GetAutoCursorTarget() {
  static AutoCursorTarget target;
  return target;
}

CursorWarpRequest& GetCursorWarpRequest() {
  static CursorWarpRequest request;
  return request;
}

void RequestCursorWarp(int x, int y) {
  CursorWarpRequest& r = GetCursorWarpRequest();
  r.pending = true;
  r.choiceIndex = -1;
  r.x = x;
  r.y = y;
  r.requestMs = -1;
}

}  // namespace torvex
