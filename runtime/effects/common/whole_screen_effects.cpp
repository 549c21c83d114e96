/*
 * Drives effects on the finished frame by three routes: shakes go to an installed sink, flashes
 * become an overlay on the composed frame, and gamma and colour values go to the render core. A
 * pending shake style waits for the next EffectQuake, which uses it up. The colour setters share
 * one ColorAdjustState; a timed change is only recorded there, and StepColorAdjust must then be
 * called with times from the same clock as EffectClockMs to carry it out.
 */
#include "runtime/effects/common/whole_screen_effects.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

#include "platform/clock.h"
#include "platform/text.h"
#include "runtime/render/frame_composition.h"
#include "runtime/render/render_core.h"
#include "runtime/render/screen_effect_math.h"
#include "runtime/text/message_window.h"
#include "runtime/text/reading_settings.h"

namespace torvex {
namespace {

struct PendingShakeStyle {
  bool set = false;
  int direction = 0, falloff = 0;
};
PendingShakeStyle g_pending_shake;

QuakeSink& Quake() {
  static QuakeSink sink;
  return sink;
}

double EffectClockMs() { return static_cast<double>(NowUs()) / 1000.0; }

void HandOverColorAdjust(const ColorAdjustState& s) {
  RenderCore& core = GetRenderCore();
  core.SetColorAdjust(static_cast<float>(s.current[0]), static_cast<float>(s.current[1]),
                      static_cast<float>(s.current[2]));
  core.SetSepia(static_cast<float>(s.current[3]));
}

// Start and goal are set too, so nothing of a stopped animation remains. The values are handed
// over at once, and the changed flag makes the next StepColorAdjust hand them over again and
// answer true.
void SetAllColorValues(ColorAdjustState& s, const double values[4]) {
  std::copy(values, values + 4, s.current);
  std::copy(values, values + 4, s.start);
  std::copy(values, values + 4, s.goal);
  s.animating = false;
  s.changed = true;
  HandOverColorAdjust(s);
}

}  // namespace

void SetPendingQuakeOptions(int direction, int falloff) {
  g_pending_shake.set = true;
  g_pending_shake.direction = direction >= 0 && direction <= 2 ? direction : 0;
  g_pending_shake.falloff = falloff >= 0 && falloff <= 2 ? falloff : 0;
}

int ParseShakeAxis(std::string_view text) {
  const std::string w = AsciiToLower(text);
  if (w.empty() || w == "both" || w == "xy" || w == "hv") return 0;
  if (w == "h" || w == "x" || w == "horizontal" || w == "yoko") return 1;
  if (w == "v" || w == "y" || w == "vertical" || w == "tate") return 2;
  return -1;
}

// The digits are not the returned codes: "1" gives 0 and "0" gives 1.
int ParseDecayCurve(std::string_view text) {
  const std::string w = AsciiToLower(text);
  if (w.empty() || w == "linear" || w == "1") return 0;
  if (w == "none" || w == "0" || w == "flat") return 1;
  if (w == "fast" || w == "2" || w == "sharp") return 2;
  return -1;
}

void EffectQuake(int ms, int strength) {
  // Taken and cleared before any check, so a call that only stops a shake, or finds no sink, uses
  // the style up too.
  const PendingShakeStyle style = g_pending_shake.set ? g_pending_shake : PendingShakeStyle{};
  g_pending_shake = PendingShakeStyle{};
  int scaled = 0;
  if (ms > 0) {
    const double percent = ReadingSettings::Instance().fxShake;
    // Adding 0.5 before the cut rounds: 50 % of 5 gives 3, while 10 % of 4 gives 0 and so stops
    // the shake.
    scaled = static_cast<int>(percent / 100.0 * strength + 0.5);
  }
  if (!Quake()) return;
  if (scaled > 0) {
    Quake()(ms, scaled, style.direction, style.falloff);
  } else {
    Quake()(0, 0, style.direction, style.falloff);
  }
}

void SetQuakeSink(QuakeSink sink) { Quake() = std::move(sink); }

void EffectFlash(int ms, int red, int green, int blue) {
  const double strength = ReadingSettings::Instance().fxFlash / 100.0;
  if (ms <= 0 || !(strength > 0)) return;
  const auto b = static_cast<std::uint8_t>(std::clamp(blue, 0, 255));
  const auto g = static_cast<std::uint8_t>(std::clamp(green, 0, 255));
  const auto r = static_cast<std::uint8_t>(std::clamp(red, 0, 255));
  const auto a = static_cast<std::uint8_t>(std::min(255.0, strength * 255.0 + 0.5));
  // Four equal pixels of 4 bytes in B, G, R, A order, hence 8 bytes a row. The setting acts
  // through alpha alone: 50 % gives 128.
  const std::uint8_t pixels[16] = {b, g, r, a, b, g, r, a, b, g, r, a, b, g, r, a};
  SetOverlayOwner("閃光");
  ComposedFrameTarget& target = GetComposedFrameTarget();
  if (!target.SetOverlayPixelsBgra32(pixels, 2, 2, 8)) return;
  target.SetOverlayWithSystemUi(true);
  target.SetOverlayTiming(0, 0, 0, ms);  // full strength at once, then fading out
}

double SetGamma(double gamma) {
  if (!(gamma > 0.0)) gamma = 1.0;  // also NaN
  gamma = std::clamp(gamma, 0.1, 4.0);
  GetRenderCore().SetGamma(static_cast<float>(gamma));
  return gamma;
}

ColorAdjustState& GetColorAdjustState() {
  static ColorAdjustState state;
  return state;
}

void SetColorAdjust(double brightness, double contrast, double saturation) {
  ColorAdjustState& s = GetColorAdjustState();
  // SetAllColorValues ends the animation, so keeping the current sepia would leave it stuck on the
  // way to its goal.
  const double values[4] = {brightness, contrast, saturation, s.animating ? s.goal[3] : s.current[3]};
  SetAllColorValues(s, values);
}

void ColorAdjustTo(double brightness, double contrast, double saturation, double sepia, int ms) {
  ColorAdjustState& s = GetColorAdjustState();
  const double values[4] = {brightness, contrast, saturation, sepia};
  if (ms <= 0) {
    SetAllColorValues(s, values);
    return;
  }
  std::copy(values, values + 4, s.goal);
  // Starting from the current values lets a call during an animation continue without a jump.
  std::copy(s.current, s.current + 4, s.start);
  s.startMs = EffectClockMs();
  s.durationMs = ms;
  s.animating = true;
}

bool StepColorAdjust(double now_ms) {
  ColorAdjustState& s = GetColorAdjustState();
  if (!s.animating && !s.changed) return false;
  if (s.animating) {
    // The end is compared as the sum itself: when start and end lie on two
    // sides of a power of two, (start + duration) - start can come out a
    // hair under the duration, and a finished animation would go on.
    if (now_ms >= s.startMs + s.durationMs) {
      std::copy(s.goal, s.goal + 4, s.current);
      s.animating = false;
    } else {
      // A time before the start counts as 0; 100 ms into 400 gives 0.25 before easing.
      const double h = std::clamp((now_ms - s.startMs) / s.durationMs, 0.0, 1.0);
      const double f = EvaluateEasing(EasingCurve::kSmoothStep, static_cast<float>(h));
      for (int i = 0; i < 4; ++i) s.current[i] = s.start[i] + (s.goal[i] - s.start[i]) * f;
    }
  }
  s.changed = false;
  HandOverColorAdjust(s);
  return true;
}

}  // namespace torvex
