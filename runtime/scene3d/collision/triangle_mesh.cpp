/*
 * Keeps a triangle mesh under a tree of bounding boxes, so that box and ray queries can skip
 * triangles far from them. Build filters the triangles, then BuildNode splits the order list
 * recursively; a leaf owns a run of that list, whose entries are positions in triangles. Queries
 * start at node 0 and descend only through boxes they meet. The lists depend on one another, so
 * changed geometry needs a whole new Build.
 */
#include "runtime/scene3d/collision/triangle_mesh.h"

#include <algorithm>
#include <cmath>

namespace vk3d {

void TriangleMesh3D::Clear() {
  vertices.clear();
  triangles.clear();
  order.clear();
  nodes.clear();
  bounds = Aabb3::Empty();
}

void TriangleMesh3D::Build(const std::vector<Vec3>& positions, const std::vector<std::uint32_t>& indices) {
  Clear();
  vertices = positions;
  const std::size_t vertex_count = vertices.size();
  // One or two indices left over at the end form no triangle and are ignored.
  for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
    MeshTriangle3D triangle;
    bool in_range = true;
    for (int k = 0; k < 3; ++k) {
      triangle.index[k] = indices[i + static_cast<std::size_t>(k)];
      if (triangle.index[k] >= vertex_count) in_range = false;
    }
    // Dropped triangles leave no gap, so a triangle number reported by a query can differ from its
    // place in the index list.
    if (!in_range) continue;
    const Vec3& a = vertices[triangle.index[0]];
    const Vec3& b = vertices[triangle.index[1]];
    const Vec3& c = vertices[triangle.index[2]];
    triangle.normal = TriangleNormal(a, b, c);
    // A triangle without area has no normal to report, and ray and capsule tests could not use it.
    if (LengthSquared(triangle.normal) < 1e-6f) continue;
    AabbExpand(&triangle.box, a);
    AabbExpand(&triangle.box, b);
    AabbExpand(&triangle.box, c);
    AabbExpand(&bounds, Vec3{triangle.box.min[0], triangle.box.min[1], triangle.box.min[2]});
    AabbExpand(&bounds, Vec3{triangle.box.max[0], triangle.box.max[1], triangle.box.max[2]});
    triangles.push_back(triangle);
  }
  const int n = static_cast<int>(triangles.size());
  order.resize(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) order[static_cast<std::size_t>(i)] = i;
  if (n > 0) {
    // Each leaf holds at least one triangle, so a binary tree over n of them needs at most 2n - 1
    // nodes.
    nodes.reserve(static_cast<std::size_t>(2 * n));
    BuildNode(0, n, 0);
  }
}

// Builds the subtree for order[first, first + count) and answers its node index. Only that range
// is rearranged, so the runs of finished leaves stay valid.
int TriangleMesh3D::BuildNode(int first, int count, int depth) {
  BvhNode3D node;
  for (int i = first; i < first + count; ++i) {
    const Aabb3& box = triangles[static_cast<std::size_t>(order[static_cast<std::size_t>(i)])].box;
    AabbExpand(&node.box, Vec3{box.min[0], box.min[1], box.min[2]});
    AabbExpand(&node.box, Vec3{box.max[0], box.max[1], box.max[2]});
  }
  const int index = static_cast<int>(nodes.size());
  // The node is stored before its children, which puts the root at 0. From here on it is reached
  // by index, since the recursive calls append to the same vector and could invalidate a
  // reference.
  nodes.push_back(node);
  // A leaf sets no children; the queries recognise it by a negative left.
  if (count <= 4 || depth >= 32) {
    nodes[static_cast<std::size_t>(index)].first = first;
    nodes[static_cast<std::size_t>(index)].count = count;
    return index;
  }
  const float hx = (node.box.max[0] - node.box.min[0]) * 0.5f;
  const float hy = (node.box.max[1] - node.box.min[1]) * 0.5f;
  const float hz = (node.box.max[2] - node.box.min[2]) * 0.5f;
  int axis = 0;
  // Splits along the longest side. Ties go to x first, then y: a box of 4 by 10 by 6 splits on y.
  if (hy > hx && hy >= hz) {
    axis = 1;
  } else if (hz > hx && hz > hy) {
    axis = 2;
  }
  const int mid = count / 2;
  const auto centre = [this, axis](std::int32_t t) {
    const Aabb3& box = triangles[static_cast<std::size_t>(t)].box;
    return (box.min[axis] + box.max[axis]) * 0.5f;
  };
  const auto begin = order.begin() + first;
  // Partitions around the median without a full sort. Splitting by count keeps both halves filled
  // even when all centres coincide: 9 triangles become 4 and 5, and the 5 become 2 and 3.
  std::nth_element(begin, begin + mid, begin + count,
                   [&centre](std::int32_t a, std::int32_t b) { return centre(a) < centre(b); });
  const int left = BuildNode(first, mid, depth + 1);
  const int right = BuildNode(first + mid, count - mid, depth + 1);
  nodes[static_cast<std::size_t>(index)].left = left;
  nodes[static_cast<std::size_t>(index)].right = right;
  return index;
}

void TriangleMesh3D::QueryBox(const Aabb3& box, std::vector<int>* out) const {
  if (!nodes.empty()) QueryBox(0, box, out);
}

// Recurses into the left child and loops on to the right one. Each triangle sits in one leaf, so
// it is appended at most once, in tree order. Only boxes are compared, so the results are
// candidates for an exact test.
void TriangleMesh3D::QueryBox(int node, const Aabb3& box, std::vector<int>* out) const {
  while (node >= 0) {
    const BvhNode3D& current = nodes[static_cast<std::size_t>(node)];
    if (!AabbOverlap(current.box, box)) return;
    if (current.left < 0) {
      for (int i = current.first; i < current.first + current.count; ++i) {
        const int t = order[static_cast<std::size_t>(i)];
        if (AabbOverlap(triangles[static_cast<std::size_t>(t)].box, box)) out->push_back(t);
      }
      return;
    }
    QueryBox(current.left, box, out);
    node = current.right;
  }
}

// The caller sets best to the distance limit and found to false beforehand; both carry across the
// recursion, so each hit narrows the rest of the search.
void TriangleMesh3D::RayCast(int node, const Ray3D& ray, float* best, RayHit3D* hit, bool* found) const {
  while (node >= 0) {
    const BvhNode3D& current = nodes[static_cast<std::size_t>(node)];
    float entry = 0;
    float exit = 0;
    // A box entered beyond the best hit cannot hold a nearer one.
    if (!RayVsAabb(ray, current.box, &entry, &exit) || entry > *best) return;
    if (current.left < 0) {
      for (int i = current.first; i < current.first + current.count; ++i) {
        const int index = order[static_cast<std::size_t>(i)];
        const MeshTriangle3D& triangle = triangles[static_cast<std::size_t>(index)];
        const Vec3& a = vertices[triangle.index[0]];
        const Vec3 e1 = vertices[triangle.index[1]] - a;
        const Vec3 e2 = vertices[triangle.index[2]] - a;
        const Vec3 p = Cross(ray.direction, e2);
        const float det = Dot(e1, p);
        // The ray runs nearly parallel to the triangle. Comparing the magnitude lets both faces be
        // hit.
        if (std::fabs(det) < 1e-8f) continue;
        const Vec3 s = ray.origin - a;
        // u and v are the hit's weights along e1 and e2. Inside the triangle neither is negative
        // and their sum is at most 1.
        const float u = Dot(s, p) / det;
        if (u < 0 || u > 1) continue;
        const Vec3 q = Cross(s, e1);
        const float v = Dot(ray.direction, q) / det;
        if (v < 0 || u + v > 1) continue;
        const float t = Dot(e2, q) / det;
        // Strictly nearer, so the triangle tested first keeps a tie; hits behind the origin have a
        // negative t.
        if (t >= 0 && t < *best) {
          *best = t;
          hit->distance = t;
          hit->point = ray.origin + ray.direction * t;
          // Turned against the ray, whichever face was struck.
          hit->normal = Dot(triangle.normal, ray.direction) > 0 ? -triangle.normal : triangle.normal;
          hit->triangle = index;
          *found = true;
        }
      }
      return;
    }
    float left_entry = 0;
    float right_entry = 0;
    const bool left_hit = RayVsAabb(ray, nodes[static_cast<std::size_t>(current.left)].box, &left_entry, &exit);
    const bool right_hit = RayVsAabb(ray, nodes[static_cast<std::size_t>(current.right)].box, &right_entry, &exit);
    if (left_hit && right_hit) {
      // The nearer child goes first so that its hit can rule out the other: after a hit at 3, a
      // box entered at 5 is rejected at the top of the loop.
      const bool left_first = left_entry <= right_entry;
      RayCast(left_first ? current.left : current.right, ray, best, hit, found);
      node = left_first ? current.right : current.left;
    } else if (left_hit) {
      node = current.left;
    } else if (right_hit) {
      node = current.right;
    } else {
      return;
    }
  }
}

}  // namespace vk3d
