/*
 * Holds one process-wide interval, 100 ms at start; a request for 5 stores 16.
 */
#include "runtime/media/lip_interval.h"

#include <algorithm>

namespace torvex {
namespace {

int g_lip_interval_ms = 100;

}  // namespace

void SetLipInterval(int ms) { g_lip_interval_ms = std::clamp(ms, 16, 1000); }

int GetLipInterval() { return g_lip_interval_ms; }

}  // namespace torvex
