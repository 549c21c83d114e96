/*
 * Keeps two main-thread records in function-local statics, the automatic target and a single warp
 * request, and hands them out by reference for other code to read and update.
 */
#include "runtime/input/cursor_target.h"

#include "runtime/core/user_config.h"

namespace torvex {

AutoCursorTarget& GetAutoCursorTarget() {
  static AutoCursorTarget target;
  return target;
}

bool SetAutoCursorTargetAndWarp(int x, int y) {
  AutoCursorTarget& target = GetAutoCursorTarget();
  target.x = x;
  target.y = y;
  target.set = true;
  if (!UserConfig::Instance().mouseAutoMove) return false;
  RequestCursorWarp(x, y);
  return true;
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

void RequestChoiceCursorWarp(int index) {
  CursorWarpRequest& r = GetCursorWarpRequest();
  r.pending = true;
  // A negative index would read as a point request, so -3 becomes button 0.
  r.choiceIndex = index < 0 ? 0 : index;
  r.x = r.y = 0;
  r.requestMs = -1;
}

}  // namespace torvex
