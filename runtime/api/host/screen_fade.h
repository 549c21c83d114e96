// The screen fade that the render core draws above the message frame, and
// the screen copy that the battle effects' screen shatter breaks into
// pieces. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace torvex {

/// Starts the fade to (r, g, b); a fade without fade-out that starts while
/// the screen is already fully covered skips its fade-in. Answers the
/// fade-in used.
int ShowScreenFade(int r, int g, int b, int fade_in_ms, int hold_ms, int fade_out_ms);

/// Drops the previous shatter, copies the composed screen and fills the
/// shatter state (duration clamped to 200..5000 ms, timed on the
/// freeze-aware effect clock, over a backdrop of `backdrop_rgb` when
/// `backdrop`, cracks in `crack_colour`); false, with nothing kept, when the
/// screen cannot be copied.
bool CaptureShatterScreen(const std::string& name, float impact_x, float impact_y, int pieces, std::uint32_t seed,
                          int duration_ms, bool backdrop, std::uint32_t backdrop_rgb, std::uint32_t crack_colour);
/// Drops the shatter and its screen copy; recomposes when a copy was held.
void ClearShatterScreen();

}  // namespace torvex
