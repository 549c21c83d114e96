// A world-space triangle mesh with its own bounding-volume tree: a binary
// tree of boxes over the triangles, split at the median of the longest
// axis, with at most four triangles a leaf (or depth 32).
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/scene3d/collision/collision_shapes.h"

namespace vk3d {

struct MeshTriangle3D {
  std::uint32_t index[3] = {0, 0, 0};
  Vec3 normal;  ///< unit, counter-clockwise seen from its front
  Aabb3 box;
};

/// An inner node has both children and first = count = 0; a leaf has
/// children -1 and indexes order[first .. first + count - 1].
struct BvhNode3D {
  Aabb3 box;
  std::int32_t left = -1;
  std::int32_t right = -1;
  std::int32_t first = 0;
  std::int32_t count = 0;
};

struct TriangleMesh3D {
  std::vector<Vec3> vertices;
  std::vector<MeshTriangle3D> triangles;
  std::vector<std::int32_t> order;  ///< the triangle order the leaves index
  std::vector<BvhNode3D> nodes;     ///< node 0 is the root
  Aabb3 bounds;

  /// Keeps every whole triple of indices that names existing vertices and
  /// spans an area; the rest is dropped silently.
  void Build(const std::vector<Vec3>& positions, const std::vector<std::uint32_t>& indices);
  void Clear();
  /// Appends the triangles whose boxes overlap the box (touching counts).
  void QueryBox(const Aabb3& box, std::vector<int>* out) const;
  void QueryBox(int node, const Aabb3& box, std::vector<int>* out) const;
  /// Nearest triangle, from either side, closer than *best; lowers *best,
  /// fills the hit's distance, point, normal (facing the ray) and triangle.
  void RayCast(int node, const Ray3D& ray, float* best, RayHit3D* hit, bool* found) const;

 private:
  int BuildNode(int first, int count, int depth);
};

}  // namespace vk3d
