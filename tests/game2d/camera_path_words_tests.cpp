// The follow camera, moving platforms' paths and the platformer's actor words.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "runtime/game2d/maps/follow_camera.h"
#include "runtime/game2d/sprites/platform_path.h"
#include "runtime/game2d/worlds/actor_words.h"

namespace torvex {
namespace {

// The camera and platform checks count in these steps: 18 of them make the 0.3 seconds of a zone
// blend, and 60 make one second.
constexpr float kCameraStep = 1.0f / 60.0f;

TEST(FollowCamera2D, SmoothingAndLookAhead) {
  FollowCamera2D camera;
  camera.SetTuning(0.0f, 0.0f, 0.0f, 0.12f, 0.3f);
  camera.SnapTo({0.0f, 45.0f});
  // The position is the top left corner of a 640 by 360 view, so half the view is taken off the
  // centre.
  EXPECT_EQ(camera.position.x, -320.0f);
  EXPECT_EQ(camera.position.y, -180.0f);  // 45 - 360 / 8 - 180
  camera.Update({100.0f, 45.0f}, 1, true, kCameraStep);
  // The time constant is a third of the smoothing time, 0.12 / 3 = 0.04. The first step therefore
  // covers about 29.4 of the 100 units.
  const float k = kCameraStep / (0.04f + kCameraStep);
  EXPECT_NEAR(k, 0.294f, 1e-3f);
  EXPECT_NEAR(camera.position.x + 320.0f, 100.0f * k, 1e-3f);
  EXPECT_EQ(camera.previousPosition.x, -320.0f);
  camera.smoothTime = 0.0f;
  camera.Update({100.0f, 45.0f}, 1, true, kCameraStep);
  EXPECT_EQ(camera.position.x, 100.0f - 320.0f);

  // Standing still facing right: the followed point settles 32 ahead, the
  // centre only as far as the default dead zone (48 wide) needs.
  FollowCamera2D still;
  still.SnapTo({200.0f, 100.0f});
  for (int i = 0; i < 600; ++i) still.Update({200.0f, 100.0f}, 1, true, kCameraStep);
  // The followed point is 200 + 32 = 232, and half the dead zone is 24, so the centre comes to
  // rest at 232 - 24 = 208.
  EXPECT_NEAR(still.lookOffset, 32.0f, 1e-3f);
  EXPECT_NEAR(still.position.x + 320.0f, 208.0f, 1e-3f);
  // Moving by less than half the dead zone moves nothing.
  FollowCamera2D dead;
  dead.lookAhead = 0.0f;
  dead.SnapTo({200.0f, 100.0f});
  // A move of 23 stays within the half width of 24. At 230 the distance is 30, and the focus
  // follows only by the excess: 200 + 6 = 206.
  dead.Update({223.0f, 100.0f}, 1, true, kCameraStep);
  EXPECT_EQ(dead.trackFocus.x, 200.0f);
  dead.Update({230.0f, 100.0f}, 1, true, kCameraStep);
  EXPECT_EQ(dead.trackFocus.x, 206.0f);

  // Fractions outside 0 to 1 are clamped, so drawing never runs ahead of the last two positions.
  EXPECT_EQ(still.Interpolated(-1.0f).x, still.previousPosition.x);
  EXPECT_EQ(still.Interpolated(2.0f).x, still.position.x);
}

TEST(FollowCamera2D, BoundsAndZones) {
  FollowCamera2D camera;
  camera.SetBounds({0.0f, 0.0f, 320.0f, 2000.0f});
  camera.SnapTo({1000.0f, 500.0f});
  EXPECT_EQ(camera.position.x, -160.0f);  // narrower than the view: centred
  // Zone 9 does not exist, so the bounds apply instead.
  EXPECT_EQ(camera.ClampToZone({5000.0f, 5000.0f}, 9).y, 2000.0f - 360.0f);
  // Empty bounds switch clamping off, and even a negative position passes unchanged.
  camera.SetBounds({});
  EXPECT_EQ(camera.ClampToZone({-77.0f, 5.0f}, -1).x, -77.0f);

  camera.AddZone({0.0f, 0.0f, 800.0f, 600.0f});
  camera.AddZone({100.0f, 100.0f, 800.0f, 600.0f});
  camera.AddZone({5000.0f, 0.0f, 0.0f, 600.0f});  // empty: never holds
  // The point lies in both zones; the one added first wins.
  EXPECT_EQ(camera.ZoneAt({150.0f, 150.0f}), 0);
  EXPECT_EQ(camera.ZoneAt({850.0f, 150.0f}), 1);
  EXPECT_EQ(camera.ZoneAt({850.0f, 100.0f}), -1);  // on the top edge
  EXPECT_EQ(camera.ZoneAt({5000.0f, 10.0f}), -1);
  camera.ClearZones();
  EXPECT_EQ(camera.zone, -1);

  // Entering a zone blends along smoothstep over zoneBlendTime.
  FollowCamera2D blend;
  blend.SetTuning(0.0f, 0.0f, 0.0f, 0.0f, 0.3f);
  blend.AddZone({1000.0f, 0.0f, 2000.0f, 1000.0f});
  blend.SnapTo({900.0f, 500.0f});
  const CameraPoint2D from = blend.position;
  // The wanted left edge is 1100 - 320 = 780, but the zone starts at 1000, so the blend ends
  // there. The height of 275 fits the zone as it is.
  const CameraPoint2D to = blend.ClampToZone({1100.0f - 320.0f, 500.0f - 45.0f - 180.0f}, 0);
  ASSERT_EQ(to.x, 1000.0f);
  for (int i = 1; i <= 18; ++i) {
    blend.Update({1100.0f, 500.0f}, 1, true, kCameraStep);
    // The share of blend time gone by, worked out apart from the camera. After 9 of 18 steps it is
    // 0.5, and smoothstep leaves that at 0.5.
    float s = 1.0f - (0.3f - kCameraStep * static_cast<float>(i)) / 0.3f;
    s = s * s * (3.0f - 2.0f * s);
    ASSERT_EQ(blend.zone, 0);
    EXPECT_NEAR(blend.position.x, from.x + (to.x - from.x) * s, 1e-2f) << i;
  }
  EXPECT_NEAR(blend.position.x, to.x, 1e-2f);

  // Another zone entered during a blend starts again from where the view is.
  blend.AddZone({3000.0f, 0.0f, 2000.0f, 1000.0f});
  // Leaving the zone starts a blend of its own. One step later the view is still under way, so the
  // next zone is entered in mid-blend.
  blend.Update({900.0f, 500.0f}, 1, true, kCameraStep);
  ASSERT_EQ(blend.zone, -1);
  const CameraPoint2D midway = blend.position;
  blend.Update({3100.0f, 500.0f}, 1, true, kCameraStep);
  EXPECT_EQ(blend.zone, 1);
  EXPECT_NEAR(blend.blendFrom.x, midway.x, 1e-3f);
  EXPECT_NEAR(blend.blendLeft, 0.3f - kCameraStep, 1e-6f);
}

TEST(PlatformPath, PointListsAndWaits) {
  std::vector<PathPoint2D> points;
  ASSERT_TRUE(ParsePointList("0,0  100,0", points));
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(points[1].x, 100.0f);
  // A failed parse must leave the output alone: the two points read above stay and are used for
  // the path below.
  for (const char* bad : {"0,0,100,0", "", "  ", "0,0 5", "1,x"}) {
    EXPECT_FALSE(ParsePointList(bad, points)) << bad;
    EXPECT_EQ(points.size(), 2u) << bad;
  }

  PlatformPathDef def;
  def.points = points;
  def.speed = 50.0f;
  def.wait = 1.0f;
  PlatformPathPose pose;
  PlatformPath path;
  path.Reset(def, pose);
  struct Mark {
    int step;
    float x;
  };
  // 2 s out, 1 s wait, 2 s back, then waiting at the start again.
  const std::vector<Mark> marks = {{60, 50.0f}, {120, 100.0f}, {180, 100.0f}, {240, 50.0f}, {300, 0.0f},
                                   {330, 0.0f}};
  std::size_t next = 0;
  for (int step = 1; step <= 330; ++step) {
    path.Step(def, pose, kCameraStep);
    if (next < marks.size() && step == marks[next].step) {
      EXPECT_NEAR(pose.position.x, marks[next].x, 0.05f) << step;
      ++next;
    }
    if (step == 185) {
      EXPECT_LT(pose.position.x, 100.0f);  // gone after the wait
    }
    if (step == 175) {
      EXPECT_EQ(pose.position.x, 100.0f);
    }
  }
  EXPECT_EQ(pose.velocity.x, 0.0f);

  // A loop goes from the last point back to the first and waits at both;
  // equal neighbours are passed without time or wait.
  PlatformPathDef loop;
  loop.points = {{0, 0}, {0, 0}, {10, 0}, {10, 10}};
  loop.speed = 10.0f;
  loop.wait = 0.5f;
  loop.loop = true;
  path.Reset(loop, pose);
  struct LoopMark {
    float dt, x, y;
  };
  const float back = 10.0f - 10.0f / 1.41421356f;
  // The diagonal home is 14.14 long. After 1 second 4.14 remain, which take 0.414 seconds, so
  // 0.086 of the wait is used up in that step. The last step waits the other 0.414 and moves 0.086
  // * 10, about 0.86.
  for (const LoopMark& m : {LoopMark{0.5f, 5.0f, 0.0f}, LoopMark{1.5f, 10.0f, 10.0f}, LoopMark{0.5f, 10.0f, 10.0f},
                            LoopMark{1.0f, back, back}, LoopMark{0.5f, 0.0f, 0.0f}, LoopMark{0.5f, 0.858f, 0.0f}}) {
    path.Step(loop, pose, m.dt);
    EXPECT_NEAR(pose.position.x, m.x, 2e-3f);
    EXPECT_NEAR(pose.position.y, m.y, 2e-3f);
  }

  // One point, no speed or disabled: nothing moves.
  for (int which = 0; which < 3; ++which) {
    PlatformPathDef d = def;
    if (which == 0) d.points.resize(1);
    if (which == 1) d.speed = 0.0f;
    PlatformPathPose p;
    PlatformPath still;
    still.Reset(d, p);
    p.enabled = which != 2;
    still.Step(d, p, kCameraStep);
    EXPECT_EQ(p.position.x, 0.0f);
    EXPECT_EQ(p.previousPosition.x, p.position.x);
  }
}

TEST(ActorWords, KindsBehavioursAndAnimStates) {
  std::uint32_t flags = 99;
  EXPECT_TRUE(ParseBehaviorFlags("WALK + JUMP", flags));
  EXPECT_EQ(flags, 3u);
  // The empty piece between the two plus signs is skipped. Walk is 1 and shoot is 16, so the
  // result is 17.
  EXPECT_TRUE(ParseBehaviorFlags("walk++shoot", flags));
  EXPECT_EQ(flags, 17u);
  EXPECT_TRUE(ParseBehaviorFlags("", flags));
  EXPECT_EQ(flags, 0u);
  flags = 5;
  // One unknown word refuses the whole text, and flags keeps 5 instead of the 1 that "walk" alone
  // would give.
  EXPECT_FALSE(ParseBehaviorFlags("walk+run", flags));
  EXPECT_EQ(flags, 5u);

  std::int32_t kind = -7;
  EXPECT_TRUE(ParseActorKind(" NPC\t", kind));
  EXPECT_EQ(kind, 3);
  EXPECT_TRUE(ParseActorKind("prop", kind));
  EXPECT_EQ(kind, 4);
  kind = -7;
  // Spaces and tabs around a word are trimmed, but a line feed or a no-break space is not.
  for (const char* unknown : {"player", "\xC2\xA0npc", "npc\n", ""}) {
    EXPECT_FALSE(ParseActorKind(unknown, kind)) << unknown;
  }
  EXPECT_EQ(kind, -7);

  std::int32_t state = -1;
  EXPECT_TRUE(ParseAnimState("on", state));
  EXPECT_EQ(state, 8);
  EXPECT_TRUE(ParseAnimState("Idle ", state));
  EXPECT_EQ(state, 0);
  EXPECT_FALSE(ParseAnimState("walk", state));
  EXPECT_EQ(state, 0);
}

}  // namespace
}  // namespace torvex
