// The per-layer character motion records and the speaker focus: plain
// records that the frame composition reads. Owned by the game screens.
// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace torvex {

/// 0 linear, 1 ease-in (quadratic), 2 ease-out (quadratic), else smoothstep.
using EaseKind = std::int32_t;
float Ease(EaseKind kind, float p);

struct TweenFloat {
  bool active = false;
  double start = 0;
  float duration = 0;
  float from = 0, to = 0;
  EaseKind easing = 3;
  /// The current value while inactive; a time before the start gives from.
  float ValueAt(float current, double t) const;
  /// For any t, active or not; the current value when the duration is not above 0.
  float SampleAt(float current, double t) const;
};

/// An afterimage trail: count 0..8, spacing 16..200 ms, alpha 0..1, blend 0
/// normal or 2 additive, fade (the tint) 0..1.
struct StandTrailSettings {
  std::int32_t count = 0;
  std::int32_t spacingMs = 40;
  float alpha = 0.5f;
  std::int32_t blend = 0;
  float fade = 1.0f;
};

/// The motion record of one character layer: what chara_move, chara_zoom,
/// chara_alpha, chara_jump, chara_shake and chara_trail set, what the
/// compositor samples and what a save carries (as CMV1). `current` holds
/// the targets; a running tween reaches them over its duration.
struct StandMotion {
  std::array<TweenFloat, 4> tweens;                  ///< offset x, offset y, scale, opacity
  std::array<float, 4> current = {0.0f, 0.0f, 1.0f, 1.0f};
  struct Hop {
    bool active = false;
    double start = 0;
    float duration = 0, height = 0;
    std::int32_t count = 1;
  } hop;
  struct Shake {
    bool active = false;
    double start = 0;
    float duration = 0, amplitude = 0;
    std::int32_t axis = 0;
  } shake;
  double endTime = 0;  ///< the latest end of the tracks started (never lowered by a new one)
  StandTrailSettings trailBase, trailOverride;
  double trailOverrideExpiry = 0;
  double trailStart = 0;
};

constexpr int kStandSlotCount = 16;
using StandMotionArray = std::array<StandMotion, kStandSlotCount>;

/// The process-wide records, one per character layer 0..15.
StandMotionArray& GetStandMotions();
StandMotion& GetStandMotion(int slot);  ///< slot 0..15 (clamped)
/// The default record into one layer; a layer outside 0..15 is ignored.
void ResetCharacterTransform(int layer);

struct SpeakerFocusState {
  bool on = false;
  int dim_percent = 60;   ///< brightness of those not speaking, 0..100
  int fade_ms = 200;      ///< 0..2000
  bool keep_speaker = false;
  bool narration = false;  ///< narration lines dim every character
  bool speaker_set = false;
  bool speaker_named = false;
  std::string speaker;    ///< lower case
  bool dirty = false;
};

SpeakerFocusState& GetSpeakerFocus();

}  // namespace torvex
