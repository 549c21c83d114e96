// The tweens' easing curves and names, and the tween list's groups: what
// CollectFinished reports, removal, remapping and the capacity.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "runtime/game2d/sprites/tweens.h"

namespace torvex {
namespace {

// The curves in their usual published forms.
double ReferenceEase(int ease, double t) {
  constexpr double c1 = 1.70158, c3 = c1 + 1, c4 = 2 * 3.14159265358979323846 / 3, n1 = 7.5625, d1 = 2.75;
  switch (ease) {
    case 0: return t;
    case 1: return t * t;
    case 2: return 1 - (1 - t) * (1 - t);
    case 3: return t < 0.5 ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2) / 2;
    case 4: return t * t * t;
    case 5: return 1 - std::pow(1 - t, 3);
    case 6: return t < 0.5 ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3) / 2;
    case 7: return c3 * t * t * t - c1 * t * t;
    case 8: return 1 + c3 * std::pow(t - 1, 3) + c1 * std::pow(t - 1, 2);
    case 9:
      if (t < 1 / d1) return n1 * t * t;
      if (t < 2 / d1) return n1 * (t - 1.5 / d1) * (t - 1.5 / d1) + 0.75;
      if (t < 2.5 / d1) return n1 * (t - 2.25 / d1) * (t - 2.25 / d1) + 0.9375;
      return n1 * (t - 2.625 / d1) * (t - 2.625 / d1) + 0.984375;
    case 10: return std::pow(2, -10 * t) * std::sin((t * 10 - 0.75) * c4) + 1;
    default: return 0;
  }
}

TEST(Easing, TwelveCurvesMatchTheirFormulasAndEndsAndNamesRead) {
  const char* names[] = {"linear",       "in_quad", "out_quad", "in_out_quad", "in_cubic",    "out_cubic",
                         "in_out_cubic", "in_back", "out_back", "out_bounce",  "out_elastic", "step"};
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (int ease = 0; ease < kEaseCount; ++ease) {
    std::int32_t read = -1;
    ASSERT_TRUE(ParseEaseName(std::string(" ") + names[ease] + "\t", read));
    EXPECT_EQ(read, ease);
    for (int i = 1; i < 100; ++i) {
      const float t = static_cast<float>(i) / 100.0f;
      EXPECT_NEAR(game2d::Ease(ease, t), ReferenceEase(ease, t), 2e-7) << names[ease] << " " << t;
    }
    for (const auto& [x, expected] : {std::pair{0.0f, 0.0f}, {-1.0f, 0.0f}, {nan, 0.0f}, {1.0f, 1.0f}, {1.5f, 1.0f}}) {
      EXPECT_EQ(game2d::Ease(ease, x), expected) << names[ease] << " " << x;
    }
  }
  EXPECT_EQ(game2d::Ease(kEaseStep, 0.999f), 0.0f);
  EXPECT_EQ(game2d::Ease(42, 0.25f), 0.25f) << "an unknown code is linear";
  const double dip = 2 * 1.70158 / (3 * 2.70158);
  EXPECT_LT(game2d::Ease(7, static_cast<float>(dip)), 0.0f);
  EXPECT_GT(game2d::Ease(8, 0.7f), 1.0f);
  EXPECT_NEAR(game2d::Ease(10, 0.1f), 0.5 * std::sin(0.25 * 2 * 3.14159265358979323846 / 3) + 1, 1e-6);

  std::int32_t read = -1;
  EXPECT_TRUE(ParseEaseName(" Out_Bounce ", read));
  EXPECT_EQ(read, 9);
  EXPECT_TRUE(ParseEaseName("", read));
  EXPECT_EQ(read, 0);
  read = 4;
  EXPECT_FALSE(ParseEaseName("bounce", read));
  EXPECT_EQ(read, 4);
}

TweenEntry Entry(std::int32_t object, std::int32_t property, std::int32_t group, float duration) {
  TweenEntry e;
  e.object = object;
  e.property = property;
  e.group = group;
  e.duration = duration;
  return e;
}

std::vector<std::int32_t> ObjectsOf(const TweenList& list) {
  std::vector<std::int32_t> out;
  for (const TweenEntry& e : list.Items()) out.push_back(e.object);
  return out;
}

TEST(TweenList, AGroupIsReportedOnceByItsLastEntry) {
  TweenList list;
  list.Add(Entry(1, 0, 7, 1));
  list.Add(Entry(2, 1, 7, 1));
  list.Add(Entry(3, 0, 8, 5));
  for (TweenEntry& e : list.Items()) e.elapsed = 1;
  std::vector<TweenEntry> finished;
  list.CollectFinished(finished);
  ASSERT_EQ(finished.size(), 1u);
  EXPECT_EQ(finished[0].object, 2);
  EXPECT_EQ(ObjectsOf(list), (std::vector<std::int32_t>{3}));

  // The first of the group removed earlier: the second still reports it.
  TweenList removed;
  removed.Add(Entry(1, 0, 7, 1));
  removed.Add(Entry(2, 1, 7, 1));
  EXPECT_EQ(removed.RemoveObjectProperty(1, 0), 1);
  EXPECT_EQ(removed.RemoveObjectProperty(2, 0), 0);
  removed.Items()[0].elapsed = 1;
  finished.clear();
  removed.CollectFinished(finished);
  ASSERT_EQ(finished.size(), 1u);
  EXPECT_EQ(finished[0].object, 2);

  // A group whose only entry is removed is never reported.
  TweenList gone;
  gone.Add(Entry(4, 0, 9, 0));
  EXPECT_EQ(gone.RemoveObject(4), 1);
  EXPECT_EQ(gone.GroupCount(9), 0);
  finished.clear();
  gone.CollectFinished(finished);
  EXPECT_TRUE(finished.empty());
}

TEST(TweenList, RemapKeepsOrderAndCapacityAndGroupIds) {
  TweenList list;
  for (std::int32_t object : {0, 1, 2, 5, -1}) list.Add(Entry(object, 0, 3, 1));
  list.RemapObjects({0, -1, 1});
  EXPECT_EQ(ObjectsOf(list), (std::vector<std::int32_t>{0, 1})) << "deleted, unmapped and negative objects go";
  EXPECT_EQ(list.GroupCount(3), 2);
  EXPECT_EQ(list.CountForObject(1), 1);

  TweenList full;
  for (std::size_t i = 0; i < TweenList::kMaxTweens; ++i) ASSERT_TRUE(full.Add(Entry(0, 0, 1, 1)));
  EXPECT_FALSE(full.Add(Entry(0, 0, 2, 1)));
  EXPECT_EQ(full.Size(), TweenList::kMaxTweens);
  EXPECT_EQ(full.GroupCount(1), 4096);
  EXPECT_EQ(full.GroupCount(2), 0) << "the refused entry counts nowhere";

  EXPECT_EQ(full.NextGroupId(), 1);
  EXPECT_EQ(full.NextGroupId(), 2);
  full.Clear();
  EXPECT_EQ(full.Size(), 0u);
  EXPECT_EQ(full.GroupCount(1), 0);
  EXPECT_EQ(full.NextGroupId(), 1);
}

TEST(TweenList, ColoursBlendByChannel) {
  EXPECT_EQ(BlendRgb(0x000000, 0xFF8040, 0.5), 0x804020u);
  EXPECT_EQ(BlendRgb(-5, 2e9, 1), 0xFFFFFFu) << "both ends held to 24 bits";
}

}  // namespace
}  // namespace torvex
