// Contacts of one awake dynamic body against the static colliders of the
// collision scene: side A is the world (body 0), normals point from the
// collider toward the body. Triangles are one-sided for box corners.
#include <cmath>

#include "runtime/scene3d/collision/collision_shapes.h"
#include "runtime/scene3d/physics/physics_world.h"

namespace vk3d {

namespace {

// Layers the bodies collide with: the level (bit 0) and other bodies' static
// geometry (bit 6).
constexpr int kStaticContactLayers = 0x41;

// Depth of a sphere over a triangle measured from the plane while the
// centre lies in front of it within the radius.
float PlaneDepth(const Vec3& centre, float radius, const Vec3& t0, const OverlapContact3D& contact) {
  // With radius 0.5 and a centre 0.3 in front of the plane, the depth is 0.2, however far the
  // closest point on the triangle is sideways. Outside that range the overlap test's own depth is
  // used.
  const float w = Dot(centre - t0, contact.surfaceNormal);
  return (w > 0 && w < radius) ? radius - w : contact.depth;
}

// One result object serves many tests in turn; clearing it keeps values of an earlier triangle out
// of the next test.
void ResetOverlap(OverlapContact3D* contact) { *contact = OverlapContact3D{}; }

}  // namespace

void PhysicsWorld3D::CollideStatic(int id) {
  if (collisionScene == nullptr) return;
  const RigidBody3D* body = FindBody(id);
  if (body == nullptr) return;
  Aabb3 bounds;
  for (int k = 0; k < 3; ++k) {
    // The margin lets a body resting just clear of a surface still reach the exact tests.
    bounds.min[k] = body->aabbMin[k] - 0.01f;
    bounds.max[k] = body->aabbMax[k] + 0.01f;
  }
  const BodyShape3D kind = body->desc.kind;
  const float r = body->desc.radius;
  Capsule3D capsule;
  if (kind == BodyShape3D::Capsule) CapsuleSegment(*body, &capsule.a, &capsule.b, &capsule.radius);
  Vec3 axes[3];
  Vec3 corners[8];
  if (kind == BodyShape3D::Box) {
    BoxAxes(*body, axes);
    BoxCorners(*body, corners);
  }
  const Vec3& half = body->desc.halfExtents;
  const Vec3 centre = body->position;

  for (int cid = 1; cid <= collisionScene->Size(); ++cid) {
    const Collider3D* collider = collisionScene->Get(cid);
    // AddBody gives each body's own collider an owner of id + kBodyOwnerBase. Those are skipped
    // here, since a body would otherwise collide with its own proxy, and pairs of bodies belong to
    // CollidePair.
    if (collider == nullptr || !collider->enabled || collider->trigger || collider->owner >= kBodyOwnerBase ||
        (collider->layer & kStaticContactLayers) == 0 || !AabbOverlap(collider->worldBox, bounds)) {
      continue;
    }
    OverlapContact3D hit;
    Vec3 point;
    Vec3 normal;
    float depth = 0;
    switch (collider->kind) {
      case ColliderKind::Mesh:
      case ColliderKind::Box: {
        // A box collider is handled through its triangles like a mesh. The scratch list is a
        // member so that its storage is reused from one collider to the next.
        m_triangle_scratch.clear();
        collider->mesh.QueryBox(bounds, &m_triangle_scratch);
        const TriangleMesh3D& mesh = collider->mesh;
        for (const int t : m_triangle_scratch) {
          const MeshTriangle3D& tri = mesh.triangles[static_cast<std::size_t>(t)];
          const Vec3& t0 = mesh.vertices[tri.index[0]];
          const Vec3& t1 = mesh.vertices[tri.index[1]];
          const Vec3& t2 = mesh.vertices[tri.index[2]];
          if (kind == BodyShape3D::Sphere) {
            ResetOverlap(&hit);
            if (SphereVsTriangle(Sphere3D{centre, r}, t0, t1, t2, &hit)) {
              const float d = PlaneDepth(centre, r, t0, hit);
              if (d > 0) AddContact(0, id, hit.point, hit.surfaceNormal, d, cid);
            }
          } else if (kind == BodyShape3D::Capsule) {
            ResetOverlap(&hit);
            if (CapsuleVsTriangle(capsule, t0, t1, t2, &hit) && hit.depth > 0) {
              AddContact(0, id, hit.point, hit.surfaceNormal, hit.depth, cid);
            }
            // The capsule test yields one contact per triangle. Testing the two end spheres as
            // well gives a capsule lying flat a support near each end.
            for (const Vec3& end : {capsule.a, capsule.b}) {
              if (SphereVsTriangle(Sphere3D{end, capsule.radius}, t0, t1, t2, &hit)) {
                const float d = PlaneDepth(end, capsule.radius, t0, hit);
                if (d > 0) AddContact(0, id, hit.point, hit.surfaceNormal, d, cid);
              }
            }
          } else {
            const Vec3& n = tri.normal;
            bool cornered = false;
            for (const Vec3& c : corners) {
              const float w = Dot(c - t0, n);
              // w is the corner's signed distance from the plane, negative behind it. Corners in
              // front do not touch, and those too far behind are taken to belong to another
              // surface: with half.x and half.y of 0.5 the limit is -2.
              if (w >= 0 || w < -2 * (half.x + half.y)) continue;
              const Vec3 projected = c - n * w;
              // The corner must project onto the triangle itself, within 0.01 (1e-4 squared), not
              // merely onto its endless plane.
              if (LengthSquared(ClosestPointOnTriangle(projected, t0, t1, t2) - projected) > 1e-4f) continue;
              AddContact(0, id, c, n, -w, cid);
              cornered = true;
            }
            // Covers a triangle whose corner pokes into a box face, such as a peak under a wide
            // box, where no box corner is behind the surface. The face normal points out of the
            // body, so it is negated to push the body off the vertex.
            if (!cornered) {
              for (const Vec3& vertex : {t0, t1, t2}) {
                if (!PointInBox(vertex, centre, axes, half, 0)) continue;
                Vec3 face;
                const float dist = BoxFacePenetration(vertex, centre, axes, half, &face);
                AddContact(0, id, vertex, -face, dist, cid);
              }
            }
          }
        }
        break;
      }
      case ColliderKind::Sphere: {
        const Vec3& sc = collider->sphere.centre;
        const float sr = collider->sphere.radius;
        if (kind == BodyShape3D::Sphere) {
          const float reach = sr + r;
          if (LengthSquared(centre - sc) < reach * reach) {
            const float dist = Length(centre - sc);
            // Coincident centres have no direction between them, so the body is pushed straight
            // up.
            normal = dist > 1e-6f ? (centre - sc) / dist : Vec3{0, 1, 0};
            AddContact(0, id, sc + normal * sr, normal, reach - dist, cid);
          }
        } else if (kind == BodyShape3D::Capsule) {
          ResetOverlap(&hit);
          if (CapsuleVsSphere(capsule, collider->sphere, &hit) && hit.depth > 0) {
            AddContact(0, id, hit.point, hit.normal, hit.depth, cid);
          }
        } else if (SphereBoxContact(sc, sr, centre, axes, half, &point, &normal, &depth)) {
          // Here the body is the box, and SphereBoxContact points from it toward the collider; the
          // sign restores the collider to body direction.
          AddContact(0, id, point, -normal, depth, cid);
        }
        break;
      }
      case ColliderKind::Capsule: {
        const Capsule3D& other = collider->capsule;
        ResetOverlap(&hit);
        if (kind == BodyShape3D::Sphere) {
          if (CapsuleVsSphere(other, Sphere3D{centre, r}, &hit) && hit.depth > 0) {
            // The overlap normal points toward the capsule given first. That is the collider here,
            // so it is negated; in the capsule pair below the body comes first and the sign stays.
            AddContact(0, id, hit.point, -hit.normal, hit.depth, cid);
          }
        } else if (kind == BodyShape3D::Capsule) {
          if (CapsuleVsCapsule(capsule, other, &hit) && hit.depth > 0) {
            AddContact(0, id, hit.point, hit.normal, hit.depth, cid);
          }
        } else {
          // The capsule collider is reduced to a sphere at its segment point near the box, giving
          // one contact at most.
          const Vec3 s = SegmentPointNearBox(other.a, other.b, centre, axes, half);
          if (SphereBoxContact(s, other.radius, centre, axes, half, &point, &normal, &depth)) {
            AddContact(0, id, point, -normal, depth, cid);
          }
        }
        break;
      }
    }
  }
}

}  // namespace vk3d
