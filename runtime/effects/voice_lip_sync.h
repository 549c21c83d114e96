// The mouth of one mesh-motion model following the voice. Once per frame,
// before the motion library advances, the selected model's lip-sync value
// is set from the voice's output level; a voice backend without a level
// gets an imitation that opens and closes the mouth in 100 ms phases. Main
// thread only.
#pragma once

#include <cstdint>
#include <functional>

namespace torvex {

/// What the lip sync reads and drives; the defaults reach the audio and
/// motion hosts, tests put recorders in place.
struct VoiceLipSyncHooks {
  std::function<bool()> is_voice_playing;
  std::function<float()> voice_level;           ///< below 0: the backend gives none
  std::function<void(int, float)> set_value;    ///< model handle, mouth value 0..1
  std::function<void(int, bool)> set_enabled;   ///< model handle, lip sync on
};

class VoiceLipSync final {
 public:
  /// One frame: the mouth value from the level, the imitation or 0.
  void Update();
  /// Selects the model (0 or less: none); a different model closes the old
  /// one's mouth first and restarts the imitation; any model above 0 gets
  /// its lip sync switched on.
  void Select(int handle);

  int model() const { return m_model; }
  float value() const { return m_value; }

 private:
  int m_model = 0;
  float m_value = 0.0f;
  double m_last_ms = 0.0;
  float m_countdown = 0.0f;
  float m_target = 0.0f;
  bool m_open_phase = false;
  std::uint32_t m_random = 2463534242u;
};

/// The process-wide record.
VoiceLipSync& GetVoiceLipSync();
/// GetVoiceLipSync().Update(): the frame tick's step before the motion
/// library.
void UpdateVoiceLipSync();
/// Replaces the hooks; an empty member keeps its default (tests).
void SetVoiceLipSyncHooksForTest(VoiceLipSyncHooks hooks);

}  // namespace torvex
