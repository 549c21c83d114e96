// What a CPU mesh can work out from its own vertices and triangles: smooth
// normals, tangents and bounds, for model files that leave them out and
// for the generated shapes.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "runtime/scene3d/renderer3d.h"

namespace vk3d {
namespace {

using MeshVec3 = std::array<float, 3>;

MeshVec3 MeshSub(const float a[3], const float b[3]) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

MeshVec3 MeshCross(const MeshVec3& a, const MeshVec3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

float MeshDot(const MeshVec3& a, const MeshVec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void MeshAdd(MeshVec3& sum, const MeshVec3& v) {
  for (int k = 0; k < 3; ++k) sum[static_cast<std::size_t>(k)] += v[static_cast<std::size_t>(k)];
}

// Calls visit(a, b, c) for each index triple that names three vertices.
template <typename Visit>
void ForEachMeshTriangle(const MeshData3D& mesh, Visit visit) {
  const std::size_t n = mesh.vertices.size();
  // Adding 2 to i rather than subtracting it from the unsigned size keeps an empty list from
  // wrapping round. Leftover indices are dropped: 7 indices make two triangles.
  for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
    const std::uint32_t a = mesh.indices[i], b = mesh.indices[i + 1], c = mesh.indices[i + 2];
    if (a >= n || b >= n || c >= n) continue;
    visit(a, b, c);
  }
}

}  // namespace

void MeshData3D::ComputeNormals() {
  std::vector<MeshVec3> sums(vertices.size(), MeshVec3{0, 0, 0});
  ForEachMeshTriangle(*this, [&](std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    const float* p0 = vertices[a].position;
    // The cross product is left unnormalised; its length is twice the triangle's area, so larger
    // faces weigh more in a shared vertex. Corners (0, 0, 0), (1, 0, 0), (0, 1, 0) give (0, 0, 1),
    // so counter-clockwise faces point at the viewer.
    const MeshVec3 face = MeshCross(MeshSub(vertices[b].position, p0), MeshSub(vertices[c].position, p0));
    for (const std::uint32_t v : {a, b, c}) MeshAdd(sums[v], face);
  });
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    const MeshVec3& s = sums[i];
    const float length = std::sqrt(MeshDot(s, s));
    float* normal = vertices[i].normal;
    // The sum is near zero for a vertex that no triangle uses, for degenerate faces or for
    // opposite faces that cancel; such a normal becomes +Y.
    if (length > 1e-8f) {
      for (int k = 0; k < 3; ++k) normal[k] = s[static_cast<std::size_t>(k)] * (1.0f / length);
    } else {
      normal[0] = 0;
      normal[1] = 1;
      normal[2] = 0;
    }
  }
}

// Reads the vertex normals, so they must be filled in first, by the model or by ComputeNormals.
void MeshData3D::ComputeTangents() {
  std::vector<MeshVec3> s_sums(vertices.size(), MeshVec3{0, 0, 0});
  std::vector<MeshVec3> t_sums(vertices.size(), MeshVec3{0, 0, 0});
  ForEachMeshTriangle(*this, [&](std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    const Vertex3D& v0 = vertices[a];
    const Vertex3D& v1 = vertices[b];
    const Vertex3D& v2 = vertices[c];
    const MeshVec3 e1 = MeshSub(v1.position, v0.position);
    const MeshVec3 e2 = MeshSub(v2.position, v0.position);
    const float da1 = v1.uv[0] - v0.uv[0], db1 = v1.uv[1] - v0.uv[1];
    const float da2 = v2.uv[0] - v0.uv[0], db2 = v2.uv[1] - v0.uv[1];
    const float det = da1 * db2 - da2 * db1;
    // The triangle covers no area in texture space, so it has no direction to offer. The return
    // leaves the visitor only, and the next triangle follows.
    if (det > -1e-12f && det < 1e-12f) return;
    const float r = 1.0f / det;
    MeshVec3 sdir, tdir;
    for (std::size_t k = 0; k < 3; ++k) {
      // Solves both edges for the directions in which u and v grow. Edges (2, 0, 0) and (0, 2, 0)
      // with uv steps (1, 0) and (0, 1) give det 1, sdir (2, 0, 0) and tdir (0, 2, 0).
      sdir[k] = (e1[k] * db2 - e2[k] * db1) * r;
      tdir[k] = (e2[k] * da1 - e1[k] * da2) * r;
    }
    for (const std::uint32_t v : {a, b, c}) {
      MeshAdd(s_sums[v], sdir);
      MeshAdd(t_sums[v], tdir);
    }
  });
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    Vertex3D& vertex = vertices[i];
    const MeshVec3 n = {vertex.normal[0], vertex.normal[1], vertex.normal[2]};
    const MeshVec3& s = s_sums[i];
    const float along = MeshDot(n, s);
    // Removes the part of the summed direction that runs along the normal, so the tangent lies in
    // the surface.
    const MeshVec3 g = {s[0] - n[0] * along, s[1] - n[1] * along, s[2] - n[2] * along};
    const float length = std::sqrt(MeshDot(g, g));
    if (length > 1e-8f) {
      for (std::size_t k = 0; k < 3; ++k) vertex.tangent[k] = g[k] * (1.0f / length);
    } else {
      vertex.tangent[0] = 1;
      vertex.tangent[1] = 0;
      vertex.tangent[2] = 0;
    }
    // Stores the handedness: cross(normal, tangent) times this sign points the way v grows, and
    // mirrored texture coordinates give -1.
    vertex.tangent[3] = MeshDot(MeshCross(n, s), t_sums[i]) < 0 ? -1.0f : 1.0f;
  }
}

void MeshData3D::ComputeBounds() {
  for (int k = 0; k < 3; ++k) {
    // Starting from the first vertex avoids sentinel values, and an empty mesh gets zero bounds.
    // Vertices that no triangle uses count too.
    boundsMin[k] = boundsMax[k] = vertices.empty() ? 0.0f : vertices.front().position[k];
    for (const Vertex3D& vertex : vertices) {
      boundsMin[k] = std::min(boundsMin[k], vertex.position[k]);
      boundsMax[k] = std::max(boundsMax[k], vertex.position[k]);
    }
  }
}

}  // namespace vk3d
