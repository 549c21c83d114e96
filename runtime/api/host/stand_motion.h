// Sampling the per-stand motion records (tweens, hop, shake, afterimage
// trails), speaker-focus dimming and per-folder fit offsets. Times are
// milliseconds as doubles. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "runtime/screens/character_state.h"

namespace torvex {

struct StandSample {
  float x = 0, y = 0, scale = 1, opacity = 1;
};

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
