// The rigid bodies of the 3D action mode: spheres, boxes and capsules with
// mass and inertia, stepped at a fixed rate (1/120 s, at most 8 substeps a
// frame), solved with sequential impulses against each other and against
// the static colliders of the collision scene, tied by joints, and put to
// sleep when they rest. Every body has a proxy collider in the collision
// scene (owner = body id + 2000000) so that rays hit it. Body and joint ids
// are 1-based table positions, never given twice. One thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/scene3d/collision/collision_scene.h"
#include "runtime/scene3d/math3d.h"
#include "runtime/scene3d/table_cap.h"

namespace vk3d {

/// Row-major 3 x 3 matrix for inertia tensors and joint masses.
struct Matrix3 {
  float m[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};

  float At(int row, int column) const { return m[3 * row + column]; }
  float& At(int row, int column) { return m[3 * row + column]; }
  Vec3 Multiply(const Vec3& v) const;
};

enum class BodyShape3D : std::int32_t { Sphere = 0, Box = 1, Capsule = 2 };

/// Owner numbers above this stand for body (owner - kBodyOwnerBase).
constexpr int kBodyOwnerBase = 2000000;

struct BodyDesc3D {
  BodyShape3D kind = BodyShape3D::Box;
  Vec3 position;  ///< centre of the shape and of mass
  Quaternion orientation;
  Vec3 halfExtents{0.5f, 0.5f, 0.5f};
  float radius = 0.5f;
  float height = 1.8f;  ///< capsule, caps included, along local +Y
  float mass = 1;       ///< 0 or less: static
  float restitution = 0.2f;
  float friction = 0.6f;
  float linearDamping = 0.02f;   ///< per second
  float angularDamping = 0.05f;  ///< per second
  bool canSleep = true;
  std::int32_t layerBits = 64;  ///< given to the proxy collider
};

struct RigidBody3D {
  BodyDesc3D desc;  ///< a capsule's height is already at least two radii
  Vec3 position;
  Quaternion orientation;
  Vec3 linearVelocity;
  Vec3 angularVelocity;  ///< world space
  float inverseMass = 0;
  Vec3 inverseInertia;  ///< body-space diagonal
  bool awake = true;
  bool alive = true;
  float sleepTimer = 0;
  int proxyCollider = 0;
  Vec3 aabbMin;
  Vec3 aabbMax;

  bool IsDynamic() const { return inverseMass > 0; }
};

/// One contact point of one substep; normal from A toward B. Side A is 0
/// for a static collider of the collision scene.
struct Contact3D {
  int bodyA = 0;
  int bodyB = 0;
  Vec3 point;
  Vec3 normal;
  float depth = 0;
  float normalImpulse = 0;
  float tangentImpulse1 = 0;
  float tangentImpulse2 = 0;
  Vec3 tangent1;
  Vec3 tangent2;
  float normalMass = 0;
  float tangentMass1 = 0;
  float tangentMass2 = 0;
  float bias = 0;
  float restitution = 0;
  float friction = 0;
  Vec3 leverA;
  Vec3 leverB;
  int staticCollider = 0;
};

struct ImpactEvent3D {
  int bodyA = 0;
  int bodyB = 0;
  Vec3 point;
  Vec3 normal;
  float impulse = 0;
};

enum class JointType3D : std::int32_t { Ball = 0, Distance = 1, Hinge = 2 };

/// A side whose id names no live body is the fixed world; its anchor is
/// then a world point.
struct JointDesc3D {
  JointType3D type = JointType3D::Ball;
  int bodyA = 0;
  int bodyB = 0;
  Vec3 anchorA;  ///< in body A's frame
  Vec3 anchorB;  ///< in body B's frame
  Vec3 axis{0, 1, 0};  ///< in each body's own frame
  float maxDistance = 1;  ///< Distance: the rope's length
  float coneDegrees = 0;  ///< Ball: widest angle between the axes, 0 for none
};

struct Joint3D {
  JointDesc3D desc;
  bool enabled = true;
};

/// The script's addBody arguments as a description: kind 0 sphere, 2
/// capsule, else box; sizes not above 0 and negative material values take
/// their defaults.
BodyDesc3D ScriptBodyDesc(int kind, const Vec3& position, const Vec3& size, float mass, float restitution,
                          float friction);
/// The script's addJoint arguments: type 1 distance, 2 hinge, else ball; a
/// zero axis becomes +Y; a distance limit not above 0 becomes 1.
JointDesc3D ScriptJointDesc(int type, int body_a, int body_b, const Vec3& anchor_a, const Vec3& anchor_b,
                            float limit, const Vec3& axis);

/// Whether the two bodies' bounds touch.
bool BodyBoundsOverlap(const RigidBody3D& a, const RigidBody3D& b);
/// Box axes, corners and capsule segments of a body's current pose.
void BoxAxes(const RigidBody3D& body, Vec3 axes[3]);
void BoxCorners(const RigidBody3D& body, Vec3 corners[8]);
void CapsuleSegment(const RigidBody3D& body, Vec3* p0, Vec3* p1, float* radius);
Vec3 ClosestPointOnBox(const Vec3& point, const Vec3& centre, const Vec3 axes[3], const Vec3& half);
bool PointInBox(const Vec3& point, const Vec3& centre, const Vec3 axes[3], const Vec3& half, float margin);
/// Distance of an inside point to the nearest face and that face's outward normal.
float BoxFacePenetration(const Vec3& point, const Vec3& centre, const Vec3 axes[3], const Vec3& half, Vec3* normal);
/// The point of segment p0-p1 nearest to the box, found from the box centre
/// with two rounds of closest points.
Vec3 SegmentPointNearBox(const Vec3& p0, const Vec3& p1, const Vec3& centre, const Vec3 axes[3], const Vec3& half);
/// Normal from the box toward the sphere's centre.
bool SphereBoxContact(const Vec3& sphere_centre, float radius, const Vec3& centre, const Vec3 axes[3], const Vec3& half,
                      Vec3* point, Vec3* normal, float* depth);

class PhysicsWorld3D final {
 public:
  /// The most bodies and joints one world is given (ids are not reused):
  /// every pair of bodies is tested in every substep.
  static constexpr std::size_t kMaxBodies = 512;
  static constexpr std::size_t kMaxJoints = 1024;

  Vec3 gravity{0, -9.81f, 0};
  static constexpr float kFixedStep = 1.0f / 120.0f;
  static constexpr int kMaxSubsteps = 8;
  static constexpr int kIterations = 10;
  static constexpr float kBaumgarte = 0.2f;
  static constexpr float kSlop = 0.005f;
  static constexpr float kSleepLinearSpeed = 0.05f;
  static constexpr float kSleepAngularSpeed = 0.05f;
  float sleepTime = 0.6f;
  static constexpr float kImpactImpulse = 0.5f;
  static constexpr float kPushStrength = 220;
  /// Not owned; set by the owner right after construction.
  CollisionScene3D* collisionScene = nullptr;
  std::vector<RigidBody3D> bodies;
  std::vector<Joint3D> joints;
  std::vector<Contact3D> contacts;
  std::vector<ImpactEvent3D> impactEvents;  ///< of the last Step call
  std::vector<int> sleptBodies;  ///< the bodies that went to sleep in the last Step call
  float accumulator = 0;

  /// The new body's id; 0 (nothing added) when the bodies or the
  /// collision scene are full.
  int AddBody(const BodyDesc3D& desc);
  /// Whether `bodies` more bodies (with their proxies) and `joints` more
  /// joints fit; the first refusal is logged.
  bool HasRoom(std::size_t bodies, std::size_t joints);
  /// Null unless the id names a live body.
  RigidBody3D* FindBody(int id);
  const RigidBody3D* FindBody(int id) const;
  void RemoveBody(int id);
  void SetBodyTransform(int id, const Vec3& position, const Quaternion& orientation);
  void SetBodyVelocity(int id, const Vec3& linear, const Vec3& angular);
  /// Dynamic bodies only; a point gives a turn as well.
  void ApplyImpulse(int id, const Vec3& impulse, const Vec3* point = nullptr);
  void WakeBody(int id);
  /// Advances by the frame time: cut to 0.25 s, run in fixed substeps.
  void Step(float dt);
  static void UpdateBodyBounds(RigidBody3D* body);
  static Matrix3 WorldInverseInertia(const RigidBody3D& body);

  /// A contact of no depth is not recorded.
  void AddContact(int body_a, int body_b, const Vec3& point, const Vec3& normal, float depth, int static_collider);
  void Collide();
  void PrepareContacts(float h);
  void SolveContacts();
  void CollidePair(int id_a, int id_b);
  void CollideStatic(int id);

  /// The new joint's id; 0 (nothing added) when the joints are full.
  int AddJoint(const JointDesc3D& desc);
  void DisableJoint(int id);
  void SolveJoints(float h);

  /// Gives every dynamic body the capsule walks into an impulse along the
  /// contact normal up to the pusher's speed, at most dt x strength each
  /// (strength 0 or less: pushStrength).
  void PushBodies(const Capsule3D& capsule, const Vec3& velocity, float dt, float strength, float extra_radius);

 private:
  bool Joined(int a, int b) const;
  void ApplyContactImpulse(const Contact3D& contact, const Vec3& impulse);
  Vec3 RelativeVelocity(const Contact3D& contact) const;
  float EffectiveMass(const Contact3D& contact, const Vec3& direction) const;
  void BoxBoxContacts(int id_a, int id_b);

  std::vector<int> m_triangle_scratch;
  TableCap3D m_body_cap;
  TableCap3D m_joint_cap;
};

}  // namespace vk3d
