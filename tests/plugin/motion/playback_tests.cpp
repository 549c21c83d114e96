// Motion playback, curves, cross-fades and expressions.
#include <gtest/gtest.h>

#include "plugin/motion/manager/playback.h"

namespace velmotion {
namespace {

// A key lists its time, value, two tangents and the stepped flag. Tangents of 0 ask for automatic
// ones.
MotionCurve Curve(std::initializer_list<Keyframe> keys, const char* param = "P") { return {param, keys}; }

TEST(Curves, LinearSteppedAndHermite) {
  const MotionCurve two = Curve({{0, 0, 0, 0, false}, {1000, 10, 0, 0, false}});
  EXPECT_FLOAT_EQ(EvaluateCurve(two, 500), 5.0f);
  // Times before the first key or after the last clamp to the value at that end.
  EXPECT_EQ(EvaluateCurve(two, -5), 0.0f);
  EXPECT_EQ(EvaluateCurve(two, 2000), 10.0f);
  const MotionCurve stepped = Curve({{0, 0, 0, 0, true}, {1000, 10, 0, 0, false}});
  // A stepped key holds its value until the time of the next key is reached.
  EXPECT_EQ(EvaluateCurve(stepped, 999), 0.0f);
  EXPECT_EQ(EvaluateCurve(stepped, 1000), 10.0f);
  EXPECT_EQ(EvaluateCurve(MotionCurve{}, 5), 0.0f);
  // Three keys, automatic tangents: m0 = (20 - 0) / 200 at the middle key, m1 stays 0 at the last.
  const MotionCurve three = Curve({{0, 0, 0, 0, false}, {100, 10, 0, 0, false}, {200, 20, 0, 0, false}});
  // Halfway between the last two keys: 0.5 * 10 + 0.125 * 100 * 0.1 + 0.5 * 20 = 16.25.
  EXPECT_NEAR(EvaluateCurve(three, 150), 16.25f, 1e-4f);
}

// "loop" and "zero" hold constant values, 4 and 0, so the results below show the fade weights
// directly.
MotionModel Model() {
  MotionModel m;
  m.parameters.push_back({"P", 0.0f, -100.0f, 100.0f});
  m.motions.push_back({"once", 1000, false, 0, 0, {Curve({{0, 10, 0, 0, false}, {1000, 20, 0, 0, false}})}});
  m.motions.push_back({"loop", 1000, true, 200, 0, {Curve({{0, 4, 0, 0, false}})}});
  m.motions.push_back({"zero", 1000, true, 0, 0, {Curve({{0, 0, 0, 0, false}})}});
  m.expressions.push_back({"add", 100, 0, {{"Q", 1, 1}}});
  return m;
}

TEST(Playback, NonLoopingMotionFinishesAndKeepsItsLastValue) {
  const MotionModel m = Model();
  PlaybackState s;
  ParameterValues values;
  EXPECT_FALSE(PlayMotion(&s, m, "missing", 1));
  ASSERT_TRUE(PlayMotion(&s, m, "once", 2));
  // Five steps of 100 ms at speed 2 make 1000 ms, exactly the motion's length.
  for (int i = 0; i < 5; ++i) UpdateMotion(&s, m, 100, &values);
  EXPECT_TRUE(s.current.finished);
  EXPECT_FALSE(s.current.playing);
  EXPECT_EQ(values["P"], 20.0f);
  UpdateMotion(&s, m, 100, &values);
  EXPECT_EQ(values["P"], 20.0f);
}

TEST(Playback, LoopingFadeInRestartsAfterEachWrap) {
  const MotionModel m = Model();
  PlaybackState s;
  ParameterValues values;
  ASSERT_TRUE(PlayMotion(&s, m, "loop", 1));
  // The motion's own fade-in of 200 ms counts, not the 300 passed in: 100 / 200 = 0.5.
  EXPECT_FLOAT_EQ(AdvanceMotionSlot(&s.current, m, 100, 300), 0.5f);
  EXPECT_FLOAT_EQ(AdvanceMotionSlot(&s.current, m, 150, 300), 1.0f);
  EXPECT_NEAR(AdvanceMotionSlot(&s.current, m, 760, 300), 0.05f, 1e-4f);  // wrapped to 10 ms
}

TEST(Playback, CrossFadeAveragesAndDefaultFade) {
  const MotionModel m = Model();
  PlaybackState s;
  ParameterValues values;
  ASSERT_TRUE(PlayMotionEx(&s, m, "zero", 1, -1, -1, -1));  // nothing plays: only the fade-in
  EXPECT_EQ(s.fading.motion, -1);
  // "zero" has a fade-in of 0 and none was asked for, so the default of 300 ms applies.
  EXPECT_EQ(s.current.fadeIn, 300.0f);
  UpdateMotion(&s, m, 300, &values);
  ASSERT_TRUE(PlayMotionEx(&s, m, "loop", 1, -1, 100, 1));  // the motion's own fade-in: 200
  EXPECT_TRUE(s.fading.fadingOut);
  EXPECT_EQ(s.fading.fadeOut, 100.0f);
  UpdateMotion(&s, m, 50, &values);  // fading 0.5 at 0, current 0.25 at 4
  // The weighted average is scaled by the total weight, 0.75, which gives 1.0 here.
  EXPECT_NEAR(values["P"], 0.75f * (0.5f * 0 + 0.25f * 4) / 0.75f, 1e-4f);
  s = PlaybackState();
  ASSERT_TRUE(PlayMotionEx(&s, m, "loop", 1, 400, -1, 1));
  UpdateMotion(&s, m, 100, &values);  // a single motion at weight 0.25
  EXPECT_NEAR(values["P"], 0.25f * 4, 1e-4f);
  StopMotionFade(&s, 100);
  EXPECT_FALSE(s.current.playing);
  // The stopped motion moves to the fading slot to run out; StopMotion clears that slot at once.
  EXPECT_TRUE(s.fading.fadingOut);
  StopMotion(&s);
  EXPECT_EQ(s.fading.motion, -1);
}

TEST(Playback, ExpressionsFadeAndAdditiveKeepsGrowing) {
  const MotionModel m = Model();
  PlaybackState s;
  ParameterValues values;
  EXPECT_FALSE(SetExpression(&s, m, "none"));
  ASSERT_TRUE(SetExpression(&s, m, "add"));
  UpdateExpression(&s, m, 50, &values);
  // Halfway through the 100 ms fade-in the weight is 0.5, so 0.5 * 1 is added.
  EXPECT_FLOAT_EQ(values["Q"], 0.5f);
  UpdateExpression(&s, m, 50, &values);
  UpdateExpression(&s, m, 50, &values);
  // Each update adds to the value already in the map: 0.5 + 1 + 1 = 2.5. A caller that wants a
  // steady offset must reset the values before each update.
  EXPECT_FLOAT_EQ(values["Q"], 2.5f);
  s.expressionTarget = 0;  // fadeOut 0: dropped at the next update
  UpdateExpression(&s, m, 16, &values);
  EXPECT_FALSE(s.expressionActive);
  // Dropping the expression does not take back what it added.
  EXPECT_FLOAT_EQ(values["Q"], 2.5f);
}

}  // namespace
}  // namespace velmotion
