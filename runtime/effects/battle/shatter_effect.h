// The shatter effect: the picture breaks into shards flying from an impact
// point in the 1280x720 design space. The overlay form draws glass shards
// and cracks as FX shape items; the screen form breaks a copy of the
// composed frame through a hook the script API host installs, and callers
// fall back to the overlay when it fails. One seed always gives the same
// shards. Main thread only.
#pragma once

#include <cstdint>
#include <string>

namespace torvex::battle {

/// 30 shards and 10 cracks with the defaults of the callers (10 pieces).
/// Pieces are kept in 4..24, ms in 200..5000, the centre in -200..1480 x
/// -200..920 (NaN to -200).
void ShatterOverlay(const std::string& id, float x, float y, int pieces, std::uint32_t seed, std::uint32_t colour,
                    int ms);
/// The screen form through the installed hook; false (the caller draws the
/// overlay) without a hook or when the screen cannot be copied.
bool ShatterScreen(const std::string& id, float x, float y, int pieces, std::uint32_t seed, int ms, bool backdrop,
                   std::uint32_t backdrop_rgb, std::uint32_t crack_colour);
/// Removes a screen shatter and its screen copy (nothing without a hook).
void ClearScreenShatter();

using ScreenShatterHook = bool (*)(const std::string& id, float x, float y, int pieces, std::uint32_t seed, int ms,
                                   bool backdrop, std::uint32_t backdrop_rgb, std::uint32_t crack_colour);
using ScreenShatterClearHook = void (*)();
/// Installed at start-up; nulls remove them.
void SetScreenShatterHooks(ScreenShatterHook shatter, ScreenShatterClearHook clear);

}  // namespace torvex::battle
