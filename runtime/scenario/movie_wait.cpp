#include "runtime/scenario/movie_wait.h"

namespace torvex {
namespace {

int g_depth = 0;

}  // namespace

void EnterMovieWait() { ++g_depth; }

void LeaveMovieWait() {
  if (g_depth > 0) --g_depth;
}

int GetMovieWaitDepth() { return g_depth; }

}  // namespace torvex
