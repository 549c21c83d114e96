// The hit-stop freeze and the freeze-aware effect clock: a millisecond clock
// on the engine's steady clock that stands still while a freeze runs.
// Animations that must pause with a hit take their time from it; the FX
// items are held still by CompensateFreezeTime before every drawing pass.
// Main thread only.
#pragma once

#include "runtime/effects/battle_fx_host.h"

namespace torvex::battle {

/// Freezes for `ms` (at most 2000), or extends the running freeze up to 4 s
/// from its start, then waits the same time through the host when given.
/// Nothing below 1 ms or while battle effects are skipped.
void HitStop(int ms, BattleFxHost* host);
/// Milliseconds of the steady clock minus all frozen time.
double GetFreezeAwareClockMs();
/// The same for a reading `steady_ms` of the steady clock taken now (the
/// host clock, which tests may replace).
double ToFreezeAwareMs(double steady_ms);
/// Hands the frozen time gathered since the last call to the timed FX
/// items: their start moves later by it, in whole milliseconds.
void CompensateFreezeTime();
bool IsHitStopFrozen();
/// Ends a running freeze at once.
void EndHitStopNow();
void ResetHitStopForTesting();

}  // namespace torvex::battle
