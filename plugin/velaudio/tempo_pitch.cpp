/*
 * Limits player settings to fixed ranges; NaN needs its own test because std::clamp passes it
 * through, while in ClampTempo it fails the comparison.
 */
#include "plugin/velaudio/tempo_pitch.h"

#include <algorithm>
#include <cmath>

namespace velaudio {

float ClampVolume(float volume) { return std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f); }
float ClampPan(float pan) { return std::isnan(pan) ? 0.0f : std::clamp(pan, -1.0f, 1.0f); }
float ClampTempo(float tempo) { return tempo > 0.0f ? std::clamp(tempo, 0.25f, 4.0f) : 1.0f; }
float ClampPitch(float semitones) { return std::isnan(semitones) ? 0.0f : std::clamp(semitones, -24.0f, 24.0f); }

}  // namespace velaudio
