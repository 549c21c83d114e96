#include "runtime/game2d/game2d_host.h"

namespace torvex {

bool Game2DHost::IsActive() { return false; }

}  // namespace torvex
