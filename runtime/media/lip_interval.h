// The interval at which lip-sync switches the mouth parts.
#pragma once

namespace torvex {

/// Milliseconds, clamped to 16..1000.
void SetLipInterval(int ms);
int GetLipInterval();

}  // namespace torvex
