// The table of collision shapes of the 3D action mode: static meshes and
// boxes, the capsules of characters, trigger volumes and the proxies of
// rigid bodies, with the three questions asked of it (capsule overlap,
// trigger overlap, ray cast). Ids are 1-based table positions and never
// given twice; a removed collider keeps its slot. Not for concurrent use:
// the queries share one scratch list.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/scene3d/collision/collision_shapes.h"
#include "runtime/scene3d/collision/triangle_mesh.h"
#include "runtime/scene3d/math3d.h"
#include "runtime/scene3d/table_cap.h"

namespace vk3d {

struct MeshData3D;

enum class ColliderKind : std::int32_t { Mesh = 0, Box = 1, Sphere = 2, Capsule = 3 };

/// What a creator fills in; the world form is derived from it.
struct ColliderDesc3D {
  ColliderKind kind = ColliderKind::Box;
  Vec3 position;  ///< box and sphere centre; capsule feet, or centre when rotated
  Quaternion rotation;
  Vec3 scale{1, 1, 1};  ///< box scale; the largest component scales a sphere
  Vec3 halfExtents{0.5f, 0.5f, 0.5f};
  float radius = 0.5f;
  float height = 1.8f;   ///< capsule height; it spans at least two radii
  bool rotated = false;  ///< a capsule turned by the rotation about its centre
  std::int32_t layer = 1;
  bool trigger = false;  ///< found only by the trigger query and, on request, by rays
  bool enabled = true;
  std::int32_t userValue = 0;
  std::int32_t owner = 0;
  std::string tag;
};

struct Collider3D : ColliderDesc3D {
  TriangleMesh3D mesh;  ///< world triangles of meshes and boxes
  Aabb3 worldBox;       ///< every query tests it first
  Capsule3D capsule;
  Sphere3D sphere;
  bool alive = true;
};

class CollisionScene3D final {
 public:
  /// The most colliders one scene is given (removed ones keep their ids):
  /// the player, actors, body proxies, terrain chunks and static geometry.
  static constexpr std::size_t kMaxColliders = 16384;

  /// Whether `count` more colliders fit; the first refusal is logged.
  bool HasRoom(std::size_t count);
  /// A Mesh description is taken as a Box. Each Add answers the new id, 0
  /// (nothing added) when the scene is full.
  int AddShape(const ColliderDesc3D& desc);
  /// World-space positions and a triangle index list.
  int AddMesh(const std::vector<Vec3>& positions, const std::vector<std::uint32_t>& indices, int layer,
              int user_value, int owner, const std::string& tag);
  /// The CPU mesh's positions moved by the matrix, with its index list.
  int AddTransformedMesh(const MeshData3D& mesh, const Matrix4& matrix, int layer, int user_value, int owner,
                         const std::string& tag);
  static void UpdateShape(Collider3D* collider);
  /// Live colliders other than meshes only.
  void SetTransform(int id, const Vec3& position, const Quaternion& rotation, const Vec3& scale);
  void SetEnabled(int id, bool enabled);
  /// False for an id outside the table.
  bool Remove(int id);
  /// Null for an id outside the table or a removed collider. The pointer
  /// lasts until the next collider is added.
  Collider3D* Get(int id);
  const Collider3D* Get(int id) const;
  int Size() const { return static_cast<int>(m_colliders.size()); }

  /// Appends one contact per penetration of a solid collider.
  void OverlapCapsule(const Capsule3D& capsule, int layer_mask, std::vector<OverlapContact3D>* contacts,
                      int exclude_id = 0, int exclude_owner = 0) const;
  /// Appends the id of every trigger the capsule touches, once each.
  void OverlapTriggers(const Capsule3D& capsule, int layer_mask, std::vector<int>* ids) const;
  /// The nearest hit closer than max_distance; the lower id wins a tie.
  /// The hit is written only when something is hit.
  bool RayCast(const Ray3D& ray, float max_distance, int layer_mask, RayHit3D* hit, int exclude_id = 0,
               bool include_triggers = false, int exclude_owner = 0) const;

 private:
  int Append(Collider3D collider);

  std::vector<Collider3D> m_colliders;
  mutable std::vector<int> m_candidates;
  TableCap3D m_cap;
};

}  // namespace vk3d
