/*
 * Moves a capsule through the collision scene one step at a time, sideways first and then
 * vertically. Move sets the velocity and lets Depenetrate push each trial position out of what it
 * overlaps; if the mover is then airborne but not rising, SnapToGround looks for a floor just
 * below. These steps share the contacts list, refilled by every overlap test, and the stored
 * position, which IsGround measures from, so position changes only once a trial has been settled.
 */
#include "runtime/scene3d/collision/character_mover.h"

#include <algorithm>
#include <cmath>

namespace vk3d {

namespace {

constexpr float kMoverDegreesToRadians = 3.14159265358979f / 180.0f;

float HorizontalDistanceSquared(const Vec3& a, const Vec3& b) {
  const float dx = a.x - b.x;
  const float dz = a.z - b.z;
  return dx * dx + dz * dz;
}

}  // namespace

// With the default radius 0.35 and height 1.75 the sphere centres sit 0.35 and 1.40 above the
// feet. A height below twice the radius puts both at one point, a plain sphere.
Capsule3D CharacterMover3D::CapsuleAt(const Vec3& p) const {
  const float span = std::max(2.0f * radius, height);
  return Capsule3D{p + Vec3{0, radius, 0}, p + Vec3{0, span - radius, 0}, radius};
}

// Ground is a face flat enough to stand on, or the edge of one met no
// higher than the lower sphere's centre of the capsule where the step
// began: measuring from the stored position rather than from the probe
// keeps a raised probe from standing on an edge too high to climb.
bool CharacterMover3D::IsGround(const OverlapContact3D& contact) const {
  const float s = std::cos(maxSlopeDegrees * kMoverDegreesToRadians);
  if (contact.normal.y >= s) return true;
  return contact.surfaceNormal.y >= s && contact.normal.y > 0.05f && contact.point.y <= position.y + radius + 0.001f;
}

bool CharacterMover3D::Probe(const CollisionScene3D& world, const Vec3& p, int layer_mask, int ignore_owner) {
  contacts.clear();
  world.OverlapCapsule(CapsuleAt(p), layer_mask, &contacts, 0, ignore_owner);
  // Callers also read the list after a false answer: empty means open air, anything else means
  // something unwalkable is in the way.
  for (const OverlapContact3D& contact : contacts) {
    if (IsGround(contact)) return true;
  }
  return false;
}

bool CharacterMover3D::Depenetrate(const CollisionScene3D& world, Vec3* q, int layer_mask, int ignore_owner,
                                   Vec3* normal_sum, bool* touched_ground, bool* touched_wall) {
  bool result = false;
  bool ground = false;
  bool wall = false;
  Vec3 sum;
  for (int iteration = 0; iteration < kMaxIterations; ++iteration) {
    contacts.clear();
    world.OverlapCapsule(CapsuleAt(*q), layer_mask, &contacts, 0, ignore_owner);
    if (contacts.empty()) break;
    const OverlapContact3D* deepest = nullptr;
    for (const OverlapContact3D& contact : contacts) {
      if (IsGround(contact)) {
        ground = true;
      } else if (contact.normal.y > -0.5f) {
        wall = true;
      }
      // One push per round, for the deepest contact only; the next round tests again from the new
      // place. The pointer into contacts lasts only until that round clears the list.
      if (deepest == nullptr || contact.depth > deepest->depth) deepest = &contact;
    }
    result = true;
    // A contact this shallow is kept without a push, so the result can be true while the normal
    // sum is still zero.
    if (deepest->depth <= 1e-4f) break;
    if (m_standing && IsGround(*deepest)) {
      // Straight up by as much as the push along the normal gains in height
      // on a face this steep (at most the steepest walkable face).
      const float rise = std::max(deepest->normal.y, std::cos(maxSlopeDegrees * kMoverDegreesToRadians));
      // Depth 0.02 on a face with normal.y 0.8 lifts by 0.035 / 0.8, about 0.044.
      q->y += (deepest->depth + kSkin) / rise;
    } else {
      *q += deepest->normal * (deepest->depth + kSkin);
    }
    contactBodyId = deepest->collider;
    contactOwnerId = deepest->owner;
    sum += deepest->normal;
  }
  if (normal_sum != nullptr) *normal_sum = sum;
  if (touched_ground != nullptr) *touched_ground = ground;
  if (touched_wall != nullptr) *touched_wall = wall;
  return result;
}

void CharacterMover3D::SnapToGround(const CollisionScene3D& world, int layer_mask, int ignore_owner, bool walked_off) {
  const float distance = kSnapDistance + (walked_off ? kWalkSnapDistance : 0.0f);
  const int steps = walked_off ? 8 : 4;
  const float s = std::cos(maxSlopeDegrees * kMoverDegreesToRadians);
  for (int i = 1; i <= steps; ++i) {
    Vec3 probe = position - Vec3{0, distance * static_cast<float>(i) / static_cast<float>(steps), 0};
    const bool ground = Probe(world, probe, layer_mask, ignore_owner);
    if (ground) {
      Vec3 sum;
      Depenetrate(world, &probe, layer_mask, ignore_owner, &sum);
      position = probe;
      grounded = true;
      const Vec3 n = Normalized(sum);
      // A kept shallow contact adds no normal and an edge can add a steep one; both fall back to
      // straight up.
      groundNormal = (Length(sum) < 1e-6f || n.y < s) ? Vec3{0, 1, 0} : n;
      return;
    }
    if (!contacts.empty()) return;
  }
}

void CharacterMover3D::Move(const CollisionScene3D& world, const Vec3& desired, bool jump, float dt, int layer_mask,
                            int ignore_owner) {
  // Written as a negation so that a NaN dt is turned away too.
  if (!(dt > 0)) return;
  const float h = std::min(dt, 0.1f);
  const float s = std::cos(maxSlopeDegrees * kMoverDegreesToRadians);
  const bool was_grounded = grounded;
  contactBodyId = 0;
  contactOwnerId = 0;
  desiredVelocity = Vec3{desired.x, 0, desired.z};
  m_standing = grounded && !jump && desired.x * desired.x + desired.z * desired.z <= 1e-12f;

  if (grounded) {
    velocity.x = desiredVelocity.x;
    velocity.z = desiredVelocity.z;
  } else {
    // In the air the velocity only drifts towards the wish: a step of 1/60 s closes about 7% of
    // the gap.
    const float blend = std::min(1.0f, 4.0f * h);
    velocity.x += (desiredVelocity.x - velocity.x) * blend;
    velocity.z += (desiredVelocity.z - velocity.z) * blend;
  }
  const bool jumped = jump && grounded;
  if (jumped) {
    velocity.y = jumpSpeed;
    // Clearing this here lets gravity act in the same step and rules out step climbing below.
    grounded = false;
  }
  if (!grounded) {
    velocity.y = std::max(velocity.y + h * gravity, -kMaxFallSpeed);
  } else if (velocity.y < 0) {
    velocity.y = 0;
  }

  const Vec3 step{h * velocity.x, 0, h * velocity.z};
  if (step.x * step.x + step.z * step.z > 1e-12f) {
    const Vec3 start = position;
    Vec3 moved = start + step;
    Vec3 sum;
    bool wall = false;
    Depenetrate(world, &moved, layer_mask, ignore_owner, &sum, nullptr, &wall);
    // Climbing a step: lift by stepHeight, repeat the move up there, then come down in eighths to
    // the starting height. The result replaces the plain slide only if it got further sideways and
    // lands on ground.
    if (wall && grounded && stepHeight > 0) {
      Vec3 raised = start + Vec3{0, stepHeight, 0};
      bool raised_wall = false;
      Depenetrate(world, &raised, layer_mask, ignore_owner, nullptr, nullptr, &raised_wall);
      if (!raised_wall) {
        Vec3 stepped = raised + step;
        Depenetrate(world, &stepped, layer_mask, ignore_owner);
        if (HorizontalDistanceSquared(stepped, start) > HorizontalDistanceSquared(moved, start) + 1e-6f) {
          const float top = stepped.y;
          for (int i = 1; i <= 8; ++i) {
            Vec3 probe{stepped.x, top - (static_cast<float>(i) / 8.0f) * (top - start.y), stepped.z};
            if (Probe(world, probe, layer_mask, ignore_owner)) {
              Vec3 landed_sum;
              bool landed_wall = false;
              Depenetrate(world, &probe, layer_mask, ignore_owner, &landed_sum, nullptr, &landed_wall);
              moved = probe;
              sum = landed_sum;
              wall = landed_wall;
              break;
            }
            if (!contacts.empty()) break;
          }
        }
      }
    }
    if (wall && sum.x * sum.x + sum.z * sum.z > 1e-8f) {
      const Vec3 n = Normalized(Vec3{sum.x, 0, sum.z});
      const float into = velocity.x * n.x + velocity.z * n.z;
      // Only the part heading into the wall is removed: velocity (3, 0, 4) against normal (-1, 0,
      // 0) gives into = -3 and leaves (0, 0, 4).
      if (into < 0) {
        velocity.x -= n.x * into;
        velocity.z -= n.z * into;
      }
    }
    position = moved;
  }

  Vec3 target = position + Vec3{0, h * velocity.y, 0};
  grounded = false;
  Vec3 sum;
  bool ground = false;
  if (Depenetrate(world, &target, layer_mask, ignore_owner, &sum, &ground)) {
    const Vec3 n = Normalized(sum);
    if (ground && velocity.y <= 0) {
      grounded = true;
      groundNormal = n.y >= s ? n : Vec3{0, 1, 0};
      velocity.y = 0;
    } else if (n.y < -0.5f && velocity.y > 0) {
      velocity.y = 0;
    } else if (!ground && velocity.y < 0) {
      // On a face too steep to stand on, dropping only the inward part lets the fall continue as a
      // slide.
      const float d = Dot(velocity, n);
      if (d < 0) velocity -= n * d;
    }
  }
  position = target;
  // The skin leaves a standing capsule about 0.015 above a flat floor, so this snap is what keeps
  // it grounded. The first probe goes 0.04625 down, overlaps by 0.03125 and is pushed back up
  // 0.04625, to the same height. A rising mover is left out, or a jump would be pulled back down.
  if (!grounded && velocity.y <= 0) {
    SnapToGround(world, layer_mask, ignore_owner, was_grounded && !jumped);
    if (grounded) velocity.y = 0;
  }
  m_standing = false;
}

}  // namespace vk3d
