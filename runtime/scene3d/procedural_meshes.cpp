/*
 * Builds vertex and index lists for simple solids and flat shapes from sines, cosines and half
 * sizes. The box and the ring are put together from separate four-corner faces, while the sphere,
 * cylinder side and annulus lay vertices out on a grid and derive the indices from the grid
 * position. Triangles run counter-clockwise seen from the side their normal faces, so a change to
 * a corner order has to keep that. Each builder fills a mesh of its own, computes the bounds once
 * the positions are in, and returns it by value; nothing is shared between calls.
 */
#include "runtime/scene3d/procedural_meshes.h"

#include <algorithm>
#include <cmath>

namespace vk3d {
namespace {

// Radians. The sine and cosine of a rounded full turn only nearly equal those of 0, so the two
// ends of a seam meet within rounding, not bit for bit.
constexpr float kFullTurn = 6.2831855f;
constexpr float kHalfTurn = 3.1415927f;

struct MeshPoint {
  float x, y, z;
};

// Colour, joints and weights keep the Vertex3D defaults: opaque white, moved by no bone. The
// tangent's w is fixed at 1, so the uv counts as not mirrored.
Vertex3D MeshVertexAt(MeshPoint p, MeshPoint normal, MeshPoint tangent, float u, float v) {
  Vertex3D vertex;
  vertex.position[0] = p.x;
  vertex.position[1] = p.y;
  vertex.position[2] = p.z;
  vertex.normal[0] = normal.x;
  vertex.normal[1] = normal.y;
  vertex.normal[2] = normal.z;
  vertex.tangent[0] = tangent.x;
  vertex.tangent[1] = tangent.y;
  vertex.tangent[2] = tangent.z;
  vertex.tangent[3] = 1;
  vertex.uv[0] = u;
  vertex.uv[1] = v;
  return vertex;
}

// Four corners with the texture corners (0, v), (u, v), (u, 0), (0, 0).
void AppendMeshFace(MeshData3D* mesh, const MeshPoint (&corners)[4], MeshPoint normal, MeshPoint tangent, float u,
                    float v) {
  const float uv[4][2] = {{0, v}, {u, v}, {u, 0}, {0, 0}};
  // Taken before the corners go in, so the six indices stay relative to this face: on the box's
  // second face b is 4, giving 4, 5, 6 and 4, 6, 7.
  const auto b = static_cast<std::uint32_t>(mesh->vertices.size());
  for (int i = 0; i < 4; ++i) mesh->vertices.push_back(MeshVertexAt(corners[i], normal, tangent, uv[i][0], uv[i][1]));
  mesh->indices.insert(mesh->indices.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
}

// Needs an empty mesh: the index list is replaced, not extended, and counts from vertex 0. The
// tangent is always +X, which suits corners whose u grows along x.
void AppendSquare(MeshData3D* mesh, const MeshPoint (&corners)[4], const float (&uv)[4][2], MeshPoint normal) {
  for (int i = 0; i < 4; ++i) mesh->vertices.push_back(MeshVertexAt(corners[i], normal, {1, 0, 0}, uv[i][0], uv[i][1]));
  mesh->indices = {0, 1, 2, 0, 2, 3};
}

// The unit (ey, -ex, 0) of the edge, (0, 0, 0) for a vanishing edge.
MeshPoint WallNormal(float ex, float ey) {
  const float length = std::sqrt(ex * ex + ey * ey);
  // Written as a negated comparison so that a NaN length also ends here instead of going into the
  // division.
  if (!(length > 1e-6f)) return {0, 0, 0};
  return {ey / length, -ex / length, 0};
}

}  // namespace

MeshData3D MakeBoxMesh(float size) { return MakeBoxMesh(size, size, size, 0); }

// Four vertices a face, 24 in all, because a corner shared by three faces needs three normals.
// With a repeat of 0.5, a face 4 wide and 2 high spans u 0 to 2 and v 0 to 1.
MeshData3D MakeBoxMesh(float width, float height, float depth, float uv_repeat) {
  const float w = width / 2, h = height / 2, d = depth / 2;
  // The texture's extent on a face of sides (a, b): the repeat per metre,
  // or once across the face.
  const auto u = [uv_repeat](float a) { return uv_repeat > 0 ? uv_repeat * a : 1.0f; };
  MeshData3D mesh;
  // On each face the tangent points from the first corner to the second, the direction in which u
  // grows. Reordering corners means changing the tangent too.
  AppendMeshFace(&mesh, {{-w, -h, d}, {w, -h, d}, {w, h, d}, {-w, h, d}}, {0, 0, 1}, {1, 0, 0}, u(width), u(height));
  AppendMeshFace(&mesh, {{w, -h, -d}, {-w, -h, -d}, {-w, h, -d}, {w, h, -d}}, {0, 0, -1}, {-1, 0, 0}, u(width),
                 u(height));
  AppendMeshFace(&mesh, {{w, -h, d}, {w, -h, -d}, {w, h, -d}, {w, h, d}}, {1, 0, 0}, {0, 0, -1}, u(depth), u(height));
  AppendMeshFace(&mesh, {{-w, -h, -d}, {-w, -h, d}, {-w, h, d}, {-w, h, -d}}, {-1, 0, 0}, {0, 0, 1}, u(depth),
                 u(height));
  AppendMeshFace(&mesh, {{-w, h, d}, {w, h, d}, {w, h, -d}, {-w, h, -d}}, {0, 1, 0}, {1, 0, 0}, u(width), u(depth));
  AppendMeshFace(&mesh, {{-w, -h, -d}, {w, -h, -d}, {w, -h, d}, {-w, -h, d}}, {0, -1, 0}, {1, 0, 0}, u(width),
                 u(depth));
  mesh.ComputeBounds();
  return mesh;
}

// The repeat is a count per side, not per metre as for the box: with r = 4 a 10 x 2 plane shows
// four tiles along both sides, stretched along the longer one.
MeshData3D MakePlaneMesh(float width, float depth, float r) {
  const float w = width / 2, d = depth / 2;
  MeshData3D mesh;
  AppendSquare(&mesh, {{-w, 0, d}, {w, 0, d}, {w, 0, -d}, {-w, 0, -d}}, {{0, r}, {r, r}, {r, 0}, {0, 0}}, {0, 1, 0});
  mesh.ComputeBounds();
  return mesh;
}

MeshData3D MakeQuadMesh(float width, float height) {
  const float w = width / 2, h = height / 2;
  MeshData3D mesh;
  AppendSquare(&mesh, {{-w, -h, 0}, {w, -h, 0}, {w, h, 0}, {-w, h, 0}}, {{0, 1}, {1, 1}, {1, 0}, {0, 0}}, {0, 0, 1});
  mesh.ComputeBounds();
  return mesh;
}

MeshData3D MakeSphereMesh(float radius, int segments, int rings) {
  const int n = std::max(segments, 3), m = std::max(rings, 2);
  MeshData3D mesh;
  for (int i = 0; i <= m; ++i) {
    const float v = static_cast<float>(i) / static_cast<float>(m);
    const float phi = v * kHalfTurn;
    // Runs to n inclusive: the last vertex lies on the first but has u = 1 instead of 0, otherwise
    // the last segment would squeeze the whole texture in backwards.
    for (int j = 0; j <= n; ++j) {
      const float u = static_cast<float>(j) / static_cast<float>(n);
      const float theta = u * kFullTurn;
      const MeshPoint normal{std::cos(theta) * std::sin(phi), std::cos(phi), std::sin(theta) * std::sin(phi)};
      mesh.vertices.push_back(MeshVertexAt({radius * normal.x, radius * normal.y, radius * normal.z}, normal,
                                           {-std::sin(theta), 0, std::cos(theta)}, u, v));
    }
  }
  const auto row = static_cast<std::uint32_t>(n + 1);
  for (int i = 0; i < m; ++i) {
    for (int j = 0; j < n; ++j) {
      // With 3 segments a row holds 4 vertices, so i = 1, j = 2 gives a = 6 and c = 10. At the
      // poles a row collapses to one point, and one triangle of each pair there has no area.
      const std::uint32_t a = row * static_cast<std::uint32_t>(i) + static_cast<std::uint32_t>(j);
      const std::uint32_t c = row * static_cast<std::uint32_t>(i + 1) + static_cast<std::uint32_t>(j);
      mesh.indices.insert(mesh.indices.end(), {a, a + 1, c, a + 1, c + 1, c});
    }
  }
  mesh.ComputeBounds();
  return mesh;
}

MeshData3D MakeCylinderMesh(float r, float height, int segments) {
  const int n = std::max(segments, 3);
  const float e = height / 2;
  MeshData3D mesh;
  for (int i = 0; i <= n; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(n);
    const float theta = t * kFullTurn;
    const float c = std::cos(theta), s = std::sin(theta);
    // Bottom and top alternate, so column i owns vertices 2i and 2i + 1, which the index loop
    // below relies on.
    mesh.vertices.push_back(MeshVertexAt({r * c, -e, r * s}, {c, 0, s}, {-s, 0, c}, t, 1));
    mesh.vertices.push_back(MeshVertexAt({r * c, e, r * s}, {c, 0, s}, {-s, 0, c}, t, 0));
  }
  for (int i = 0; i < n; ++i) {
    const auto k = static_cast<std::uint32_t>(2 * i);
    mesh.indices.insert(mesh.indices.end(), {k, k + 1, k + 2, k + 1, k + 3, k + 2});
  }
  // The caps get rim vertices of their own, since the side's normals point outward and theirs
  // along y.
  for (const float y : {e, -e}) {
    const auto centre = static_cast<std::uint32_t>(mesh.vertices.size());
    const MeshPoint normal{0, y == e ? 1.0f : -1.0f, 0};
    mesh.vertices.push_back(MeshVertexAt({0, y, 0}, normal, {1, 0, 0}, 0.5f, 0.5f));
    for (int j = 0; j <= n; ++j) {
      const float theta = static_cast<float>(j) / static_cast<float>(n) * kFullTurn;
      const float c = std::cos(theta), s = std::sin(theta);
      mesh.vertices.push_back(MeshVertexAt({r * c, y, r * s}, normal, {1, 0, 0}, 0.5f * c + 0.5f, 0.5f * s + 0.5f));
    }
    for (int j = 0; j < n; ++j) {
      const std::uint32_t a = centre + static_cast<std::uint32_t>(j) + 1, b = a + 1;
      // Growing theta turns from +X to +Z, which is clockwise seen from above; the top cap
      // therefore swaps a and b to face up.
      if (normal.y > 0) {
        mesh.indices.insert(mesh.indices.end(), {centre, b, a});
      } else {
        mesh.indices.insert(mesh.indices.end(), {centre, a, b});
      }
    }
  }
  mesh.ComputeBounds();
  return mesh;
}

MeshData3D MakeAnnulusMesh(float inner, float outer, int segments, float start_angle) {
  const float ri = std::max(inner, 0.0f);
  // An inner radius of 0.5 with an outer of 0.4 gives 0.51, so the ring keeps some width.
  const float ro = outer <= ri ? ri + 0.01f : outer;
  const int n = std::max(segments, 3);
  MeshData3D mesh;
  for (int i = 0; i <= n; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(n);
    const float theta = t * kFullTurn + start_angle;
    const float c = std::cos(theta), s = std::sin(theta);
    mesh.vertices.push_back(MeshVertexAt({ri * c, ri * s, 0}, {0, 0, 1}, {-s, c, 0}, t, 0));
    mesh.vertices.push_back(MeshVertexAt({ro * c, ro * s, 0}, {0, 0, 1}, {-s, c, 0}, t, 1));
  }
  for (int i = 0; i < n; ++i) {
    const auto k = static_cast<std::uint32_t>(2 * i);
    // Even indices are inner and odd ones outer; each quad is split from inner start to outer end.
    mesh.indices.insert(mesh.indices.end(), {k, k + 1, k + 3, k, k + 3, k + 2});
  }
  mesh.ComputeBounds();
  return mesh;
}

MeshData3D MakeRingMesh(float inner, float outer, float thickness, int segments, float start_angle) {
  const float ri = std::max(inner, 0.0f);
  const float ro = outer <= ri ? ri + 0.01f : outer;
  const int n = std::max(segments, 3);
  const float z = thickness / 2;
  MeshData3D mesh;
  // Appends four vertices of its own per call, so neighbouring pieces share no normals and the
  // edges stay sharp.
  auto quad = [&mesh](const MeshPoint (&p)[4], const float (&uv)[4][2], MeshPoint normal, MeshPoint tangent,
                      bool reversed) {
    const auto b = static_cast<std::uint32_t>(mesh.vertices.size());
    for (int i = 0; i < 4; ++i) mesh.vertices.push_back(MeshVertexAt(p[i], normal, tangent, uv[i][0], uv[i][1]));
    if (reversed) {
      mesh.indices.insert(mesh.indices.end(), {b, b + 2, b + 1, b, b + 3, b + 2});
    } else {
      mesh.indices.insert(mesh.indices.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
    }
  };
  constexpr float kFaceUv[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  constexpr float kWallUv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
  for (int i = 0; i < n; ++i) {
    const float a0 = static_cast<float>(i) / static_cast<float>(n) * kFullTurn + start_angle;
    // Computed as the next piece computes its a0, so adjoining pieces meet without a gap.
    const float a1 = static_cast<float>(i + 1) / static_cast<float>(n) * kFullTurn + start_angle;
    const float i0x = ri * std::cos(a0), i0y = ri * std::sin(a0), i1x = ri * std::cos(a1), i1y = ri * std::sin(a1);
    const float o0x = ro * std::cos(a0), o0y = ro * std::sin(a0), o1x = ro * std::cos(a1), o1y = ro * std::sin(a1);
    quad({{i0x, i0y, z}, {o0x, o0y, z}, {o1x, o1y, z}, {i1x, i1y, z}}, kFaceUv, {0, 0, 1}, {1, 0, 0}, false);
    // Same corner order as the front face, so the winding is reversed to face -Z.
    quad({{i0x, i0y, -z}, {o0x, o0y, -z}, {o1x, o1y, -z}, {i1x, i1y, -z}}, kFaceUv, {0, 0, -1}, {-1, 0, 0}, true);
    const float oex = o1x - o0x, oey = o1y - o0y;
    quad({{o0x, o0y, -z}, {o1x, o1y, -z}, {o1x, o1y, z}, {o0x, o0y, z}}, kWallUv, WallNormal(oex, oey), {oex, oey, 0},
         false);
    // Runs from end to start, opposite to the outer edge, so that WallNormal points toward the
    // axis. With an inner radius of 0 the edge vanishes: the wall is still added, without area and
    // with a zero normal.
    const float iex = i0x - i1x, iey = i0y - i1y;
    quad({{i1x, i1y, -z}, {i0x, i0y, -z}, {i0x, i0y, z}, {i1x, i1y, z}}, kWallUv, WallNormal(iex, iey), {iex, iey, 0},
         false);
  }
  mesh.ComputeBounds();
  return mesh;
}

}  // namespace vk3d
