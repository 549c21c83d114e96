// The kinematic capsule that carries the player and the enemies: walks,
// slides along walls, climbs steps, follows slopes, keeps to the ground,
// jumps and falls, pushed out of the collision scene's solid colliders.
// Positions are the feet; the capsule spans max(2 radius, height).
#pragma once

#include <vector>

#include "runtime/scene3d/collision/collision_scene.h"

namespace vk3d {

struct CharacterMover3D {
  float radius = 0.35f;
  float height = 1.75f;
  float stepHeight = 0.35f;  ///< highest step climbed
  float maxSlopeDegrees = 50;
  float gravity = -18;  ///< negative pulls down
  float jumpSpeed = 6.5f;
  static constexpr float kMaxFallSpeed = 40;
  static constexpr float kSkin = 0.015f;  ///< extra push-out distance
  static constexpr float kSnapDistance = 0.12f;
  static constexpr float kWalkSnapDistance = 0.25f;  ///< added to kSnapDistance after walking off an edge
  static constexpr int kMaxIterations = 6;           ///< push-out rounds

  Vec3 position;
  Vec3 velocity;
  Vec3 desiredVelocity;  ///< y is 0
  Vec3 groundNormal{0, 1, 0};
  bool grounded = false;
  int contactBodyId = 0;   ///< collider of the last push-out this step, 0 for none
  int contactOwnerId = 0;  ///< its owner
  std::vector<OverlapContact3D> contacts;

  /// One movement step; dt <= 0 changes nothing, dt above 0.1 s counts as 0.1 s.
  void Move(const CollisionScene3D& world, const Vec3& desired, bool jump, float dt, int layer_mask, int ignore_owner);
  /// Pushes *q out of the world; true when a contact was found (resolved or
  /// shallow enough to keep).
  bool Depenetrate(const CollisionScene3D& world, Vec3* q, int layer_mask, int ignore_owner, Vec3* normal_sum = nullptr,
                   bool* touched_ground = nullptr, bool* touched_wall = nullptr);
  /// Probes downward and settles on the first walkable ground, stopping at a wall.
  void SnapToGround(const CollisionScene3D& world, int layer_mask, int ignore_owner, bool walked_off);

  /// The capsule with its feet at p.
  Capsule3D CapsuleAt(const Vec3& p) const;

 private:
  bool IsGround(const OverlapContact3D& contact) const;
  /// Fills `contacts` for the capsule at p; answers whether one is ground.
  bool Probe(const CollisionScene3D& world, const Vec3& p, int layer_mask, int ignore_owner);

  /// Set for a step that begins on the ground with nothing asked of it:
  /// ground contacts then push straight up, so a slope does not carry the
  /// mover down a little with every step.
  bool m_standing = false;
};

}  // namespace vk3d
