// Small host operations beside the image layers: the background
// transitions of the Transition object, the camera reset and clamp, and the
// guide cover queries of the timed scenario wait. Main thread only.
#pragma once

#include <cstdint>
#include <string>

namespace torvex {

/// Shows `path` on background layer 0 through the rule image over
/// `duration_ms` (at once when effects are off or the duration is 0) and
/// waits for it; false when the transition cannot start.
bool TransitionRule(const std::string& path, int duration_ms, const std::string& rule, int vague);
/// Cross-fades background layer 0 to `path` over `duration_ms` and waits.
bool TransitionCrossfade(const std::string& path, int duration_ms);
/// Fades the screen to the colour, changes the background, fades back.
bool TransitionFadeThrough(const std::string& path, int duration_ms, int r, int g, int b);

/// Camera.reset: x 0, y 0, zoom 1, rotation 0; a running quake stops.
void ResetCameraView();
void SetCameraClampToBackground(bool on);
bool IsCameraClampedToBackground();

/// The guide cover is the scene veil of the message window's curtains
/// (ShowSceneVeil), which keeps whether it is up and since when.
bool IsGuideCoverShown();
/// Up for more than 399 ms at `now_ms` (NowMs).
bool GuideCoverSettled(std::uint64_t now_ms);

}  // namespace torvex
