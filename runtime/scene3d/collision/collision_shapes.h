// The shapes the collision scene and the rigid bodies test against each
// other: capsules, spheres, rays and triangles, their closest points and
// the contact records the queries hand out. All tests are single precision
// and count touching as no contact unless a function says otherwise.
#pragma once

#include "runtime/scene3d/math3d.h"

namespace vk3d {

/// A segment from a to b swept by the radius.
struct Capsule3D {
  Vec3 a;
  Vec3 b;
  float radius = 0.3f;
};

struct Sphere3D {
  Vec3 centre;
  float radius = 0.5f;
};

/// direction is of unit length; every distance is measured along it.
struct Ray3D {
  Vec3 origin;
  Vec3 direction{0, 0, 1};
};

/// One penetration of a query shape into a collider.
struct OverlapContact3D {
  Vec3 normal{0, 1, 0};         ///< pushes the query shape out of the collider
  Vec3 surfaceNormal{0, 1, 0};  ///< the collider's face, on the query shape's side
  float depth = 0;              ///< positive
  Vec3 point;                   ///< on the collider's surface
  int collider = 0;
  int userValue = 0;
  int owner = 0;
};

struct RayHit3D {
  float distance = 0;
  Vec3 point;
  Vec3 normal{0, 1, 0};  ///< facing the ray
  int collider = 0;
  int triangle = -1;  ///< -1 for spheres and capsules
  int userValue = 0;
  int owner = 0;
};

/// (b - a) x (c - a) made unit, zero for a degenerate triangle.
Vec3 TriangleNormal(const Vec3& a, const Vec3& b, const Vec3& c);
Aabb3 CapsuleBounds(const Capsule3D& capsule);
/// v turned by the unit quaternion q.
Vec3 RotateByQuaternion(const Vec3& v, const Quaternion& q);
/// Touching boxes overlap; an empty box overlaps nothing.
bool AabbOverlap(const Aabb3& a, const Aabb3& b);
/// Points on the faces count as inside.
bool AabbContains(const Aabb3& box, const Vec3& point);
void AabbExpand(Aabb3* box, const Vec3& point);

Vec3 ClosestPointOnSegment(const Vec3& point, const Vec3& a, const Vec3& b);
Vec3 ClosestPointOnTriangle(const Vec3& point, const Vec3& a, const Vec3& b, const Vec3& c);
/// The nearest points of segments p1-q1 and p2-q2; answers their squared distance.
float ClosestPointsOfSegments(const Vec3& p1, const Vec3& q1, const Vec3& p2, const Vec3& q2, Vec3* on_first,
                              Vec3* on_second);

/// Entry and exit distances of the ray through the box; a ray that starts
/// inside enters at 0.
bool RayVsAabb(const Ray3D& ray, const Aabb3& box, float* entry, float* exit);
/// Distance 0 when the ray starts inside.
bool RayVsSphere(const Ray3D& ray, const Vec3& centre, float radius, float* distance);
/// The normal points away from the capsule's axis at the hit.
bool RayVsCapsule(const Ray3D& ray, const Capsule3D& capsule, float* distance, Vec3* normal);

/// Each fills the contact's normals, depth and point (not its ids).
bool CapsuleVsCapsule(const Capsule3D& query, const Capsule3D& other, OverlapContact3D* contact);
bool CapsuleVsSphere(const Capsule3D& capsule, const Sphere3D& sphere, OverlapContact3D* contact);
bool CapsuleVsTriangle(const Capsule3D& capsule, const Vec3& a, const Vec3& b, const Vec3& c,
                       OverlapContact3D* contact);
bool SphereVsTriangle(const Sphere3D& sphere, const Vec3& a, const Vec3& b, const Vec3& c,
                      OverlapContact3D* contact);

}  // namespace vk3d
