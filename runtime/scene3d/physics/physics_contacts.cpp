// The collision pass, the contact preparation and the sequential-impulse
// solver. Contacts are rebuilt every substep with zero impulses; depth is
// corrected through a bias velocity only.
#include <algorithm>
#include <cmath>

#include "runtime/scene3d/physics/physics_world.h"

namespace vk3d {

void PhysicsWorld3D::AddContact(int body_a, int body_b, const Vec3& point, const Vec3& normal, float depth,
                                int static_collider) {
  // Drops shapes that merely touch and, through the negation, a NaN depth.
  if (!(depth > 0)) return;
  Contact3D contact;
  contact.bodyA = body_a;
  contact.bodyB = body_b;
  contact.point = point;
  contact.normal = normal;
  contact.depth = depth;
  contact.staticCollider = static_collider;
  contacts.push_back(contact);
}

bool PhysicsWorld3D::Joined(int a, int b) const {
  for (const Joint3D& joint : joints) {
    if (!joint.enabled) continue;
    // Either order matches, since a joint may name the pair the other way round from the loop in
    // Collide. A disabled joint lets its bodies collide again.
    if ((joint.desc.bodyA == a && joint.desc.bodyB == b) || (joint.desc.bodyA == b && joint.desc.bodyB == a)) {
      return true;
    }
  }
  return false;
}

void PhysicsWorld3D::Collide() {
  contacts.clear();
  const int n = static_cast<int>(bodies.size());
  // Body numbers start at 1, so body i sits at index i - 1, and numbers below 1 in a contact mean
  // no body. Starting j at i + 1 visits each pair once.
  for (int i = 1; i <= n; ++i) {
    const RigidBody3D& a = bodies[static_cast<std::size_t>(i - 1)];
    if (!a.alive) continue;
    if (a.IsDynamic() && a.awake) CollideStatic(i);
    for (int j = i + 1; j <= n; ++j) {
      const RigidBody3D& b = bodies[static_cast<std::size_t>(j - 1)];
      if (!b.alive) continue;
      if (!a.IsDynamic() && !b.IsDynamic()) continue;
      if (!a.awake && !b.awake) continue;
      // The joints are looked through only for bodies that touch.
      if (!BodyBoundsOverlap(a, b) || Joined(i, j)) continue;
      CollidePair(i, j);
    }
  }
  // Wakes sleeping dynamic bodies touched by awake ones. Two sleeping bodies are never tested as a
  // pair, so waking spreads through a stack by one layer per pass.
  for (const Contact3D& contact : contacts) {
    if (contact.bodyA < 1 || contact.bodyB < 1) continue;
    RigidBody3D& a = bodies[static_cast<std::size_t>(contact.bodyA - 1)];
    RigidBody3D& b = bodies[static_cast<std::size_t>(contact.bodyB - 1)];
    if (a.awake && b.IsDynamic() && !b.awake) {
      b.awake = true;
      b.sleepTimer = 0;
    }
    if (b.awake && a.IsDynamic() && !a.awake) {
      a.awake = true;
      a.sleepTimer = 0;
    }
  }
}

// Velocity of B minus that of A at the contact point, including spin, so a negative value along
// the normal means they approach. It needs the levers from PrepareContacts; a side without a body
// counts as still.
Vec3 PhysicsWorld3D::RelativeVelocity(const Contact3D& c) const {
  Vec3 velocity;
  if (const RigidBody3D* b = FindBody(c.bodyB)) velocity += b->linearVelocity + Cross(b->angularVelocity, c.leverB);
  if (const RigidBody3D* a = FindBody(c.bodyA)) velocity -= a->linearVelocity + Cross(a->angularVelocity, c.leverA);
  return velocity;
}

float PhysicsWorld3D::EffectiveMass(const Contact3D& c, const Vec3& d) const {
  float k = 0;
  if (const RigidBody3D* a = FindBody(c.bodyA)) {
    const Vec3 ra = Cross(c.leverA, d);
    k += a->inverseMass + Dot(ra, WorldInverseInertia(*a).Multiply(ra));
  }
  if (const RigidBody3D* b = FindBody(c.bodyB)) {
    const Vec3 rb = Cross(c.leverB, d);
    k += b->inverseMass + Dot(rb, WorldInverseInertia(*b).Multiply(rb));
  }
  // The impulse that changes the relative velocity along d by 1. Inverse masses 1 and 0.5 hit
  // through both centres give 1 / 1.5 = 0.667; when nothing can move, 0 switches the impulse off.
  return k > 1e-9f ? 1.0f / k : 0.0f;
}

void PhysicsWorld3D::PrepareContacts(float h) {
  for (Contact3D& c : contacts) {
    const RigidBody3D* a = FindBody(c.bodyA);
    const RigidBody3D* b = FindBody(c.bodyB);
    // The levers come first because EffectiveMass and RelativeVelocity below read them.
    c.leverA = a != nullptr ? c.point - a->position : Vec3{};
    c.leverB = b != nullptr ? c.point - b->position : Vec3{};
    const Vec3& n = c.normal;
    // A unit normal has at least one component of magnitude 0.57735 (1 / sqrt 3) or more, so the
    // chosen vector is never near zero. Normal (0, 1, 0) gives tangent (0, 0, -1).
    c.tangent1 = Normalized(std::fabs(n.x) >= 0.57735f ? Vec3{n.y, -n.x, 0} : Vec3{0, n.z, -n.y});
    c.tangent2 = Cross(n, c.tangent1);
    c.normalMass = EffectiveMass(c, n);
    c.tangentMass1 = EffectiveMass(c, c.tangent1);
    c.tangentMass2 = EffectiveMass(c, c.tangent2);
    c.restitution = std::max(a != nullptr ? a->desc.restitution : 0.0f, b != nullptr ? b->desc.restitution : 0.0f);
    // The geometric mean lets one frictionless body make the contact slippery; 0.5 against the
    // default 0.8 gives about 0.63.
    c.friction = std::sqrt((a != nullptr ? a->desc.friction : 0.8f) * (b != nullptr ? b->desc.friction : 0.8f));
    // Overlap up to kSlop is tolerated and the rest becomes a separating speed. h is a divisor and
    // must not be zero.
    c.bias = (kBaumgarte / h) * std::max(c.depth - kSlop, 0.0f);
    const float vn = Dot(RelativeVelocity(c), n);
    // The bounce uses the approach speed before solving changes it: vn -4 with restitution 0.5
    // adds 2 to the bias. Approaches of speed 1 or less do not bounce.
    if (vn < -1) c.bias -= vn * c.restitution;
    c.normalImpulse = 0;
    c.tangentImpulse1 = 0;
    c.tangentImpulse2 = 0;
  }
}

// p acts on B and its opposite on A, so contact normals must point from A to B for a positive
// normal impulse to separate them.
void PhysicsWorld3D::ApplyContactImpulse(const Contact3D& c, const Vec3& p) {
  if (RigidBody3D* a = FindBody(c.bodyA); a != nullptr && a->IsDynamic()) {
    a->linearVelocity -= p * a->inverseMass;
    a->angularVelocity -= WorldInverseInertia(*a).Multiply(Cross(c.leverA, p));
  }
  if (RigidBody3D* b = FindBody(c.bodyB); b != nullptr && b->IsDynamic()) {
    b->linearVelocity += p * b->inverseMass;
    b->angularVelocity += WorldInverseInertia(*b).Multiply(Cross(c.leverB, p));
  }
}

void PhysicsWorld3D::SolveContacts() {
  for (int iteration = 0; iteration < kIterations; ++iteration) {
    for (Contact3D& c : contacts) {
      const float vn = Dot(RelativeVelocity(c), c.normal);
      // Clamps the running total, not the step, so a later iteration can take back an earlier
      // push: a total of 3 with a step of -5 ends at 0 and applies -3. Contacts can still never
      // pull.
      const float normal = std::max(c.normalImpulse + (c.bias - vn) * c.normalMass, 0.0f);
      ApplyContactImpulse(c, c.normal * (normal - c.normalImpulse));
      c.normalImpulse = normal;
      // Friction is bounded by the normal impulse just updated, so the normal step must come
      // first. The velocity is read again before each tangent because the previous impulse has
      // changed it.
      const float limit = c.friction * c.normalImpulse;
      const float vt1 = Dot(RelativeVelocity(c), c.tangent1);
      const float t1 = std::clamp(c.tangentImpulse1 - vt1 * c.tangentMass1, -limit, limit);
      ApplyContactImpulse(c, c.tangent1 * (t1 - c.tangentImpulse1));
      c.tangentImpulse1 = t1;
      const float vt2 = Dot(RelativeVelocity(c), c.tangent2);
      const float t2 = std::clamp(c.tangentImpulse2 - vt2 * c.tangentMass2, -limit, limit);
      ApplyContactImpulse(c, c.tangent2 * (t2 - c.tangentImpulse2));
      c.tangentImpulse2 = t2;
    }
  }
}

}  // namespace vk3d
