// The screen fade that the render core draws above the message frame.
// Main thread only.
#pragma once

namespace torvex {

/// Starts the fade to (r, g, b); a fade without fade-out that starts while
/// the screen is already fully covered skips its fade-in. Answers the
/// fade-in used.
int ShowScreenFade(int r, int g, int b, int fade_in_ms, int hold_ms, int fade_out_ms);

}  // namespace torvex
