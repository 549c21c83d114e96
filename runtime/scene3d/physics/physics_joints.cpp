// Ball, distance (rope) and hinge joints as velocity constraints, solved
// after the contacts in every substep.
#include <algorithm>
#include <cmath>

#include "runtime/scene3d/collision/collision_shapes.h"
#include "runtime/scene3d/physics/physics_world.h"

namespace vk3d {

namespace {

constexpr float kJointDegreesToRadians = 0.017453292f;

// [r]x M [r]x^T for the cross-product matrix of r.
Matrix3 CrossSandwich(const Vec3& r, const Matrix3& inertia) {
  Matrix3 rx;
  rx.m[0] = 0, rx.m[1] = -r.z, rx.m[2] = r.y;
  rx.m[3] = r.z, rx.m[4] = 0, rx.m[5] = -r.x;
  rx.m[6] = -r.y, rx.m[7] = r.x, rx.m[8] = 0;
  Matrix3 out;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      float sum = 0;
      for (int k = 0; k < 3; ++k) {
        for (int l = 0; l < 3; ++l) sum += rx.At(i, k) * inertia.At(k, l) * rx.At(j, l);
      }
      out.At(i, j) = sum;
    }
  }
  return out;
}

// The inverse by cofactors, or zero when nearly singular.
Matrix3 InverseOrZero3(const Matrix3& k) {
  const float* a = k.m;
  const float c00 = a[4] * a[8] - a[5] * a[7];
  const float c01 = a[5] * a[6] - a[3] * a[8];
  const float c02 = a[3] * a[7] - a[4] * a[6];
  const float det = a[0] * c00 + a[1] * c01 + a[2] * c02;
  Matrix3 out;
  // Relies on a default Matrix3 holding zeros. The zero result turns the point impulse in
  // SolveJoints into zero, so a degenerate joint is left alone for that pass instead of dividing
  // by almost nothing.
  if (std::fabs(det) < 1e-12f) return out;
  const float s = 1.0f / det;
  out.m[0] = c00 * s;
  out.m[1] = (a[2] * a[7] - a[1] * a[8]) * s;
  out.m[2] = (a[1] * a[5] - a[2] * a[4]) * s;
  out.m[3] = c01 * s;
  out.m[4] = (a[0] * a[8] - a[2] * a[6]) * s;
  out.m[5] = (a[2] * a[3] - a[0] * a[5]) * s;
  out.m[6] = c02 * s;
  out.m[7] = (a[1] * a[6] - a[0] * a[7]) * s;
  out.m[8] = (a[0] * a[4] - a[1] * a[3]) * s;
  return out;
}

// Expects a unit vector. 0.57735 is about 1/sqrt(3): when |x| is below it, y and z hold more than
// two thirds of the squared length, so the second form cannot be near zero, and otherwise x itself
// keeps the first form away from zero. For a = (0, 1, 0) the result is (0, 0, -1).
Vec3 PerpendicularOf(const Vec3& a) {
  return Normalized(std::fabs(a.x) >= 0.57735f ? Vec3{a.y, -a.x, 0} : Vec3{0, a.z, -a.y});
}

}  // namespace

JointDesc3D ScriptJointDesc(int type, int body_a, int body_b, const Vec3& anchor_a, const Vec3& anchor_b,
                            float limit, const Vec3& axis) {
  JointDesc3D desc;
  desc.type = type == 1 ? JointType3D::Distance : (type == 2 ? JointType3D::Hinge : JointType3D::Ball);
  desc.bodyA = body_a;
  desc.bodyB = body_b;
  desc.anchorA = anchor_a;
  desc.anchorB = anchor_b;
  const Vec3 unit = Normalized(axis);
  // A normalised vector has squared length 1, so a value under 0.5 means the axis had no usable
  // direction; Y takes its place.
  desc.axis = LengthSquared(unit) < 0.5f ? Vec3{0, 1, 0} : unit;
  if (desc.type == JointType3D::Distance) {
    // The single limit argument has two readings: rope length here, with 1 for zero or less, and
    // cone angle in degrees below, where zero or less leaves a ball joint's swing unlimited. The
    // hinge branch of SolveJoints does not read it.
    desc.maxDistance = limit > 0 ? limit : 1.0f;
  } else {
    desc.coneDegrees = limit;
  }
  return desc;
}

int PhysicsWorld3D::AddJoint(const JointDesc3D& desc) {
  if (!HasRoom(0, 1)) return 0;
  joints.push_back(Joint3D{desc, true});
  WakeBody(desc.bodyA);
  WakeBody(desc.bodyB);
  // Ids are index + 1, which leaves 0 free to report that there was no room. DisableJoint keeps
  // the entry in place, so the ids handed out later stay valid.
  return static_cast<int>(joints.size());
}

void PhysicsWorld3D::DisableJoint(int id) {
  if (id >= 1 && id <= static_cast<int>(joints.size())) joints[static_cast<std::size_t>(id - 1)].enabled = false;
}

// Sequential impulses: each joint corrects the velocities left by the one before it, and repeated
// passes let chains of joints settle. Positions stay fixed during the passes; Step moves the
// bodies afterwards with the solved velocities.
void PhysicsWorld3D::SolveJoints(float h) {
  for (int iteration = 0; iteration < kIterations; ++iteration) {
    for (const Joint3D& joint : joints) {
      if (!joint.enabled) continue;
      const JointDesc3D& j = joint.desc;
      RigidBody3D* a = FindBody(j.bodyA);
      RigidBody3D* b = FindBody(j.bodyB);
      if (a == nullptr && b == nullptr) continue;
      // A side whose id finds no living body stands for the world, and its anchor is then read as
      // a world position instead of a body-local one.
      const Vec3 pa = a != nullptr ? RotateByQuaternion(j.anchorA, a->orientation) + a->position : j.anchorA;
      const Vec3 pb = b != nullptr ? RotateByQuaternion(j.anchorB, b->orientation) + b->position : j.anchorB;
      const Vec3 ra = a != nullptr ? pa - a->position : Vec3{};
      const Vec3 rb = b != nullptr ? pb - b->position : Vec3{};
      const float ma = a != nullptr && a->IsDynamic() ? a->inverseMass : 0.0f;
      const float mb = b != nullptr && b->IsDynamic() ? b->inverseMass : 0.0f;
      // Two immovable sides would give a zero effective mass, and no impulse could change them.
      if (!(ma + mb > 0)) continue;
      const Matrix3 ia = a != nullptr ? WorldInverseInertia(*a) : Matrix3{};
      const Matrix3 ib = b != nullptr ? WorldInverseInertia(*b) : Matrix3{};
      const auto relative = [&]() {
        Vec3 v;
        if (b != nullptr) v += b->linearVelocity + Cross(b->angularVelocity, rb);
        if (a != nullptr) v -= a->linearVelocity + Cross(a->angularVelocity, ra);
        return v;
      };
      // Adds p to B and takes the same p from A at their anchors, so momentum between two dynamic
      // bodies is kept. Non-dynamic bodies have zero inverse mass and inertia here and do not
      // react.
      const auto apply = [&](const Vec3& p) {
        if (a != nullptr) {
          a->linearVelocity -= p * ma;
          a->angularVelocity -= ia.Multiply(Cross(ra, p));
        }
        if (b != nullptr) {
          b->linearVelocity += p * mb;
          b->angularVelocity += ib.Multiply(Cross(rb, p));
        }
      };
      const auto turn = [&](const Vec3& impulse) {
        if (a != nullptr) a->angularVelocity -= ia.Multiply(impulse);
        if (b != nullptr) b->angularVelocity += ib.Multiply(impulse);
      };

      if (j.type == JointType3D::Distance) {
        const Vec3 d = pb - pa;
        const float l = Length(d);
        // A slack rope does nothing. The length test also protects the division by l below.
        if (l < 1e-6f || l <= j.maxDistance) continue;
        const Vec3 n = d / l;
        const Vec3 can = Cross(ra, n);
        const Vec3 cbn = Cross(rb, n);
        const float k = ma + mb + Dot(can, ia.Multiply(can)) + Dot(cbn, ib.Multiply(cbn));
        if (!(k > 1e-9f)) continue;
        // Cancels the separating speed and adds a closing speed proportional to the overstretch.
        // With k = 2, a separating speed of 1 and a bias of 0.4, lambda is -0.7, and the speed
        // along n becomes 1 - 1.4 = -0.4.
        const float lambda = -(Dot(relative(), n) + (kBaumgarte / h) * (l - j.maxDistance)) / k;
        apply(n * lambda);
        continue;
      }

      // k maps an impulse at the anchor to the change in relative anchor velocity, so its inverse
      // solves the three directions together instead of one axis at a time.
      Matrix3 k = CrossSandwich(ra, ia);
      const Matrix3 kb = CrossSandwich(rb, ib);
      for (int i = 0; i < 9; ++i) k.m[i] += kb.m[i];
      k.m[0] += ma + mb;
      k.m[4] += ma + mb;
      k.m[8] += ma + mb;
      apply(InverseOrZero3(k).Multiply(-(relative() + (pb - pa) * (kBaumgarte / h))));

      // The angular limits compare two body orientations, so a joint to the world holds the anchor
      // point and leaves rotation free.
      if (a == nullptr || b == nullptr) continue;
      const Vec3 a1 = Normalized(RotateByQuaternion(j.axis, a->orientation));
      const Vec3 a2 = Normalized(RotateByQuaternion(j.axis, b->orientation));
      if (j.type == JointType3D::Hinge) {
        const Vec3 b1 = PerpendicularOf(a1);
        const Vec3 b2 = Cross(a1, b1);
        // The cross product is the turn that carries a2 back onto a1. If a2 leans by a small angle
        // t about +z from a1 = Y, e is (0, 0, -t), which is why its term has the opposite sign to
        // the velocity term.
        const Vec3 e = Cross(a2, a1);
        // Just the two directions across the hinge axis are constrained; spin about a1 stays free.
        for (const Vec3& axis : {b1, b2}) {
          const float kk = Dot(axis, ia.Multiply(axis)) + Dot(axis, ib.Multiply(axis));
          if (!(kk > 1e-9f)) continue;
          const float lambda =
              -(Dot(b->angularVelocity - a->angularVelocity, axis) - (kBaumgarte / h) * Dot(e, axis)) / kk;
          turn(axis * lambda);
        }
      } else if (j.coneDegrees > 0) {
        // Rounding can put the dot product of two unit vectors slightly past 1, where acos returns
        // NaN.
        const float theta = std::acos(std::clamp(Dot(a1, a2), -1.0f, 1.0f));
        const float limit = j.coneDegrees * kJointDegreesToRadians;
        if (theta <= limit) continue;
        const Vec3 c = Normalized(Cross(a1, a2));
        if (!(LengthSquared(c) > 0.5f)) continue;
        const float kk = Dot(c, ia.Multiply(c)) + Dot(c, ib.Multiply(c));
        if (!(kk > 1e-9f)) continue;
        const float lambda =
            -(Dot(b->angularVelocity - a->angularVelocity, c) + (kBaumgarte / h) * (theta - limit)) / kk;
        // A cone is a one-sided limit: a negative lambda reduces the swing, while a positive one
        // would push the axes apart and is dropped.
        if (lambda < 0) turn(c * lambda);
      }
    }
  }
}

}  // namespace vk3d
