#include "runtime/game2d/screen_pick.h"

namespace torvex {
namespace {
int g_pick_index = 0;
}  // namespace

int GetScreenPickIndex() { return g_pick_index; }
void SetScreenPickIndex(int index) { g_pick_index = index; }

}  // namespace torvex
