// Bodies and the fixed-step loop: mass and inertia, ids, proxies in the
// collision scene, the frame cut and the substep cap, sleeping, and
// bodies coming to rest, bouncing and stacking on a floor.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "physics_fixture.h"

namespace vk3d {
namespace {

using physics_test::Box;
using physics_test::Sphere;
using physics_test::World;

constexpr float kStep = 1.0f / 120.0f;

// The velocity of a free fall after n substeps with the default damping.
float FallSpeed(int substeps) {
  float v = 0;
  for (int i = 0; i < substeps; ++i) v = (v - 9.81f * kStep) * (1 - kStep * 0.02f);
  return v;
}

TEST(PhysicsStepTest, FramesAreCutAndRunInAtMostEightSubsteps) {
  World w;
  const int id = w.physics.AddBody(Sphere({0, 10, 0}, 0.5f));
  const int proxy = w.physics.FindBody(id)->proxyCollider;
  ASSERT_GT(proxy, 0);

  // No time: nothing moves, not even a proxy moved away by hand.
  w.scene.SetTransform(proxy, {5, 5, 5}, Quaternion{}, {1, 1, 1});
  for (const float dt : {0.0f, -1.0f}) {
    w.physics.Step(dt);
    EXPECT_EQ(w.physics.FindBody(id)->linearVelocity, Vec3{}) << dt;
    EXPECT_FLOAT_EQ(w.physics.accumulator, 0) << dt;
    EXPECT_FLOAT_EQ(w.scene.Get(proxy)->position.x, 5) << dt;
  }

  // Less than a substep: nothing runs, the time is kept, the proxy follows.
  w.physics.Step(0.005f);
  EXPECT_EQ(w.physics.FindBody(id)->linearVelocity, Vec3{});
  EXPECT_FLOAT_EQ(w.physics.accumulator, 0.005f);
  EXPECT_EQ(w.scene.Get(proxy)->position, (Vec3{0, 10, 0}));

  // A whole second counts as 0.25 s, of which eight substeps run and the
  // rest is dropped.
  w.physics.Step(1);
  EXPECT_NEAR(w.physics.FindBody(id)->linearVelocity.y, FallSpeed(8), 1e-5f);
  EXPECT_FLOAT_EQ(w.physics.accumulator, 0);
  EXPECT_LT(w.scene.Get(proxy)->position.y, 10);
  EXPECT_FLOAT_EQ(w.scene.Get(proxy)->position.y, w.physics.FindBody(id)->position.y);

  // Three substeps' worth of time runs three.
  World three;
  const int other = three.physics.AddBody(Sphere({0, 10, 0}, 0.5f));
  three.physics.Step(3.5f * kStep);
  EXPECT_NEAR(three.physics.FindBody(other)->linearVelocity.y, FallSpeed(3), 1e-5f);
  EXPECT_NEAR(three.physics.accumulator, 0.5f * kStep, 1e-6f);
}

TEST(PhysicsBodyTest, MassInertiaAndScriptDefaults) {
  PhysicsWorld3D world;  // without a collision scene: no proxies
  const int box = world.AddBody(Box({0, 0, 0}, {1, 0.5f, 0.25f}, 12));
  const RigidBody3D* b = world.FindBody(box);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->proxyCollider, 0);
  EXPECT_FLOAT_EQ(b->inverseMass, 1.0f / 12);
  EXPECT_FLOAT_EQ(b->inverseInertia.x, 1 / 1.25f);
  EXPECT_FLOAT_EQ(b->inverseInertia.y, 1 / 4.25f);
  EXPECT_FLOAT_EQ(b->inverseInertia.z, 1 / 5.0f);
  const RigidBody3D* s = world.FindBody(world.AddBody(Sphere({0, 0, 0}, 0.5f, 2)));
  EXPECT_FLOAT_EQ(s->inverseInertia.x, 1 / (0.4f * 2 * 0.25f));

  // addBody(2, 0, 0, 0, 0.5, 0.4): a capsule whose height is raised to two radii.
  const BodyDesc3D capsule_desc = ScriptBodyDesc(2, {0, 0, 0}, {0.5f, 0.4f, 0}, 1, -1, -1);
  EXPECT_EQ(capsule_desc.kind, BodyShape3D::Capsule);
  EXPECT_FLOAT_EQ(capsule_desc.restitution, 0.2f);
  EXPECT_FLOAT_EQ(capsule_desc.friction, 0.6f);
  const RigidBody3D* c = world.FindBody(world.AddBody(capsule_desc));
  EXPECT_FLOAT_EQ(c->desc.radius, 0.5f);
  EXPECT_FLOAT_EQ(c->desc.height, 1.0f);
  EXPECT_FLOAT_EQ(c->inverseInertia.x, 1 / (1.0f / 12 * (1 + 1)));
  EXPECT_FLOAT_EQ(c->inverseInertia.y, 1 / (1.0f / 12 * 2));
  const BodyDesc3D odd = ScriptBodyDesc(7, {1, 2, 3}, {0, -1, 2}, -3, 0.5f, 0);
  EXPECT_EQ(odd.kind, BodyShape3D::Box);
  EXPECT_EQ(odd.halfExtents, (Vec3{0.5f, 0.5f, 2}));
  EXPECT_FLOAT_EQ(odd.mass, 0);
  EXPECT_FLOAT_EQ(odd.friction, 0);

  // Mass 0: static; an impulse neither moves nor wakes it.
  const int fixed = world.AddBody(Box({0, 0, 0}, {1, 1, 1}, 0));
  RigidBody3D* f = world.FindBody(fixed);
  EXPECT_FLOAT_EQ(f->inverseMass, 0);
  EXPECT_EQ(f->inverseInertia, Vec3{});
  f->awake = false;
  world.ApplyImpulse(fixed, {5, 5, 5});
  EXPECT_EQ(f->linearVelocity, Vec3{});
  EXPECT_FALSE(f->awake);

  // A zero orientation becomes the identity.
  BodyDesc3D turned = Sphere({0, 0, 0}, 1);
  turned.orientation = Quaternion{0, 0, 0, 0};
  const int t = world.AddBody(turned);
  EXPECT_FLOAT_EQ(world.FindBody(t)->orientation.w, 1);
  world.SetBodyTransform(t, {1, 1, 1}, Quaternion{0, 0, 0, 0});
  EXPECT_FLOAT_EQ(world.FindBody(t)->orientation.w, 1);
}

TEST(PhysicsBodyTest, ImpulsesAndRemovedIds) {
  World w;
  for (int i = 0; i < 3; ++i) w.physics.AddBody(Box({static_cast<float>(3 * i), 0, 0}, {0.5f, 0.5f, 0.5f}, 2));
  // An impulse at a point both pushes and turns.
  const Vec3 at{0, 0.5f, 0};
  w.physics.FindBody(1)->awake = false;
  w.physics.ApplyImpulse(1, {2, 0, 0}, &at);
  const RigidBody3D* first = w.physics.FindBody(1);
  EXPECT_TRUE(first->awake);
  EXPECT_FLOAT_EQ(first->linearVelocity.x, 1);
  EXPECT_LT(first->angularVelocity.z, 0);

  const int proxy = w.physics.FindBody(3)->proxyCollider;
  w.physics.RemoveBody(3);
  EXPECT_EQ(w.physics.FindBody(3), nullptr);
  EXPECT_EQ(w.scene.Get(proxy), nullptr);
  EXPECT_EQ(w.physics.AddBody(Sphere({0, 5, 0}, 0.5f)), 4);
  // The removed body ignores every operation.
  w.physics.SetBodyVelocity(3, {1, 0, 0}, {});
  w.physics.ApplyImpulse(3, {1, 0, 0});
  w.physics.WakeBody(3);
  EXPECT_FALSE(w.physics.bodies[2].awake);
  EXPECT_EQ(w.physics.bodies[2].linearVelocity, Vec3{});
  EXPECT_EQ(w.physics.FindBody(0), nullptr);
  EXPECT_EQ(w.physics.FindBody(5), nullptr);
  // The proxy of body 4 carries its owner number and tag.
  const Collider3D* collider = w.scene.Get(w.physics.FindBody(4)->proxyCollider);
  ASSERT_NE(collider, nullptr);
  EXPECT_EQ(collider->owner, 2000004);
  EXPECT_EQ(collider->tag, "body4");
  EXPECT_EQ(collider->layer, 64);
}

TEST(PhysicsSceneTest, ASphereOnAFloorComesToRestAndSleeps) {
  World w;
  collision_test::AddFloor(&w.scene, 10, 10);
  const int id = w.physics.AddBody(Sphere({0.3f, 1, 0.2f}, 0.5f));
  float rest_time = -1;
  float sleep_time = -1;
  for (int frame = 1; frame <= 600 && sleep_time < 0; ++frame) {
    w.physics.Step(1.0f / 60.0f);
    const RigidBody3D* b = w.physics.FindBody(id);
    const bool slow = LengthSquared(b->linearVelocity) < 0.05f * 0.05f;
    if (!slow) rest_time = -1;
    if (slow && rest_time < 0) rest_time = static_cast<float>(frame) / 60;
    if (!b->awake) sleep_time = static_cast<float>(frame) / 60;
    // The step that puts it to sleep says so, and no other step does.
    EXPECT_EQ(w.physics.sleptBodies, b->awake ? std::vector<int>{} : std::vector<int>{id}) << frame;
  }
  ASSERT_GT(sleep_time, 0);
  EXPECT_GE(sleep_time - rest_time, 0.6f - 1.0f / 60);
  const RigidBody3D* b = w.physics.FindBody(id);
  EXPECT_EQ(b->linearVelocity, Vec3{});
  EXPECT_EQ(b->angularVelocity, Vec3{});
  EXPECT_NEAR(b->position.y, 0.5f, 0.01f);
  // Asleep on a static collider it stays asleep and still.
  w.Run(1);
  EXPECT_FALSE(w.physics.FindBody(id)->awake);
  EXPECT_TRUE(w.physics.sleptBodies.empty());
}

TEST(PhysicsSceneTest, RestitutionSetsTheSpeedOfTheBounce) {
  // One contact under a ball at the slop depth, so only restitution sets
  // the target: 3 m/s in gives 0.8 x 3 out; 0.9 m/s in is below the 1 m/s
  // threshold and just stops.
  const struct {
    float speed, out;
  } cases[] = {{3, 2.4f}, {0.9f, 0}};
  for (const auto& c : cases) {
    World w;
    collision_test::AddFloor(&w.scene, 10, 10);
    BodyDesc3D ball = Sphere({0.2f, 0.5f - 0.005f, 0.1f}, 0.5f);
    ball.restitution = 0.8f;
    const int id = w.physics.AddBody(ball);
    w.physics.SetBodyVelocity(id, {0, -c.speed, 0}, {});
    w.physics.Collide();
    ASSERT_FALSE(w.physics.contacts.empty());
    w.physics.PrepareContacts(kStep);
    w.physics.SolveContacts();
    EXPECT_NEAR(w.physics.FindBody(id)->linearVelocity.y, c.out, 1e-4f) << c.speed;
  }
}

// Peak height after the first bounce over the drop height, for a ball
// dropped from 2 m above the floor.
float BounceRatio(float restitution) {
  World w;
  collision_test::AddFloor(&w.scene, 10, 10);
  BodyDesc3D ball = Sphere({0.2f, 2.5f, 0.1f}, 0.5f);
  ball.restitution = restitution;
  ball.linearDamping = 0;
  const int id = w.physics.AddBody(ball);
  bool bounced = false;
  float peak = 0;
  for (int frame = 0; frame < 240; ++frame) {
    w.physics.Step(1.0f / 60.0f);
    const RigidBody3D* b = w.physics.FindBody(id);
    if (b->linearVelocity.y > 0) bounced = true;
    if (bounced) peak = std::max(peak, b->position.y);
    if (bounced && b->linearVelocity.y < 0) break;
  }
  return (peak - 0.5f) / 2.0f;
}

TEST(PhysicsSceneTest, ABallWithRestitutionBouncesBack) {
  // 0.8 squared is 0.64 of the height; the depth correction of the
  // contact adds up to 0.2 m/s for each m/s of impact (baumgarte 0.2 of a
  // substep's sinking), so the bounce lies between 0.64 and 1.0 of it,
  // while a dead ball rises only by that correction.
  const float bouncy = BounceRatio(0.8f);
  EXPECT_GE(bouncy, 0.64f - 0.02f);
  EXPECT_LE(bouncy, 1.0f);
  EXPECT_LT(BounceRatio(0), 0.1f);
}

TEST(PhysicsSceneTest, AStackOfThreeBoxesHolds) {
  World w;
  collision_test::AddFloor(&w.scene, 20, 20);
  int ids[3];
  for (int i = 0; i < 3; ++i) ids[i] = w.physics.AddBody(Box({0, 0.5f + static_cast<float>(i), 0}, {0.5f, 0.5f, 0.5f}, 5));
  w.Run(10);
  for (int i = 0; i < 3; ++i) {
    const RigidBody3D* b = w.physics.FindBody(ids[i]);
    EXPECT_NEAR(b->position.x, 0, 0.05f) << i;
    EXPECT_NEAR(b->position.z, 0, 0.05f) << i;
    EXPECT_NEAR(b->position.y, 0.5f + static_cast<float>(i), 0.05f) << i;
    EXPECT_GT(b->orientation.w, 0.999f) << i;
  }
}

TEST(PhysicsSceneTest, DroppedCratesSettleAboveTheFloor) {
  // Three crates dropped onto the ground from 2 to 4 m, all asleep within
  // 3 s and never sunk below the floor by more than a substep's fall.
  World w;
  collision_test::AddFloor(&w.scene, 40, 40);
  const int crates[3] = {w.physics.AddBody(Box({0, 2.4f, 0}, {0.4f, 0.4f, 0.4f}, 10)),
                         w.physics.AddBody(Box({2, 3.4f, 1}, {0.4f, 0.4f, 0.4f}, 10)),
                         w.physics.AddBody(Box({-2, 4.4f, -1}, {0.4f, 0.4f, 0.4f}, 10))};
  float lowest = 1e9f;
  for (int frame = 0; frame < 180; ++frame) {
    w.physics.Step(1.0f / 60.0f);
    for (const int id : crates) lowest = std::min(lowest, w.physics.FindBody(id)->position.y);
  }
  for (const int id : crates) {
    EXPECT_FALSE(w.physics.FindBody(id)->awake) << id;
    EXPECT_NEAR(w.physics.FindBody(id)->position.y, 0.4f, 0.02f) << id;
  }
  EXPECT_GT(lowest, 0.4f - 0.08f);
}

TEST(PhysicsSceneTest, TheSameInsertionOrderGivesTheSameMotion) {
  // Tumbling boxes and spheres piling up, twice over: the poses agree to
  // the bit.
  const auto run = [](World* w) {
    collision_test::AddFloor(&w->scene, 20, 20);
    for (int i = 0; i < 6; ++i) {
      const Vec3 at{0.3f * static_cast<float>(i % 3), 1 + 1.1f * static_cast<float>(i), 0.2f * static_cast<float>(i % 2)};
      BodyDesc3D desc = i % 2 == 0 ? Box(at, {0.4f, 0.3f, 0.5f}, 2) : Sphere(at, 0.4f, 1);
      desc.orientation = Quaternion::FromEuler(0.3f * static_cast<float>(i), 0.2f, 0.1f);
      w->physics.AddBody(desc);
    }
    w->Run(2);
  };
  World first;
  World second;
  run(&first);
  run(&second);
  ASSERT_EQ(first.physics.bodies.size(), second.physics.bodies.size());
  bool moved = false;
  for (std::size_t i = 0; i < first.physics.bodies.size(); ++i) {
    const RigidBody3D& a = first.physics.bodies[i];
    const RigidBody3D& b = second.physics.bodies[i];
    EXPECT_EQ(a.position, b.position) << i;
    EXPECT_EQ(a.orientation.x, b.orientation.x) << i;
    EXPECT_EQ(a.orientation.w, b.orientation.w) << i;
    EXPECT_EQ(a.linearVelocity, b.linearVelocity) << i;
    moved = moved || a.position.y < 1.0f + 1.1f * static_cast<float>(i) - 0.5f;
  }
  EXPECT_TRUE(moved);
}

}  // namespace
}  // namespace vk3d
