// Eased float tweens and the per-stand motion: hop, shake, afterimage
// trails, speaker-focus dimming and per-folder fit offsets. Times are
// milliseconds as doubles. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace torvex {

/// 0 linear, 1 ease-in (quadratic), 2 ease-out (quadratic), else smoothstep.
using EaseKind = std::int32_t;
float Ease(EaseKind kind, float p);

struct TweenFloat {
  bool active = false;
  double start = 0;
  float duration = 0;
  float from = 0, to = 0;
  EaseKind easing = 0;
  /// The current value while inactive; a time before the start gives from.
  float ValueAt(float current, double t) const;
  /// For any t, active or not; the current value when the duration is not above 0.
  float SampleAt(float current, double t) const;
};

struct StandTrailSettings {
  std::int32_t count = 0;
  std::int32_t spacingMs = 40;
  float alpha = 0.5f;
  std::int32_t blend = 0;
  float fade = 1.0f;
};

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
  StandTrailSettings trailBase, trailOverride;
  double trailOverrideExpiry = 0;
  double trailStart = 0;
};

struct StandSample {
  float x = 0, y = 0, scale = 1, opacity = 1;
};

constexpr int kStandSlotCount = 16;
StandMotion& GetStandMotion(int slot);  ///< slot 0..15 (clamped)
StandSample SampleStandMotion(int slot, double t);
StandSample SampleStandMotionAt(int slot, double t);
StandTrailSettings GetStandTrail(int slot, double t);

struct SpeakerFocusState;

class SpeakerFocus final {
 public:
  static SpeakerFocus& Get();
  bool enabled = false;
  std::int32_t percent = 100;
  std::int32_t fadeMs = 0;
  bool lineActive = false;
  bool focusActive = false;
  std::string target;  ///< lower-case stand key of the speaker
  float BrightnessFor(int slot, std::string_view key, double t);
  /// A slot's brightness is still on its way at `t`.
  bool IsFading(double t) const;
  /// Clears the target and the slot entries.
  void Reset();
  /// Takes the settings and the line's speaker from the script-side record.
  void Follow(const SpeakerFocusState& settings);

 private:
  struct Entry {
    bool initialised = false;
    std::string key;
    float from = 1, to = 1;
    double start = 0;
  };
  std::array<Entry, 32> m_slots;
};

/// The part before the last '_' when that is neither first nor last; else "".
std::string CharacterBaseName(std::string_view key);
bool SameCharacterBase(std::string_view a, std::string_view b);

/// Lower-case folder name to a vertical offset in design pixels.
std::map<std::string, std::int32_t>& GetFitOffsetTable();
std::int32_t GetFitOffset(std::string_view folder);
/// Clamped to -2160..2160.
void SetFitOffset(std::string_view folder, std::int32_t offset);

}  // namespace torvex
