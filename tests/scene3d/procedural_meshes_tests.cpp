// The generated meshes: faces turned outward (each triangle's winding
// agrees with its vertices' normal), white opaque vertices, indices within
// the vertex list, and the vanishing inner wall of a ring without a hole.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "runtime/scene3d/procedural_meshes.h"

namespace vk3d {
namespace {

// Counter-clockwise seen from where the normal points: the cross product
// of the edges agrees with the normal. Triangles of no area are skipped.
int TrianglesFacingAway(const MeshData3D& mesh) {
  int away = 0;
  for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
    const Vertex3D& a = mesh.vertices.at(mesh.indices[t]);
    const Vertex3D& b = mesh.vertices.at(mesh.indices[t + 1]);
    const Vertex3D& c = mesh.vertices.at(mesh.indices[t + 2]);
    float e1[3], e2[3];
    for (int k = 0; k < 3; ++k) {
      e1[k] = b.position[k] - a.position[k];
      e2[k] = c.position[k] - a.position[k];
    }
    const float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
    const float area = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (area < 1e-6f) continue;
    const float dot = n[0] * a.normal[0] + n[1] * a.normal[1] + n[2] * a.normal[2];
    if (dot < 0) ++away;
  }
  return away;
}

bool AllWhiteAndIndexed(const MeshData3D& mesh) {
  for (const Vertex3D& v : mesh.vertices) {
    if (v.color[0] != 255 || v.color[3] != 255 || v.tangent[3] != 1 || v.weights[0] != 0) return false;
  }
  for (std::uint32_t i : mesh.indices) {
    if (i >= mesh.vertices.size()) return false;
  }
  return mesh.indices.size() % 3 == 0;
}

TEST(ProceduralMeshTest, ShapesFaceOutward) {
  const struct {
    const char* what;
    MeshData3D mesh;
  } cases[] = {
      {"box", MakeBoxMesh(2)},
      {"plane", MakePlaneMesh(2, 3, 4)},
      {"quad", MakeQuadMesh(2, 1)},
      {"cylinder", MakeCylinderMesh(0.5f, 2, 7)},
      {"annulus", MakeAnnulusMesh(0.5f, 1, 16, 0.3f)},
      {"ring", MakeRingMesh(0.8f, 1, 0.2f, 6, 0)},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(AllWhiteAndIndexed(c.mesh)) << c.what;
    EXPECT_EQ(TrianglesFacingAway(c.mesh), 0) << c.what;
  }
  EXPECT_EQ(TrianglesFacingAway(MakeSphereMesh(1, 12, 6)), 0) << "sphere";
  // Counts are raised to 3 segments and 2 rings; the seam is doubled.
  const MeshData3D sphere = MakeSphereMesh(2, 2, 1);
  EXPECT_EQ(sphere.vertices.size(), 12u);
  EXPECT_EQ(sphere.indices.size(), 36u);
  EXPECT_TRUE(AllWhiteAndIndexed(sphere));
  EXPECT_NEAR(sphere.boundsMax[1], 2.0f, 1e-5);
  EXPECT_NEAR(sphere.boundsMin[1], -2.0f, 1e-5);
}

TEST(ProceduralMeshTest, BoxCornersPlaneRepeatAndRingWalls) {
  const MeshData3D box = MakeBoxMesh(2);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(box.boundsMin[k], -1.0f);
    EXPECT_EQ(box.boundsMax[k], 1.0f);
  }
  EXPECT_EQ(box.vertices[0].uv[1], 1.0f) << "each face starts at texture corner (0, 1)";
  const MeshData3D plane = MakePlaneMesh(2, 2, 3);
  EXPECT_EQ(plane.vertices[1].uv[0], 3.0f);
  EXPECT_EQ(plane.vertices[1].uv[1], 3.0f);

  // Without a hole the inner wall has no length: its normal is zero.
  const MeshData3D washer = MakeRingMesh(-1, 1, 0.1f, 4, 0);
  ASSERT_EQ(washer.vertices.size(), 64u);
  const Vertex3D& inner = washer.vertices[12];
  EXPECT_EQ(inner.normal[0], 0.0f);
  EXPECT_EQ(inner.normal[1], 0.0f);
  EXPECT_EQ(inner.normal[2], 0.0f);
  const Vertex3D& outer = washer.vertices[8];
  EXPECT_NEAR(std::hypot(outer.normal[0], outer.normal[1]), 1.0f, 1e-5);
  EXPECT_NEAR(outer.tangent[0], -1.0f, 1e-5) << "the wall's tangent is its edge, not normalised";
  EXPECT_NEAR(outer.tangent[1], 1.0f, 1e-5);
  EXPECT_TRUE(MakeSphereMesh(1, 24, 12).indices.size() == 1728u);
}

}  // namespace
}  // namespace vk3d
