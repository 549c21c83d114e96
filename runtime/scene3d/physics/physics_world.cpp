/*
 * Keeps the bodies and advances them in fixed substeps. Step stores frame time in an accumulator
 * and, for each whole kFixedStep in it, applies gravity and damping, finds and solves contacts,
 * solves joints, moves the bodies, then records impacts and puts slow bodies to sleep. Bodies are
 * addressed by index + 1, and a removed body keeps its slot, so ids do not shift. When a collision
 * scene is set, AddBody also creates a proxy collider for the body, which Step moves to the body's
 * new place after its substeps. Changes made through the setters and impulses wake the body, since
 * sleeping ones are not integrated.
 */
#include "runtime/scene3d/physics/physics_world.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "runtime/scene3d/collision/collision_shapes.h"

namespace vk3d {

namespace {

// A zero inverse means that no torque can turn the body about that axis.
float InverseOrZero(float value) { return value > 0 ? 1.0f / value : 0.0f; }

}  // namespace

Vec3 Matrix3::Multiply(const Vec3& v) const {
  return {m[0] * v.x + m[1] * v.y + m[2] * v.z, m[3] * v.x + m[4] * v.y + m[5] * v.z,
          m[6] * v.x + m[7] * v.y + m[8] * v.z};
}

BodyDesc3D ScriptBodyDesc(int kind, const Vec3& position, const Vec3& size, float mass, float restitution,
                          float friction) {
  BodyDesc3D desc;
  desc.kind = kind == 0 ? BodyShape3D::Sphere : (kind == 2 ? BodyShape3D::Capsule : BodyShape3D::Box);
  desc.position = position;
  // size has two readings: half extents for a box, but radius in x and full height in y for a
  // sphere or capsule. Components of zero or less take the defaults.
  desc.halfExtents = {size.x > 0 ? size.x : 0.5f, size.y > 0 ? size.y : 0.5f, size.z > 0 ? size.z : 0.5f};
  desc.radius = size.x > 0 ? size.x : 0.5f;
  desc.height = size.y > 0 ? size.y : 1.8f;
  desc.mass = std::max(mass, 0.0f);
  // Zero is a valid bounce or friction, so only a negative value selects the default.
  desc.restitution = restitution >= 0 ? restitution : 0.2f;
  desc.friction = friction >= 0 ? friction : 0.6f;
  return desc;
}

bool PhysicsWorld3D::HasRoom(std::size_t body_count, std::size_t joint_count) {
  if (m_body_cap.Full(bodies.size(), body_count, kMaxBodies, "[3D action] 体の数")) return false;
  if (m_joint_cap.Full(joints.size(), joint_count, kMaxJoints, "[3D action] 関節の数")) return false;
  // Each body also needs a collider for its proxy, so the scene must have room for as many.
  return collisionScene == nullptr || collisionScene->HasRoom(body_count);
}

int PhysicsWorld3D::AddBody(const BodyDesc3D& desc) {
  if (!HasRoom(1, 0)) return 0;
  RigidBody3D body;
  body.desc = desc;
  // A capsule cannot be shorter than its two caps: radius 0.5 with height 0.6 is stored as height
  // 1, which makes it a sphere. CapsuleSegment relies on this.
  if (desc.kind == BodyShape3D::Capsule) body.desc.height = std::max(desc.height, 2.0f * desc.radius);
  body.position = desc.position;
  body.orientation = Quaternion::Normalize(desc.orientation);
  const float m = desc.mass;
  // A body without mass skips this block and keeps the default inverse mass and inertia.
  if (m > 0) {
    body.inverseMass = 1.0f / m;
    Vec3 inertia;
    switch (desc.kind) {
      case BodyShape3D::Sphere: {
        const float i = 0.4f * m * desc.radius * desc.radius;
        inertia = {i, i, i};
        break;
      }
      case BodyShape3D::Box: {
        const float x = 2 * desc.halfExtents.x, y = 2 * desc.halfExtents.y, z = 2 * desc.halfExtents.z;
        // Solid box formula on full sizes: mass 12 with half extents (0.5, 1, 0.5) gives sizes 1,
        // 2, 1 and inertia (5, 2, 5).
        inertia = {m / 12 * (y * y + z * z), m / 12 * (x * x + z * z), m / 12 * (x * x + y * y)};
        break;
      }
      case BodyShape3D::Capsule: {
        const float d = 2 * desc.radius;
        const float h = std::max(body.desc.height, d);
        // The capsule is treated as a solid box of d by h by d, a simple approximation that
        // ignores its rounded ends.
        const float side = m / 12 * (d * d + h * h);
        inertia = {side, m / 12 * 2 * d * d, side};
        break;
      }
    }
    body.inverseInertia = {InverseOrZero(inertia.x), InverseOrZero(inertia.y), InverseOrZero(inertia.z)};
  }
  UpdateBodyBounds(&body);
  // Growing the vector can move the bodies, so pointers from FindBody must not be kept across this
  // call. The reference named added is taken after it for the same reason.
  bodies.push_back(body);
  const int id = static_cast<int>(bodies.size());
  if (collisionScene != nullptr) {
    ColliderDesc3D proxy;
    RigidBody3D& added = bodies.back();
    switch (desc.kind) {
      case BodyShape3D::Box:
        proxy.kind = ColliderKind::Box;
        proxy.halfExtents = desc.halfExtents;
        break;
      case BodyShape3D::Sphere:
        proxy.kind = ColliderKind::Sphere;
        proxy.radius = desc.radius;
        break;
      case BodyShape3D::Capsule:
        proxy.kind = ColliderKind::Capsule;
        proxy.radius = desc.radius;
        proxy.height = added.desc.height;
        proxy.rotated = true;
        break;
    }
    proxy.position = added.position;
    proxy.rotation = added.orientation;
    proxy.layer = desc.layerBits;
    proxy.owner = id + kBodyOwnerBase;
    proxy.tag = "body" + std::to_string(id);
    added.proxyCollider = collisionScene->AddShape(proxy);
  }
  return id;
}

RigidBody3D* PhysicsWorld3D::FindBody(int id) {
  // Id 0 stands for the world in static contacts and finds nothing here, like ids out of range and
  // removed bodies.
  if (id < 1 || id > static_cast<int>(bodies.size())) return nullptr;
  RigidBody3D& body = bodies[static_cast<std::size_t>(id - 1)];
  return body.alive ? &body : nullptr;
}

const RigidBody3D* PhysicsWorld3D::FindBody(int id) const { return const_cast<PhysicsWorld3D*>(this)->FindBody(id); }

void PhysicsWorld3D::RemoveBody(int id) {
  RigidBody3D* body = FindBody(id);
  if (body == nullptr) return;
  body->alive = false;
  body->awake = false;
  if (collisionScene != nullptr && body->proxyCollider != 0) collisionScene->Remove(body->proxyCollider);
  // Clearing the handle keeps a collider that has been removed from being used through this body
  // again.
  body->proxyCollider = 0;
  // The bodies these joints held may be asleep in mid-air: they are woken
  // so that they fall once nothing holds them.
  for (Joint3D& joint : joints) {
    if (!joint.enabled || (joint.desc.bodyA != id && joint.desc.bodyB != id)) continue;
    joint.enabled = false;
    WakeBody(joint.desc.bodyA == id ? joint.desc.bodyB : joint.desc.bodyA);
  }
}

void PhysicsWorld3D::SetBodyTransform(int id, const Vec3& position, const Quaternion& orientation) {
  RigidBody3D* body = FindBody(id);
  if (body == nullptr) return;
  body->position = position;
  body->orientation = Quaternion::Normalize(orientation);
  // Bounds are refreshed at once because PushBodies reads them between steps. The velocity is left
  // as it was.
  UpdateBodyBounds(body);
  WakeBody(id);
}

void PhysicsWorld3D::SetBodyVelocity(int id, const Vec3& linear, const Vec3& angular) {
  RigidBody3D* body = FindBody(id);
  if (body == nullptr) return;
  body->linearVelocity = linear;
  body->angularVelocity = angular;
  WakeBody(id);
}

void PhysicsWorld3D::ApplyImpulse(int id, const Vec3& impulse, const Vec3* point) {
  RigidBody3D* body = FindBody(id);
  if (body == nullptr || !body->IsDynamic()) return;
  body->linearVelocity += impulse * body->inverseMass;
  // Without a point the impulse acts through the centre of mass and adds no spin.
  if (point != nullptr) {
    body->angularVelocity += WorldInverseInertia(*body).Multiply(Cross(*point - body->position, impulse));
  }
  WakeBody(id);
}

void PhysicsWorld3D::WakeBody(int id) {
  RigidBody3D* body = FindBody(id);
  if (body == nullptr) return;
  body->awake = true;
  // Restarting the timer gives the body a full sleepTime of slow motion before it may sleep again.
  body->sleepTimer = 0;
}

Matrix3 PhysicsWorld3D::WorldInverseInertia(const RigidBody3D& body) {
  Matrix3 result;
  if (!body.IsDynamic()) return result;
  const Matrix4 r = Quaternion::ToMatrix(body.orientation);
  const float d[3] = {body.inverseInertia.x, body.inverseInertia.y, body.inverseInertia.z};
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) {
      float sum = 0;
      // Computes R D R^T, which turns the inertia stored along the body's own axes into world
      // axes. After a quarter turn about z, the x and y entries have changed places. It depends on
      // the orientation, so it is computed afresh on each call.
      for (int k = 0; k < 3; ++k) sum += r.At(row, k) * d[k] * r.At(column, k);
      result.At(row, column) = sum;
    }
  }
  return result;
}

void PhysicsWorld3D::UpdateBodyBounds(RigidBody3D* body) {
  switch (body->desc.kind) {
    case BodyShape3D::Sphere: {
      const Vec3 r{body->desc.radius, body->desc.radius, body->desc.radius};
      body->aabbMin = body->position - r;
      body->aabbMax = body->position + r;
      break;
    }
    case BodyShape3D::Capsule: {
      Capsule3D capsule;
      CapsuleSegment(*body, &capsule.a, &capsule.b, &capsule.radius);
      const Aabb3 box = CapsuleBounds(capsule);
      body->aabbMin = {box.min[0], box.min[1], box.min[2]};
      body->aabbMax = {box.max[0], box.max[1], box.max[2]};
      break;
    }
    case BodyShape3D::Box: {
      Vec3 axes[3];
      BoxAxes(*body, axes);
      const Vec3& h = body->desc.halfExtents;
      Vec3 extent;
      for (int k = 0; k < 3; ++k) {
        // Each world axis sums the projections of the three half extents. A box with half extents
        // of 1 turned 45 degrees about y reaches 0.707 + 0.707 = 1.414 along x and z.
        extent[k] = std::fabs(axes[0][k]) * h.x + std::fabs(axes[1][k]) * h.y + std::fabs(axes[2][k]) * h.z;
      }
      body->aabbMin = body->position - extent;
      body->aabbMax = body->position + extent;
      break;
    }
  }
}

void PhysicsWorld3D::Step(float dt) {
  if (!(dt > 0)) return;
  // Both lists gather over the substeps of one call, so callers must read them before the next
  // Step.
  impactEvents.clear();
  sleptBodies.clear();
  const float h = kFixedStep;
  // Limits what one long frame can add, so a pause does not turn into a burst of simulation.
  accumulator += std::min(dt, 0.25f);
  int substeps = 0;
  while (accumulator >= h && substeps < kMaxSubsteps) {
    for (RigidBody3D& body : bodies) {
      if (!body.alive || !body.IsDynamic() || !body.awake) continue;
      // Gravity goes in before the solver so that contacts can cancel it within the same substep
      // and a resting body does not sink.
      body.linearVelocity += gravity * h;
      // The lower bound stops strong damping from reversing the motion: h times damping of 1.5
      // gives 0 instead of -0.5.
      body.linearVelocity *= std::max(0.0f, 1 - h * body.desc.linearDamping);
      body.angularVelocity *= std::max(0.0f, 1 - h * body.desc.angularDamping);
    }
    for (RigidBody3D& body : bodies) {
      if (body.alive) UpdateBodyBounds(&body);
    }
    // The order matters: the solver works on contacts found from the current bounds, and joints
    // come last so that their corrections are the final change before the move.
    Collide();
    PrepareContacts(h);
    SolveContacts();
    SolveJoints(h);
    for (RigidBody3D& body : bodies) {
      if (!body.alive || !body.IsDynamic() || !body.awake) continue;
      body.position += body.linearVelocity * h;
      const float spin = Length(body.angularVelocity);
      if (spin > 1e-6f) {
        const Vec3 axis = Normalized(body.angularVelocity / spin);
        const float half = spin * h * 0.5f;
        const float s = std::sin(half);
        // Turns the spin of this substep into a quaternion, which takes half the angle. It
        // multiplies from the left because angular velocity is in world axes, and normalising
        // removes the rounding drift.
        const Quaternion dq{axis.x * s, axis.y * s, axis.z * s, std::cos(half)};
        body.orientation = Quaternion::Normalize(Quaternion::Multiply(dq, body.orientation));
      }
      UpdateBodyBounds(&body);
    }
    // Read after solving, when the normal impulses have their final values for this substep.
    for (const Contact3D& contact : contacts) {
      if (contact.normalImpulse >= kImpactImpulse) {
        impactEvents.push_back({contact.bodyA, contact.bodyB, contact.point, contact.normal, contact.normalImpulse});
      }
    }
    for (RigidBody3D& body : bodies) {
      if (!body.alive || !body.IsDynamic() || !body.awake || !body.desc.canSleep) continue;
      // Both speeds must stay low for an unbroken sleepTime; one faster substep resets the timer,
      // so a body at the top of its flight does not freeze there.
      if (LengthSquared(body.linearVelocity) < kSleepLinearSpeed * kSleepLinearSpeed &&
          LengthSquared(body.angularVelocity) < kSleepAngularSpeed * kSleepAngularSpeed) {
        body.sleepTimer += h;
        if (body.sleepTimer >= sleepTime) {
          body.awake = false;
          body.linearVelocity = {};
          body.angularVelocity = {};
          // The offset in the array plus one is the body's id.
          sleptBodies.push_back(static_cast<int>(&body - bodies.data()) + 1);
        }
      } else {
        body.sleepTimer = 0;
      }
    }
    accumulator -= h;
    ++substeps;
  }
  // Drops the time still owed once the limit is reached, so that slow frames do not pile up work
  // for later ones.
  if (substeps == kMaxSubsteps) accumulator = 0;
  if (collisionScene != nullptr) {
    // Proxies move once per call, after the last substep, so scene queries see final positions and
    // not those in between.
    for (const RigidBody3D& body : bodies) {
      if (body.alive && body.proxyCollider != 0) {
        collisionScene->SetTransform(body.proxyCollider, body.position, body.orientation, {1, 1, 1});
      }
    }
  }
}

}  // namespace vk3d
