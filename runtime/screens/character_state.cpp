/*
 * Evaluates easing curves and tweens on the caller's clock, and holds the process-wide motion and
 * speaker focus records, which are created on first use.
 */
#include "runtime/screens/character_state.h"

#include <algorithm>

namespace torvex {

float Ease(EaseKind kind, float p) {
  if (p <= 0.0f) return 0.0f;
  if (p >= 1.0f) return 1.0f;
  switch (kind) {
    case 0: return p;
    case 1: return p * p;
    case 2: return 1.0f - (1.0f - p) * (1.0f - p);
    // Smoothstep, slow at both ends: p = 0.25 gives 0.0625 * 2.5 = 0.15625.
    default: return p * p * (3.0f - 2.0f * p);
  }
}

float TweenFloat::ValueAt(float current, double t) const {
  if (!active) return current;
  // A duration of 0 or less counts as 1, which avoids a division by zero; the tween then ends at
  // start + 1.
  const double d = duration > 0 ? duration : 1.0;
  const double p = (t - start) / d;
  if (p >= 1.0) return to;
  return from + Ease(easing, static_cast<float>(p)) * (to - from);
}

float TweenFloat::SampleAt(float current, double t) const {
  if (!(duration > 0)) return current;
  const double p = (t - start) / duration;
  if (p >= 1.0) return to;
  if (p <= 0.0) return from;
  return from + Ease(easing, static_cast<float>(p)) * (to - from);
}

StandMotionArray& GetStandMotions() {
  static StandMotionArray motions;
  return motions;
}

StandMotion& GetStandMotion(int slot) {
  // An outside slot shares an edge record: -1 gives slot 0 and 20 gives slot 15.
  return GetStandMotions()[static_cast<std::size_t>(std::clamp(slot, 0, kStandSlotCount - 1))];
}

void ResetCharacterTransform(int layer) {
  if (layer < 0 || layer >= kStandSlotCount) return;
  GetStandMotions()[static_cast<std::size_t>(layer)] = StandMotion{};
}

SpeakerFocusState& GetSpeakerFocus() {
  static SpeakerFocusState state;
  return state;
}

}  // namespace torvex
