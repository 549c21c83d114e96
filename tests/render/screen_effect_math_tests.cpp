// The one table of ease curves: the Easing script names and ApplyEaseCurve.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "runtime/render/screen_effect_math.h"

namespace torvex::testing {
namespace {

TEST(EaseCurves, NamedCurvesClampTheirArgument) {
  struct Case {
    const char* name;
    float t, value;
  };
  // Inputs outside 0..1 show the clamp: easeInCubic at 2.0 must give 1, where a bare cube would
  // give 8, and at -1.0 it must give 0, not -1.
  const Case cases[] = {
      {"easeOutBounce", 0.5f, 0.765625f}, {"easeOutBounce", 1.0f, 1.0f},   {"easeInCubic", 2.0f, 1.0f},
      {"easeInCubic", -1.0f, 0.0f},       {"easeOutElastic", 0.0f, 0.0f},  {"easeOutElastic", 1.0f, 1.0f},
      {"easeInOutCubic", 0.75f, 0.9375f}, {"easeOutBack", 1.0f, 1.0f},     {"easeInOutQuad", 0.25f, 0.125f},
      {"easeOutQuad", 0.5f, 0.75f},       {"linear", 0.3f, 0.3f},
  };
  for (const Case& c : cases) {
    EasingCurve curve = EasingCurve::kLinear;
    ASSERT_TRUE(FindEasingCurve(c.name, &curve)) << c.name;
    EXPECT_FLOAT_EQ(EvaluateEasing(curve, c.t), c.value) << c.name << " " << c.t;
  }
  // Starts at something other than kLinear, so a failed lookup that wrote a linear default would
  // show in the last check.
  EasingCurve curve = EasingCurve::kInQuad;
  EXPECT_FALSE(FindEasingCurve("easeInBounce", &curve));
  EXPECT_FALSE(FindEasingCurve("EaseInQuad", &curve));  // names are exact
  EXPECT_EQ(curve, EasingCurve::kInQuad);
}

TEST(EaseCurves, ApplyEaseCurveKindOneEasesOutAndTwoIn) {
  struct Case {
    int kind;
    float t, value;
  };
  // Kind 1 at 0.5 is 1 - 0.5^3 = 0.875, kind 2 is 0.5^3 = 0.125, and kind 3 at 0.25 matches 3t^2 -
  // 2t^3 = 0.15625. Kinds 0 and 7 give t back, and NaN must come out as 0.
  const Case cases[] = {
      {1, 0.5f, 0.875f}, {2, 0.5f, 0.125f}, {3, 0.25f, 0.15625f}, {0, 0.4f, 0.4f}, {7, 0.4f, 0.4f},
      {1, 0.0f, 0.0f},   {2, 1.0f, 1.0f},   {3, -2.0f, 0.0f},     {1, 5.0f, 1.0f}, {2, NAN, 0.0f},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(ApplyEaseCurve(c.t, c.kind), c.value) << c.kind << " " << c.t;
}

}  // namespace
}  // namespace torvex::testing
