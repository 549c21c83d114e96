#include "runtime/input/cursor_target.h"

#include "runtime/core/stand_in_log.h"

namespace torvex {

AutoCursorTarget& GetAutoCursorTarget() {
  static AutoCursorTarget target;
  return target;
}

void RequestCursorWarp(int /*x*/, int /*y*/) { LogStandInOnce("RequestCursorWarp"); }

}  // namespace torvex
