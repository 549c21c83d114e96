// The character motion table: moves, zooms, fades, jumps, shakes and
// afterimage trails of the 16 character slots, kept in the stand motions
// that the compositor samples. Times are milliseconds on the host clock.
// A motion never jumps: a track starts from the value the old one shows, and
// the target is stored at once. A slot outside 0..15 does nothing.
#pragma once

#include "runtime/screens/character_state.h"

namespace torvex::CharaMotion {

void MoveTo(int slot, float x, float y, float duration, int easing, double now);
/// Scale clamped to 0.01..20.
void Zoom(int slot, float scale, float duration, int easing, double now);
/// Alpha clamped to 0..1.
void SetAlpha(int slot, float alpha, float duration, int easing, double now);
/// Duration at least 1 ms, count 1..20.
void StartJump(int slot, float height, float duration, int count, double now);
/// Axis 0 horizontal, 1 vertical, 2 both.
void StartShake(int slot, float amplitude, float duration, int axis, double now);
/// The trail of a running motion, until `until`.
void SetTrail(int slot, const StandTrailSettings& trail, double now, double until);
/// The trail style of the slot.
void SetTrailStyle(int slot, const StandTrailSettings& trail);
/// Ends every track at its target and drops the motion trail.
void FinishAll(int slot);
/// The latest end of the running tracks minus now; 0 when none.
double RemainingMs(int slot, double now);
/// The latest end of the slot's tracks (never lowered by a new motion).
double EndTime(int slot);

}  // namespace torvex::CharaMotion
