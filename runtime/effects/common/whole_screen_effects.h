// Effects over the whole finished frame: the flash, the quake, the gamma and
// the colour adjustment with its timed variant. The player weakens or turns
// off flashes and shakes with the settings fxFlash and fxShake (percent).
// Main thread only.
#pragma once

#include <functional>
#include <string_view>

namespace torvex {

/// Direction 0 both axes, 1 horizontal, 2 vertical; falloff 0 linear,
/// 1 none, 2 fast; other values count as 0. The next EffectQuake takes them
/// and clears them.
void SetPendingQuakeOptions(int direction, int falloff);
/// Shake axis names (any case): 0 both ("both", "xy", "hv", empty), 1
/// horizontal ("h", "x", "horizontal", "yoko"), 2 vertical ("v", "y",
/// "vertical", "tate"); -1 for any other word.
int ParseShakeAxis(std::string_view text);
/// Shake falloff names (any case): 0 linear ("linear", "1", empty), 1 none
/// ("none", "0", "flat"), 2 fast ("fast", "2", "sharp"); -1 for any other.
int ParseDecayCurve(std::string_view text);
/// Strength in pixels scaled by fxShake (rounded): starts a shake of `ms`
/// through the installed sink when both are above 0, else stops the running
/// shake. Direction and falloff are the pending ones, else 0 and 0.
void EffectQuake(int ms, int strength);
/// The frame composition's shake: a strength of 0 or an `ms` of 0 stops it.
using QuakeSink = std::function<void(int ms, int strength, int direction, int falloff)>;
/// Null leaves EffectQuake without effect.
void SetQuakeSink(QuakeSink sink);

/// The colour (each part kept in 0..255) over the whole screen at once, at
/// the strength of fxFlash, fading out over `ms`; nothing for an `ms` of 0
/// or less or with flashes turned off.
void EffectFlash(int ms, int red, int green, int blue);

/// Not above 0 (or not a number) becomes 1; then kept in 0.1..4 and handed
/// to the render core. Answers the stored value.
double SetGamma(double gamma);

/// The colour adjustment, each set in the order brightness (added, 0 none),
/// contrast (1 none), saturation (1 none, 0 grey) and sepia (0 none, 1 full).
struct ColorAdjustState {
  double current[4] = {0, 1, 1, 0};
  double start[4] = {0, 1, 1, 0};
  double goal[4] = {0, 1, 1, 0};
  double startMs = 0;  ///< NowUs in milliseconds
  int durationMs = 0;
  bool animating = false;
  bool changed = false;
};
ColorAdjustState& GetColorAdjustState();
/// Sets brightness, contrast and saturation at once; the sepia kept is the
/// goal's while an animation runs, else the current one.
void SetColorAdjust(double brightness, double contrast, double saturation);
/// Moves to the four values over `ms` (smoothly in and out); at once for 0
/// or less.
void ColorAdjustTo(double brightness, double contrast, double saturation, double sepia, int ms);
/// Steps a running animation to `now_ms` and hands changed values to the
/// render core; answers whether it did.
bool StepColorAdjust(double now_ms);

}  // namespace torvex
