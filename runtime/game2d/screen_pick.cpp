#include "runtime/game2d/screen_pick.h"

namespace torvex {

int GetScreenPickIndex() { return 0; }

}  // namespace torvex
