// Joints: the rope, the ball with a cone and the hinge, the script's
// arguments, and joined bodies that do not collide.
#include <gtest/gtest.h>

#include <cmath>

#include "physics_fixture.h"

namespace vk3d {
namespace {

using physics_test::Box;
using physics_test::Sphere;
using physics_test::World;

constexpr float kSubstep = 1.0f / 120.0f;

TEST(PhysicsJointTest, ScriptArguments) {
  // addJoint(1, 3, 0, ..., limit 0): a rope of 1.0 from body 3 to a world point.
  const JointDesc3D rope = ScriptJointDesc(1, 3, 0, {0, 0.5f, 0}, {1, 5, 1}, 0, {0, 1, 0});
  EXPECT_EQ(rope.type, JointType3D::Distance);
  EXPECT_FLOAT_EQ(rope.maxDistance, 1);
  EXPECT_EQ(rope.bodyA, 3);
  EXPECT_EQ(rope.anchorB, (Vec3{1, 5, 1}));
  const struct {
    int type;
    float limit;
    Vec3 axis;
    JointType3D expected_type;
    Vec3 expected_axis;
    float cone;
  } cases[] = {
      {0, 50, {0, 0, 0}, JointType3D::Ball, {0, 1, 0}, 50},
      {2, 10, {0, 0, 3}, JointType3D::Hinge, {0, 0, 1}, 10},
      {9, 0, {1e-7f, 0, 0}, JointType3D::Ball, {0, 1, 0}, 0},
  };
  for (const auto& c : cases) {
    const JointDesc3D d = ScriptJointDesc(c.type, 1, 2, {}, {}, c.limit, c.axis);
    EXPECT_EQ(d.type, c.expected_type) << c.type;
    EXPECT_EQ(d.axis, c.expected_axis) << c.type;
    EXPECT_FLOAT_EQ(d.coneDegrees, c.cone) << c.type;
    EXPECT_FLOAT_EQ(d.maxDistance, 1) << c.type;
  }
  EXPECT_FLOAT_EQ(ScriptJointDesc(1, 1, 0, {}, {}, 2.5f, {}).maxDistance, 2.5f);
}

TEST(PhysicsJointTest, RopeIsSlackWithinItsLengthAndPullsBeyond) {
  PhysicsWorld3D world;
  world.gravity = {};
  const int ball = world.AddBody(Sphere({0, -0.8f, 0}, 0.2f));
  world.AddJoint(ScriptJointDesc(1, 0, ball, {0, 0, 0}, {0, 0, 0}, 1, {}));
  world.SetBodyVelocity(ball, {0.5f, 0, 0}, {});
  world.SolveJoints(kSubstep);
  EXPECT_EQ(world.FindBody(ball)->linearVelocity, (Vec3{0.5f, 0, 0}));

  // At 1.5 times the length it is pulled back toward the anchor.
  world.SetBodyTransform(ball, {0, -1.5f, 0}, Quaternion{});
  world.SolveJoints(kSubstep);
  EXPECT_GT(world.FindBody(ball)->linearVelocity.y, 0);
  for (int i = 0; i < 240; ++i) world.Step(kSubstep);
  EXPECT_LT(Length(world.FindBody(ball)->position), 1.02f);
}

TEST(PhysicsJointTest, ConeLimitsTheSwingBetweenTheAxes) {
  // A fixed box and a turning box joined at their shared centre.
  const struct {
    float degrees;
    bool held;
  } cases[] = {{40, false}, {60, true}};
  for (const auto& c : cases) {
    PhysicsWorld3D world;
    world.gravity = {};
    const int base = world.AddBody(Box({0, 0, 0}, {0.5f, 0.5f, 0.5f}, 0));
    BodyDesc3D arm = Box({0, 0, 0}, {0.5f, 0.5f, 0.5f});
    const float half = c.degrees * 3.14159265f / 360;
    arm.orientation = Quaternion{0, 0, std::sin(half), std::cos(half)};
    const int moving = world.AddBody(arm);
    world.AddJoint(ScriptJointDesc(0, base, moving, {}, {}, 50, {0, 1, 0}));
    world.SetBodyVelocity(moving, {}, {0, 0, 1});  // opening the angle
    world.SolveJoints(kSubstep);
    const float spin = world.FindBody(moving)->angularVelocity.z;
    if (c.held) {
      EXPECT_LT(spin, 0) << c.degrees;
    } else {
      EXPECT_FLOAT_EQ(spin, 1) << c.degrees;
    }
  }
}

TEST(PhysicsJointTest, HingeKeepsTheAxesAligned) {
  PhysicsWorld3D world;
  world.gravity = {};
  const int base = world.AddBody(Box({0, 0, 0}, {0.5f, 0.5f, 0.5f}, 0));
  const int door = world.AddBody(Box({1, 0, 0}, {0.5f, 0.5f, 0.1f}));
  world.AddJoint(ScriptJointDesc(2, base, door, {0.5f, 0, 0}, {-0.5f, 0, 0}, 0, {0, 1, 0}));
  // Turning about the hinge axis is free; turning across it is stopped.
  world.SetBodyVelocity(door, {}, {0, 1, 1});
  world.SolveJoints(kSubstep);
  const Vec3 spin = world.FindBody(door)->angularVelocity;
  EXPECT_NEAR(spin.z, 0, 1e-3f);
  EXPECT_GT(spin.y, 0.1f);
}

TEST(PhysicsJointTest, JoinedBodiesDoNotCollideAndRemovalFreesThem) {
  World w;
  const int a = w.physics.AddBody(Sphere({0, 5, 0}, 0.5f));
  const int b = w.physics.AddBody(Sphere({0.5f, 5, 0}, 0.5f));
  const int joint = w.physics.AddJoint(ScriptJointDesc(0, a, b, {0.25f, 0, 0}, {-0.25f, 0, 0}, 0, {}));
  w.physics.Collide();
  EXPECT_TRUE(w.physics.contacts.empty());
  w.physics.DisableJoint(joint);
  w.physics.Collide();
  EXPECT_EQ(w.physics.contacts.size(), 1u);

  // A rope to a fixed point holds its body up until the other body it names
  // is removed; then it stays disabled for good.
  World hang;
  const int weight = hang.physics.AddBody(Sphere({0, -1, 0}, 0.2f));
  const int other = hang.physics.AddBody(Sphere({5, 0, 0}, 0.2f, 0));
  hang.physics.AddJoint(ScriptJointDesc(1, other, weight, {-5, 0, 0}, {}, 1, {}));
  hang.Run(1);
  EXPECT_GT(hang.physics.FindBody(weight)->position.y, -1.1f);
  hang.physics.RemoveBody(other);
  EXPECT_FALSE(hang.physics.joints[0].enabled);
  hang.physics.AddBody(Sphere({5, 0, 0}, 0.2f, 0));
  hang.Run(1);
  EXPECT_LT(hang.physics.FindBody(weight)->position.y, -3);
  EXPECT_FALSE(hang.physics.joints[0].enabled);
}

}  // namespace
}  // namespace vk3d
