// Contacts between bodies (each pairing, box faces and edges) and against
// the static colliders of the collision scene, the pass that picks the
// pairs and wakes sleepers, and the combined material of a contact.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "physics_fixture.h"

namespace vk3d {
namespace {

using physics_test::Box;
using physics_test::Sphere;
using physics_test::World;

// The contacts of one pair of bodies at their current poses.
std::vector<Contact3D> PairContacts(PhysicsWorld3D* world, int a, int b) {
  world->contacts.clear();
  world->CollidePair(a, b);
  return world->contacts;
}

TEST(PhysicsNarrowPhaseTest, SpheresAndCapsules) {
  PhysicsWorld3D world;
  const int a = world.AddBody(Sphere({1, 2, 3}, 0.5f));
  const int b = world.AddBody(Sphere({1, 2, 3}, 0.5f));
  std::vector<Contact3D> contacts = PairContacts(&world, a, b);
  ASSERT_EQ(contacts.size(), 1u);
  EXPECT_EQ(contacts[0].normal, (Vec3{0, 1, 0}));
  EXPECT_EQ(contacts[0].point, (Vec3{1, 2.5f, 3}));
  EXPECT_FLOAT_EQ(contacts[0].depth, 1);

  // Exactly touching: the bounds meet, the shapes do not.
  world.SetBodyTransform(b, {2, 2, 3}, Quaternion{});
  EXPECT_TRUE(PairContacts(&world, a, b).empty());
  world.AddContact(a, b, {0, 0, 0}, {0, 1, 0}, 0, 0);
  EXPECT_TRUE(world.contacts.empty());

  // Crossing capsules fall back to +x; a sphere against a capsule is
  // reported with the sphere as side A whatever the order.
  BodyDesc3D capsule;
  capsule.kind = BodyShape3D::Capsule;
  capsule.radius = 0.3f;
  capsule.height = 2;
  const int c1 = world.AddBody(capsule);
  capsule.orientation = Quaternion{0, 0, std::sqrt(0.5f), std::sqrt(0.5f)};
  const int c2 = world.AddBody(capsule);
  contacts = PairContacts(&world, c1, c2);
  ASSERT_EQ(contacts.size(), 1u);
  EXPECT_EQ(contacts[0].normal, (Vec3{1, 0, 0}));
  EXPECT_FLOAT_EQ(contacts[0].depth, 0.6f);
  world.SetBodyTransform(a, {0.7f, 0, 0}, Quaternion{});
  contacts = PairContacts(&world, c1, a);
  ASSERT_EQ(contacts.size(), 1u);
  EXPECT_EQ(contacts[0].bodyA, a);
  EXPECT_EQ(contacts[0].bodyB, c1);
  EXPECT_NEAR(contacts[0].normal.x, -1, 1e-6f);
  EXPECT_NEAR(contacts[0].depth, 0.1f, 1e-6f);
}

TEST(PhysicsNarrowPhaseTest, SphereInsideABoxIsPushedOutOfTheNearestFace) {
  PhysicsWorld3D world;
  const int box = world.AddBody(Box({0, 0, 0}, {1, 1, 1}));
  const int ball = world.AddBody(Sphere({0.8f, 0.1f, 0}, 0.25f));
  const std::vector<Contact3D> contacts = PairContacts(&world, box, ball);
  ASSERT_EQ(contacts.size(), 1u);
  EXPECT_EQ(contacts[0].bodyA, ball);
  EXPECT_EQ(contacts[0].normal, (Vec3{-1, 0, 0}));  // from the sphere into the box
  EXPECT_NEAR(contacts[0].depth, 0.25f + 0.2f, 1e-6f);
  EXPECT_NEAR(contacts[0].point.x, 0.6f, 1e-6f);
}

TEST(PhysicsNarrowPhaseTest, BoxFacesClipToTheOverlap) {
  PhysicsWorld3D world;
  const int a = world.AddBody(Box({0, 0, 0}, {0.5f, 0.5f, 0.5f}));
  const int b = world.AddBody(Box({0, 0.9f, 0}, {0.5f, 0.5f, 0.5f}));
  std::vector<Contact3D> contacts = PairContacts(&world, a, b);
  ASSERT_EQ(contacts.size(), 4u);
  for (const Contact3D& c : contacts) {
    EXPECT_EQ(c.normal, (Vec3{0, 1, 0}));
    EXPECT_NEAR(c.depth, 0.1f, 1e-5f);
    EXPECT_NEAR(c.point.y, 0.5f, 1e-5f);
    EXPECT_NEAR(std::fabs(c.point.x), 0.5f, 1e-5f);
    EXPECT_NEAR(std::fabs(c.point.z), 0.5f, 1e-5f);
  }
  // A smaller box on top, shifted: its own four corners.
  world.SetBodyTransform(b, {0.2f, 0.7f, 0}, Quaternion{});
  world.bodies[1].desc.halfExtents = {0.25f, 0.25f, 0.25f};
  PhysicsWorld3D::UpdateBodyBounds(&world.bodies[1]);
  contacts = PairContacts(&world, a, b);
  ASSERT_EQ(contacts.size(), 4u);
  for (const Contact3D& c : contacts) {
    EXPECT_NEAR(c.depth, 0.05f, 1e-5f);
    EXPECT_NEAR(std::fabs(c.point.x - 0.2f), 0.25f, 1e-5f);
  }
  // Apart along x: no contact at all.
  world.SetBodyTransform(b, {0.76f, 0.7f, 0}, Quaternion{});
  EXPECT_TRUE(PairContacts(&world, a, b).empty());
}

TEST(PhysicsNarrowPhaseTest, CrossedEdgesGiveOneBiasedContact) {
  PhysicsWorld3D world;
  // Each turned by 45 degrees.
  const float s = std::sin(3.14159265f / 8);
  const float c = std::cos(3.14159265f / 8);
  BodyDesc3D lower = Box({0, 0, 0}, {0.5f, 0.5f, 0.5f});
  lower.orientation = Quaternion{s, 0, 0, c};  // a ridge along x on top
  BodyDesc3D upper = Box({0, 1.4f, 0}, {0.5f, 0.5f, 0.5f});
  upper.orientation = Quaternion{0, 0, s, c};  // a ridge along z below
  const int a = world.AddBody(lower);
  const int b = world.AddBody(upper);
  const std::vector<Contact3D> contacts = PairContacts(&world, a, b);
  ASSERT_EQ(contacts.size(), 1u);
  const float overlap = 2 * 0.5f * std::sqrt(2.0f) - 1.4f;
  EXPECT_NEAR(contacts[0].depth, overlap * 1.02f + 1e-4f, 1e-5f);
  EXPECT_NEAR(contacts[0].normal.y, 1, 1e-5f);
  EXPECT_NEAR(contacts[0].point.x, 0, 1e-4f);
  EXPECT_NEAR(contacts[0].point.y, 0.7f, 1e-3f);
  EXPECT_NEAR(contacts[0].point.z, 0, 1e-4f);
}

TEST(PhysicsNarrowPhaseTest, BoxAndCapsuleLyingOnIt) {
  PhysicsWorld3D world;
  const int box = world.AddBody(Box({0, 0, 0}, {2, 0.5f, 2}));
  BodyDesc3D capsule;
  capsule.kind = BodyShape3D::Capsule;
  capsule.radius = 0.3f;
  capsule.height = 2;
  capsule.position = {0, 0.75f, 0};
  capsule.orientation = Quaternion{0, 0, std::sqrt(0.5f), std::sqrt(0.5f)};
  const int rod = world.AddBody(capsule);
  const std::vector<Contact3D> contacts = PairContacts(&world, rod, box);
  // The nearest point and both ends.
  ASSERT_EQ(contacts.size(), 3u);
  for (const Contact3D& c : contacts) {
    EXPECT_EQ(c.bodyA, box);
    EXPECT_NEAR(c.normal.y, 1, 1e-5f);
    EXPECT_NEAR(c.depth, 0.05f, 1e-5f);
  }
}

TEST(PhysicsStaticContactTest, BodiesAgainstTheFloor) {
  World w;
  const int floor = collision_test::AddFloor(&w.scene, 10, 10);
  // Centre 0.45 above the floor: depth 0.05 from the plane.
  const int ball = w.physics.AddBody(Sphere({0.3f, 0.45f, 0.2f}, 0.5f));
  w.physics.Collide();
  ASSERT_FALSE(w.physics.contacts.empty());
  for (const Contact3D& c : w.physics.contacts) {
    EXPECT_EQ(c.bodyA, 0);
    EXPECT_EQ(c.bodyB, ball);
    EXPECT_EQ(c.staticCollider, floor);
    EXPECT_NEAR(c.depth, 0.05f, 1e-5f);
    EXPECT_NEAR(c.normal.y, 1, 1e-5f);
  }
  w.physics.RemoveBody(ball);

  // A box sunk 0.05: its four lower corners, each on the plane's normal.
  const int box = w.physics.AddBody(Box({0.5f, 0.45f, 1}, {0.5f, 0.5f, 0.5f}));
  w.physics.Collide();
  ASSERT_EQ(w.physics.contacts.size(), 4u);
  for (const Contact3D& c : w.physics.contacts) {
    EXPECT_NEAR(c.depth, 0.05f, 1e-5f);
    EXPECT_NEAR(c.point.y, -0.05f, 1e-5f);
  }
  // Deeper than 2 (hx + hy) behind the plane: nothing.
  w.physics.SetBodyTransform(box, {0.5f, -2.6f, 1}, Quaternion{});
  w.physics.Collide();
  EXPECT_TRUE(w.physics.contacts.empty());
  // Asleep or static: no static contacts.
  w.physics.SetBodyTransform(box, {0.5f, 0.45f, 1}, Quaternion{});
  w.physics.FindBody(box)->awake = false;
  w.physics.Collide();
  EXPECT_TRUE(w.physics.contacts.empty());
}

TEST(PhysicsStaticContactTest, SharedEdgesAndPiercingVertices) {
  // The floor's two triangles meet along x = -z. A sunk box with two
  // corners on that line: each of those touches both triangles.
  World w;
  collision_test::AddFloor(&w.scene, 10, 10);
  const int box = w.physics.AddBody(Box({0.5f, 0.45f, -0.5f}, {0.5f, 0.5f, 0.5f}));
  w.physics.Collide();
  EXPECT_EQ(w.physics.contacts.size(), 6u);
  w.physics.RemoveBody(box);

  // A blade standing in z = 0 whose tip pierces the bottom of a box while
  // no corner lies behind it within it: one contact at the tip, out of the
  // nearest face of the box.
  World blade;
  blade.scene.AddMesh({{-3, -1, 0}, {3, -1, 0}, {0, 0.1f, 0}}, {0, 1, 2}, 1, 0, 0, "blade");
  blade.physics.AddBody(Box({0, 0.55f, 0.1f}, {0.5f, 0.5f, 0.5f}));
  blade.physics.Collide();
  ASSERT_EQ(blade.physics.contacts.size(), 1u);
  const Contact3D& tip = blade.physics.contacts[0];
  EXPECT_NEAR(tip.point.y, 0.1f, 1e-6f);
  EXPECT_NEAR(tip.normal.y, 1, 1e-6f);
  EXPECT_NEAR(tip.depth, 0.05f, 1e-5f);
}

TEST(PhysicsStaticContactTest, OnlyLevelLayersAndNoProxiesTriggersOrDisabled) {
  World w;
  const int ball = w.physics.AddBody(Sphere({0, 0.4f, 0}, 0.5f));
  const struct {
    int layer;
    bool trigger, enabled;
    int owner;
    bool touches;
  } cases[] = {
      {1, false, true, 0, true},          {64, false, true, 0, true},        {2, false, true, 0, false},
      {4 | 8 | 16 | 32, false, true, 0, false}, {1, true, true, 0, false}, {1, false, false, 0, false},
      {1, false, true, 2000009, false},
  };
  for (const auto& c : cases) {
    CollisionScene3D scene;
    ColliderDesc3D floor;
    floor.kind = ColliderKind::Box;
    floor.position = {0, -0.5f, 0};
    floor.halfExtents = {5, 0.5f, 5};
    floor.layer = c.layer;
    floor.trigger = c.trigger;
    floor.enabled = c.enabled;
    floor.owner = c.owner;
    scene.AddShape(floor);
    w.physics.collisionScene = &scene;
    w.physics.Collide();
    EXPECT_EQ(!w.physics.contacts.empty(), c.touches) << c.layer << " " << c.trigger << " " << c.owner;
  }
  w.physics.collisionScene = &w.scene;
  (void)ball;
}

TEST(PhysicsStaticContactTest, CombinedMaterialOfAContact) {
  World w;
  collision_test::AddFloor(&w.scene, 10, 10);
  BodyDesc3D low = Box({0, 0.49f, 0}, {0.5f, 0.5f, 0.5f});
  low.restitution = 0.1f;
  const int a = w.physics.AddBody(low);
  BodyDesc3D high = Box({0, 1.48f, 0}, {0.5f, 0.5f, 0.5f});
  high.friction = 0.3f;
  high.restitution = 0.7f;
  const int b = w.physics.AddBody(high);
  w.physics.Collide();
  w.physics.PrepareContacts(1.0f / 120);
  bool floor_seen = false;
  bool pair_seen = false;
  for (const Contact3D& c : w.physics.contacts) {
    if (c.bodyA == 0) {
      floor_seen = true;
      EXPECT_FLOAT_EQ(c.friction, std::sqrt(0.6f * 0.8f));
      EXPECT_FLOAT_EQ(c.restitution, 0.1f);
      EXPECT_EQ(c.bodyB, a);
    } else {
      pair_seen = true;
      EXPECT_FLOAT_EQ(c.friction, std::sqrt(0.6f * 0.3f));
      EXPECT_FLOAT_EQ(c.restitution, 0.7f);
      EXPECT_EQ(c.bodyB, b);
    }
    EXPECT_NEAR(Dot(c.tangent1, c.normal), 0, 1e-6f);
    EXPECT_NEAR(Dot(c.tangent2, c.normal), 0, 1e-6f);
    EXPECT_NEAR(LengthSquared(c.tangent1), 1, 1e-5f);
  }
  EXPECT_TRUE(floor_seen);
  EXPECT_TRUE(pair_seen);
}

TEST(PhysicsCollidePassTest, SleepersTouchOnlyWhenAnAwakeBodyComes) {
  World w;
  const int s1 = w.physics.AddBody(Sphere({0, 0, 0}, 0.5f));
  const int s2 = w.physics.AddBody(Sphere({0.9f, 0, 0}, 0.5f));
  w.physics.FindBody(s1)->awake = false;
  w.physics.FindBody(s2)->awake = false;
  w.physics.Collide();
  EXPECT_TRUE(w.physics.contacts.empty());
  // An awake body touching the second wakes it, which then wakes the first
  // through their own contact later in the list.
  const int s3 = w.physics.AddBody(Sphere({1.8f, 0, 0}, 0.5f));
  w.physics.FindBody(s1)->sleepTimer = 0.4f;
  w.physics.Collide();
  EXPECT_EQ(w.physics.contacts.size(), 1u);  // s1-s2 is skipped: both were asleep then
  EXPECT_TRUE(w.physics.FindBody(s2)->awake);
  EXPECT_FALSE(w.physics.FindBody(s1)->awake);
  w.physics.Collide();
  EXPECT_TRUE(w.physics.FindBody(s1)->awake);
  EXPECT_FLOAT_EQ(w.physics.FindBody(s1)->sleepTimer, 0);
  // A body resting on a static body is woken by it every pass.
  const int base = w.physics.AddBody(Box({10, -1, 0}, {1, 0.5f, 1}, 0));
  const int top = w.physics.AddBody(Box({10, -0.01f, 0}, {0.5f, 0.5f, 0.5f}));
  w.physics.FindBody(top)->awake = false;
  w.physics.Collide();
  EXPECT_TRUE(w.physics.FindBody(top)->awake);
  (void)s3;
  (void)base;
}

}  // namespace
}  // namespace vk3d
