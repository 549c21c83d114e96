// The animation of a shown emote as a pure function of its definition and
// the elapsed time on the freeze-aware clock: nothing is stored between
// frames, so a hit-stop freezes every emote where it stands.
#pragma once

#include <cstdint>

#include "runtime/effects/emotes/emote_model.h"

namespace torvex::emote {

struct EmoteAnimPose {
  float dx = 0, dy = 0;  ///< design pixels, dy positive downwards
  float scale = 1;
  float rotation = 0;  ///< radians
  float alpha = 1;
};

/// The pose of the definition's animations `elapsedMs` after the start,
/// with the default fade-in and the fade-out before `lifeMs` (0: endless).
/// `amplitude` is the drawn height the movements are measured in. With the
/// animation switch off the pose is neutral.
EmoteAnimPose EvaluateEmoteAnim(const EmoteDef& def, double elapsedMs, std::int32_t lifeMs, float amplitude,
                                bool animEnabled, float flashStrength);

}  // namespace torvex::emote
