// The players' setting rules and their tempo and pitch processor (the
// shared stretcher of the platform layer). No lock: the owner calls the
// processor and writes its settings under its own lock.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/tempo_pitch_stretch.h"

namespace velaudio {

/// The players' setting rules: volume 0..1 (NaN 0), pan -1..1 (NaN 0),
/// tempo 0.25..4 (not above 0: 1), pitch -24..24 semitones (NaN 0).
float ClampVolume(float volume);
float ClampPan(float pan);
float ClampTempo(float tempo);
float ClampPitch(float semitones);

/// The players' processor: the shared stretcher with its defaults (ties
/// to even, double-precision resampler phase).
using TempoPitchProcessor = torvex::TempoPitchStretcher;

}  // namespace velaudio
