/*
 * Starts and ends motions by writing start time, length and target into the shared stand motion of
 * a slot; nothing here advances them. Moves, zooms and fades are tweens that share one start
 * routine, while jumps, shakes and trails have records of their own. The public functions check
 * the slot before they touch its motion, and the helpers rely on that. Callers pass the clock in,
 * so `now` must come from the same clock throughout.
 */
#include "runtime/scenario/chara_motion.h"

#include <algorithm>

namespace torvex::CharaMotion {
namespace {

// These index both `tweens` and `current`, so the numbers must match the order of those arrays.
enum Track : std::size_t { kX = 0, kY = 1, kScale = 2, kAlpha = 3 };

bool Valid(int slot) { return slot >= 0 && slot < kStandSlotCount; }

void NoteEnd(int slot, double end) {
  double& e = GetStandMotion(slot).endTime;
  e = std::max(e, end);
}

void StartTrack(int slot, Track track, float target, float duration, int easing, double now) {
  StandMotion& m = GetStandMotion(slot);
  TweenFloat& tween = m.tweens[track];
  // Must be read before `current` is overwritten: the old tween and the old resting value give the
  // point where the new motion begins.
  const float from = tween.ValueAt(m.current[track], now);
  m.current[track] = target;
  // Written this way so that NaN also counts as no duration. The target holds at once and the
  // slot's end time is left alone.
  if (!(duration > 0)) {
    tween = TweenFloat{};
    return;
  }
  tween.active = true;
  tween.start = now;
  tween.duration = duration;
  tween.from = from;
  tween.to = target;
  // A negative easing, as `ParseEasingName` gives for an unknown name, becomes 3 (inout).
  tween.easing = easing < 0 ? 3 : easing;
  NoteEnd(slot, now + duration);
}

}  // namespace

void MoveTo(int slot, float x, float y, float duration, int easing, double now) {
  if (!Valid(slot)) return;
  StartTrack(slot, kX, x, duration, easing, now);
  StartTrack(slot, kY, y, duration, easing, now);
}

void Zoom(int slot, float scale, float duration, int easing, double now) {
  if (Valid(slot)) StartTrack(slot, kScale, std::clamp(scale, 0.01f, 20.0f), duration, easing, now);
}

void SetAlpha(int slot, float alpha, float duration, int easing, double now) {
  if (Valid(slot)) StartTrack(slot, kAlpha, std::clamp(alpha, 0.0f, 1.0f), duration, easing, now);
}

void StartJump(int slot, float height, float duration, int count, double now) {
  if (!Valid(slot)) return;
  StandMotion::Hop& hop = GetStandMotion(slot).hop;
  hop.active = true;
  hop.start = now;
  hop.duration = std::max(duration, 1.0f);
  hop.height = height;
  hop.count = std::clamp(count, 1, 20);
  NoteEnd(slot, now + hop.duration);
}

void StartShake(int slot, float amplitude, float duration, int axis, double now) {
  if (!Valid(slot)) return;
  StandMotion::Shake& shake = GetStandMotion(slot).shake;
  shake.active = true;
  shake.start = now;
  shake.duration = std::max(duration, 1.0f);
  shake.amplitude = amplitude;
  shake.axis = std::clamp(axis, 0, 2);
  NoteEnd(slot, now + shake.duration);
}

void SetTrail(int slot, const StandTrailSettings& trail, double now, double until) {
  if (!Valid(slot)) return;
  StandMotion& m = GetStandMotion(slot);
  m.trailOverride = trail;
  // A count of 0 or less ends the override by zeroing its times; `trailBase` is untouched.
  m.trailOverrideExpiry = trail.count > 0 ? until : 0;
  m.trailStart = trail.count > 0 ? now : 0;
}

void SetTrailStyle(int slot, const StandTrailSettings& trail) {
  if (Valid(slot)) GetStandMotion(slot).trailBase = trail;
}

void FinishAll(int slot) {
  if (!Valid(slot)) return;
  StandMotion& m = GetStandMotion(slot);
  // `current` already holds the targets, so dropping the tweens lands the tracks there. `endTime`
  // is not lowered.
  for (TweenFloat& tween : m.tweens) tween = TweenFloat{};
  m.hop.active = false;
  m.shake.active = false;
  m.trailOverride = StandTrailSettings{};
  m.trailOverrideExpiry = 0;
}

// Looks at what is active now, unlike `EndTime`. If a 500 ms move at 1000 is replaced at 1100 by
// one of 200 ms, this gives 200 at 1100, while `EndTime` stays 1500. Trails are not counted.
double RemainingMs(int slot, double now) {
  if (!Valid(slot)) return 0;
  const StandMotion& m = GetStandMotion(slot);
  double end = 0;
  for (const TweenFloat& tween : m.tweens) {
    if (tween.active) end = std::max(end, tween.start + tween.duration);
  }
  if (m.hop.active) end = std::max(end, m.hop.start + m.hop.duration);
  if (m.shake.active) end = std::max(end, m.shake.start + m.shake.duration);
  // A motion can still be flagged active after its end has passed; the result is then 0, not
  // negative.
  return std::max(0.0, end - now);
}

double EndTime(int slot) { return Valid(slot) ? GetStandMotion(slot).endTime : 0; }

}  // namespace torvex::CharaMotion
