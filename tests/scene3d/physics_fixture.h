// A physics world joined to its own collision scene, as the action world
// holds them, and body descriptions for the physics tests.
#pragma once

#include "collision_fixture.h"
#include "runtime/scene3d/physics/physics_world.h"

namespace vk3d::physics_test {

struct World {
  CollisionScene3D scene;
  PhysicsWorld3D physics;

  World() { physics.collisionScene = &scene; }
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  /// Steps whole frames of 1/60 s.
  void Run(float seconds) {
    for (float t = 0; t < seconds; t += 1.0f / 60.0f) physics.Step(1.0f / 60.0f);
  }
};

inline BodyDesc3D Sphere(const Vec3& centre, float radius, float mass = 1) {
  BodyDesc3D desc;
  desc.kind = BodyShape3D::Sphere;
  desc.position = centre;
  desc.radius = radius;
  desc.mass = mass;
  return desc;
}

inline BodyDesc3D Box(const Vec3& centre, const Vec3& half, float mass = 1) {
  BodyDesc3D desc;
  desc.kind = BodyShape3D::Box;
  desc.position = centre;
  desc.halfExtents = half;
  desc.mass = mass;
  return desc;
}

}  // namespace vk3d::physics_test
