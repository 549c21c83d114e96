// The capsule mover against floors, steps, slopes, ledges and walls built
// from the procedural plane and box colliders.
#include <gtest/gtest.h>

#include <cmath>

#include "collision_fixture.h"
#include "runtime/scene3d/collision/character_mover.h"

namespace vk3d {
namespace {

using collision_test::AddBlock;
using collision_test::AddFloor;

constexpr float kFrame = 1.0f / 60.0f;

// A mover standing still on the floor long enough to be grounded.
CharacterMover3D Standing(const CollisionScene3D& world, const Vec3& feet) {
  CharacterMover3D mover;
  mover.position = feet;
  for (int i = 0; i < 30; ++i) mover.Move(world, {}, false, kFrame, 1, 0);
  return mover;
}

void Walk(CharacterMover3D* mover, const CollisionScene3D& world, const Vec3& velocity, float seconds) {
  for (float t = 0; t < seconds; t += kFrame) mover->Move(world, velocity, false, kFrame, 1, 0);
}

TEST(CharacterMoverTest, NoTimeChangesNothing) {
  CollisionScene3D world;
  AddFloor(&world, 10, 10);
  for (const float dt : {0.0f, -0.5f}) {
    CharacterMover3D mover;
    mover.position = {0, 1, 0};
    mover.velocity = {1, 2, 3};
    mover.contactBodyId = 5;
    mover.Move(world, {4, 0, 4}, true, dt, 1, 0);
    EXPECT_EQ(mover.position, (Vec3{0, 1, 0})) << dt;
    EXPECT_EQ(mover.velocity, (Vec3{1, 2, 3})) << dt;
    EXPECT_EQ(mover.desiredVelocity, Vec3{}) << dt;
    EXPECT_EQ(mover.contactBodyId, 5) << dt;
    EXPECT_FALSE(mover.grounded) << dt;
  }
}

TEST(CharacterMoverTest, FallsOntoTheFloorAndJumps) {
  CollisionScene3D world;
  const int floor = AddFloor(&world, 10, 10);
  CharacterMover3D mover;
  mover.position = {0, 2, 0};
  for (int i = 0; i < 120 && !mover.grounded; ++i) mover.Move(world, {}, false, kFrame, 1, 0);
  ASSERT_TRUE(mover.grounded);
  EXPECT_NEAR(mover.position.y, CharacterMover3D::kSkin, 2e-3f);
  EXPECT_FLOAT_EQ(mover.velocity.y, 0);
  EXPECT_EQ(mover.groundNormal, (Vec3{0, 1, 0}));
  EXPECT_EQ(mover.contactBodyId, floor);

  mover.Move(world, {}, true, kFrame, 1, 0);
  EXPECT_FALSE(mover.grounded);
  EXPECT_NEAR(mover.velocity.y, mover.jumpSpeed + mover.gravity * kFrame, 1e-4f);
  float peak = 0;
  for (int i = 0; i < 120; ++i) {
    mover.Move(world, {}, false, kFrame, 1, 0);
    peak = std::max(peak, mover.position.y);
  }
  // v^2 / 2g with the first frame's gravity taken off.
  EXPECT_NEAR(peak, mover.jumpSpeed * mover.jumpSpeed / (2 * -mover.gravity), 0.12f);
  EXPECT_TRUE(mover.grounded);
}

TEST(CharacterMoverTest, ClimbsLowStepsAndStopsAtHighOnes) {
  const struct {
    float step;
    bool climbed;
  } cases[] = {{0.25f, true}, {0.5f, false}};
  for (const auto& c : cases) {
    CollisionScene3D world;
    AddFloor(&world, 20, 20);
    AddBlock(&world, {1, 0, -5}, {6, c.step, 5});
    CharacterMover3D mover = Standing(world, {0, 0, 0});
    mover.stepHeight = 0.3f;
    ASSERT_TRUE(mover.grounded);
    Walk(&mover, world, {4, 0, 0}, 1);
    if (c.climbed) {
      EXPECT_GT(mover.position.x, 3) << c.step;
      EXPECT_NEAR(mover.position.y, c.step + CharacterMover3D::kSkin, 0.01f) << c.step;
      EXPECT_TRUE(mover.grounded) << c.step;
    } else {
      EXPECT_LT(mover.position.x, 1 - mover.radius + 0.01f) << c.step;
      EXPECT_GT(mover.position.x, 1 - mover.radius - 0.05f) << c.step;
      EXPECT_NEAR(mover.position.y, CharacterMover3D::kSkin, 0.01f) << c.step;
    }
  }
}

TEST(CharacterMoverTest, SlidesAlongAWall) {
  CollisionScene3D world;
  AddFloor(&world, 20, 20);
  AddBlock(&world, {1, 0, -10}, {2, 3, 10});
  CharacterMover3D mover = Standing(world, {0, 0, 0});
  mover.Move(world, {3, 0, 3}, false, 0.1f, 1, 0);
  Walk(&mover, world, {3, 0, 3}, 0.5f);
  EXPECT_NEAR(mover.position.x, 1 - mover.radius - CharacterMover3D::kSkin, 0.02f);
  EXPECT_GT(mover.position.z, 1.6f);
  EXPECT_TRUE(mover.grounded);
  // The push into the wall is gone from the velocity; the slide is kept.
  mover.Move(world, {3, 0, 3}, false, kFrame, 1, 0);
  EXPECT_NEAR(mover.velocity.z, 3, 1e-4f);
  EXPECT_NEAR(mover.velocity.x, 0, 1e-4f);
}

TEST(CharacterMoverTest, StandsStillOnWalkableSlopesAndSlidesDownSteeperOnes) {
  // Ramps through the origin rising along +x; the mover lands above x = 2
  // on each. On a walkable one it then stands ten seconds without moving;
  // on one steeper than the limit it falls along the face.
  const struct {
    float degrees;
    bool slides;
  } cases[] = {{5, false}, {12, false}, {30, false}, {60, true}};
  for (const auto& c : cases) {
    CollisionScene3D world;
    const float t = std::tan(c.degrees * 3.14159265f / 180);
    world.AddMesh({{-10, -10 * t, -5}, {10, 10 * t, -5}, {10, 10 * t, 5}, {-10, -10 * t, 5}}, {0, 2, 1, 0, 3, 2}, 1,
                  0, 0, "ramp");
    CharacterMover3D mover;
    mover.position = {2, 2 * t + 0.5f, 0};
    for (int i = 0; i < 30; ++i) mover.Move(world, {}, false, kFrame, 1, 0);
    const Vec3 settled = mover.position;
    if (c.slides) {
      for (int i = 0; i < 30; ++i) mover.Move(world, {}, false, kFrame, 1, 0);
      EXPECT_LT(mover.position.x, settled.x - 0.5f) << c.degrees;
      EXPECT_LT(mover.position.y, settled.y - 1.0f) << c.degrees;
      EXPECT_LT(mover.velocity.y, -1.0f) << c.degrees;
      EXPECT_LT(mover.velocity.x, -0.5f) << c.degrees;
      EXPECT_FALSE(mover.grounded) << c.degrees;
      continue;
    }
    ASSERT_TRUE(mover.grounded) << c.degrees;
    Walk(&mover, world, {}, 10);
    EXPECT_LT(Length(mover.position - settled), 1e-3f) << c.degrees;
    EXPECT_TRUE(mover.grounded) << c.degrees;
    EXPECT_FLOAT_EQ(mover.velocity.y, 0) << c.degrees;
    EXPECT_NEAR(mover.groundNormal.y, std::cos(c.degrees * 3.14159265f / 180), 1e-3f) << c.degrees;
    // Walking still follows the slope, up and down again.
    Walk(&mover, world, {2, 0, 0}, 1);
    EXPECT_GT(mover.position.x, settled.x + 0.2f) << c.degrees;
    EXPECT_NEAR(mover.position.y - settled.y, (mover.position.x - settled.x) * t, 0.02f) << c.degrees;
    const float up_x = mover.position.x;
    Walk(&mover, world, {-2, 0, 0}, 1);
    EXPECT_LT(mover.position.x, up_x - 1.5f) << c.degrees;
    EXPECT_NEAR(mover.position.y - settled.y, (mover.position.x - settled.x) * t, 0.02f) << c.degrees;
    EXPECT_TRUE(mover.grounded) << c.degrees;
  }
}

TEST(CharacterMoverTest, WalkingOffALowLedgeSnapsButJumpingOffDoesNot) {
  // A platform 0.3 high ending at x = 1; snap 0.12 + walk snap 0.25 reach it.
  CollisionScene3D world;
  AddFloor(&world, 20, 20);
  AddBlock(&world, {-5, 0, -5}, {1, 0.3f, 5});
  CharacterMover3D walker = Standing(world, {0.5f, 0.3f, 0});
  ASSERT_TRUE(walker.grounded);
  CharacterMover3D jumper = walker;
  bool always_grounded = true;
  for (int i = 0; i < 40; ++i) {
    walker.Move(world, {2, 0, 0}, false, kFrame, 1, 0);
    always_grounded = always_grounded && walker.grounded;
  }
  EXPECT_TRUE(always_grounded);
  EXPECT_GT(walker.position.x, 1.6f);
  EXPECT_NEAR(walker.position.y, CharacterMover3D::kSkin, 0.01f);

  // A small hop at the edge: once past it the short snap of a jump (0.12)
  // does not reach the ground 0.3 below, so it falls all the way (about 15
  // frames; the walking snap of 0.37 would catch it after 9), then lands.
  jumper.position.x = 0.9f;
  jumper.jumpSpeed = 2;
  jumper.Move(world, {4, 0, 0}, true, kFrame, 1, 0);
  int airborne = 0;
  for (int i = 0; i < 40; ++i) {
    jumper.Move(world, {4, 0, 0}, false, kFrame, 1, 0);
    if (!jumper.grounded) ++airborne;
  }
  EXPECT_GE(airborne, 13);
  EXPECT_TRUE(jumper.grounded);
  EXPECT_NEAR(jumper.position.y, CharacterMover3D::kSkin, 0.01f);
  // Walking off at the same speed keeps to the ground all the way down.
  CharacterMover3D runner = walker;
  runner.position = {0.9f, CharacterMover3D::kSkin + 0.3f, 0};
  runner.grounded = true;
  int runner_airborne = 0;
  for (int i = 0; i < 40; ++i) {
    runner.Move(world, {4, 0, 0}, false, kFrame, 1, 0);
    if (!runner.grounded) ++runner_airborne;
  }
  EXPECT_EQ(runner_airborne, 0);
}

TEST(CharacterMoverTest, IgnoresBodiesOfItsOwner) {
  CollisionScene3D world;
  AddFloor(&world, 20, 20);
  ColliderDesc3D own;
  own.kind = ColliderKind::Box;
  own.position = {1, 1, 0};
  own.owner = 9;
  world.AddShape(own);
  CharacterMover3D mover = Standing(world, {0, 0, 0});
  Walk(&mover, world, {2, 0, 0}, 1);
  EXPECT_LT(mover.position.x, 0.5f - mover.radius + 0.01f);
  CharacterMover3D ghost = Standing(world, {0, 0, 0});
  for (int i = 0; i < 60; ++i) ghost.Move(world, {2, 0, 0}, false, kFrame, 1, 9);
  EXPECT_GT(ghost.position.x, 1.8f);
}

}  // namespace
}  // namespace vk3d
