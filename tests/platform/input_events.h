// Input events as the window system hands them to the pump, for tests.
#pragma once

#include "platform/pump.h"

namespace torvex::test {

inline InputEvent Mouse(InputKind kind, MouseButton button, int x, int y) {
  InputEvent e;
  e.kind = kind;
  e.button = button;
  e.x = x;
  e.y = y;
  return e;
}

inline InputEvent Key(int key) {
  InputEvent e;
  e.kind = InputKind::kKeyDown;
  e.key = key;
  return e;
}

}  // namespace torvex::test
