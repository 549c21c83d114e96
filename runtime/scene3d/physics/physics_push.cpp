// A moving capsule (the player) pushing bodies: each touched dynamic body
// gets an impulse along the contact normal that brings its speed along it
// up to the pusher's, capped per body at dt x strength.
#include <algorithm>

#include "runtime/scene3d/collision/collision_shapes.h"
#include "runtime/scene3d/physics/physics_world.h"

namespace vk3d {

// Scans the bodies directly and changes velocities at once, outside the substeps of Step; the next
// substep then solves contacts and joints with the new speeds.
void PhysicsWorld3D::PushBodies(const Capsule3D& capsule, const Vec3& velocity, float dt, float strength,
                                float extra_radius) {
  if (!(dt > 0)) return;
  const float s = strength > 0 ? strength : kPushStrength;
  const float cap = dt * s;
  const Capsule3D pusher{capsule.a, capsule.b, capsule.radius + std::max(extra_radius, 0.0f)};
  const Aabb3 bounds = CapsuleBounds(pusher);
  for (int id = 1; id <= static_cast<int>(bodies.size()); ++id) {
    const RigidBody3D& body = bodies[static_cast<std::size_t>(id - 1)];
    if (!body.alive || !body.IsDynamic()) continue;
    bool overlap = true;
    for (int k = 0; k < 3; ++k) {
      if (body.aabbMax[k] < bounds.min[k] || bounds.max[k] < body.aabbMin[k]) overlap = false;
    }
    if (!overlap) continue;
    Vec3 n;
    OverlapContact3D hit;
    switch (body.desc.kind) {
      case BodyShape3D::Sphere:
        if (!CapsuleVsSphere(pusher, Sphere3D{body.position, body.desc.radius}, &hit)) continue;
        // The overlap normal points toward the pusher, so it is turned round to run from the
        // pusher into the body. The box case below does the same.
        n = -hit.normal;
        break;
      case BodyShape3D::Capsule: {
        Capsule3D other;
        CapsuleSegment(body, &other.a, &other.b, &other.radius);
        if (!CapsuleVsCapsule(pusher, other, &hit)) continue;
        n = -hit.normal;
        break;
      }
      case BodyShape3D::Box: {
        Vec3 axes[3];
        BoxAxes(body, axes);
        const Vec3& half = body.desc.halfExtents;
        const Vec3 p = SegmentPointNearBox(pusher.a, pusher.b, body.position, axes, half);
        Vec3 point;
        Vec3 normal;
        float depth = 0;
        if (!SphereBoxContact(p, pusher.radius, body.position, axes, half, &point, &normal, &depth)) continue;
        n = -normal;
        break;
      }
    }
    // Moving away from the body or sliding along it gives zero here and pushes nothing.
    float m = std::max(Dot(n, velocity), 0.0f);
    if (!(m > 1e-4f)) continue;
    // Only the missing speed is added, so a body already moving at the pusher's pace is left
    // alone.
    m -= Dot(n, body.linearVelocity);
    if (!(m > 0)) continue;
    // Speed times mass gives the impulse. For a body of mass 10 missing a speed of 2 that is 20;
    // with dt 0.02 and strength 500 the cap is 10, so it gains 1. Heavy bodies thus pick up speed
    // over several calls.
    const float impulse = std::min(m / std::max(body.inverseMass, 1e-6f), cap);
    // No point is passed, so the push adds no spin; the call also wakes a sleeping body.
    ApplyImpulse(id, n * impulse);
  }
}

}  // namespace vk3d
