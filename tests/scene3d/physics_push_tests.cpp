// A moving capsule pushing bodies: an impulse along the contact normal up
// to the pusher's speed, within its per-frame cap.
#include <gtest/gtest.h>

#include "physics_fixture.h"

namespace vk3d {
namespace {

using physics_test::Box;
using physics_test::Sphere;

TEST(PhysicsPushTest, ImpulseUpToThePushersSpeedWithinTheCap) {
  const float dt = 1.0f / 60.0f;
  const Capsule3D pusher{{0, 0.35f, 0}, {0, 1.4f, 0}, 0.35f};
  const struct {
    const char* what;
    BodyDesc3D body;
    float strength;
    float impulse;
  } cases[] = {
      {"crate", Box({0.85f, 0.5f, 0}, {0.5f, 0.5f, 0.5f}, 10), 0, 220 * dt},
      {"ball", Sphere({0.8f, 0.7f, 0}, 0.5f, 0.5f), 0, 1.5f},
      {"crate, strength 500", Box({0.85f, 0.5f, 0}, {0.5f, 0.5f, 0.5f}, 10), 500, 500 * dt},
  };
  for (const auto& c : cases) {
    PhysicsWorld3D world;
    const int id = world.AddBody(c.body);
    world.FindBody(id)->awake = false;
    world.PushBodies(pusher, {3, 0, 0}, dt, c.strength, 0.06f);
    const RigidBody3D* body = world.FindBody(id);
    EXPECT_TRUE(body->awake) << c.what;
    EXPECT_NEAR(body->linearVelocity.x * c.body.mass, c.impulse, 1e-4f) << c.what;
    EXPECT_NEAR(body->linearVelocity.y, 0, 1e-5f) << c.what;
  }

  // Standing still, sliding along, or meeting a static or removed body:
  // nothing.
  PhysicsWorld3D world;
  const int crate = world.AddBody(Box({0.85f, 0.5f, 0}, {0.5f, 0.5f, 0.5f}, 10));
  const int fixed = world.AddBody(Box({-0.85f, 0.5f, 0}, {0.5f, 0.5f, 0.5f}, 0));
  const int gone = world.AddBody(Box({0, 0.5f, 0.85f}, {0.5f, 0.5f, 0.5f}, 10));
  world.RemoveBody(gone);
  world.PushBodies(pusher, {0, 0, 0}, dt, 0, 0.06f);
  world.PushBodies(pusher, {0, 0, 3}, dt, 0, 0.06f);
  world.PushBodies(pusher, {-3, 0, 0}, dt, 0, 0.06f);
  world.PushBodies(pusher, {3, 0, 0}, 0, 0, 0.06f);
  EXPECT_EQ(world.FindBody(crate)->linearVelocity, Vec3{});
  EXPECT_EQ(world.FindBody(fixed)->linearVelocity, Vec3{});
  EXPECT_EQ(world.bodies[2].linearVelocity, Vec3{});
  // Already moving away at the pusher's speed: nothing more.
  world.SetBodyVelocity(crate, {3, 0, 0}, {});
  world.PushBodies(pusher, {3, 0, 0}, dt, 0, 0.06f);
  EXPECT_FLOAT_EQ(world.FindBody(crate)->linearVelocity.x, 3);
}

}  // namespace
}  // namespace vk3d
