#include "runtime/api/host/sphere_mesh.h"

#include <algorithm>
#include <cmath>

namespace torvex {

void BuildSphereMesh(MeshData* mesh, float radius, int segments, int rings) {
  rings = std::max(rings, 2);
  segments = std::max(segments, 3);
  mesh->vertices.clear();
  mesh->indices.clear();
  for (int i = 0; i <= rings; ++i) {
    const float v = static_cast<float>(i) / static_cast<float>(rings);
    const float theta = v * 3.1415927f;
    for (int j = 0; j <= segments; ++j) {
      const float u = static_cast<float>(j) / static_cast<float>(segments);
      const float phi = u * 6.2831855f;
      MeshVertex vertex;
      vertex.normal[0] = std::cos(phi) * std::sin(theta);
      vertex.normal[1] = std::cos(theta);
      vertex.normal[2] = std::sin(phi) * std::sin(theta);
      for (int k = 0; k < 3; ++k) vertex.position[k] = radius * vertex.normal[k];
      vertex.uv[0] = u;
      vertex.uv[1] = v;
      vertex.tangent[0] = -std::sin(phi);
      vertex.tangent[2] = std::cos(phi);
      vertex.tangent[3] = 1.0f;
      mesh->vertices.push_back(vertex);
    }
  }
  const auto row = static_cast<std::uint32_t>(segments + 1);
  for (int j = 0; j < rings; ++j) {
    for (int k = 0; k < segments; ++k) {
      const std::uint32_t a = row * static_cast<std::uint32_t>(j) + static_cast<std::uint32_t>(k);
      const std::uint32_t c = row * static_cast<std::uint32_t>(j + 1) + static_cast<std::uint32_t>(k);
      mesh->indices.insert(mesh->indices.end(), {a, a + 1, c, a + 1, c + 1, c});
    }
  }
  for (int k = 0; k < 3; ++k) {
    mesh->boundsMin[k] = mesh->boundsMax[k] = 0.0f;
    if (mesh->vertices.empty()) continue;
    mesh->boundsMin[k] = mesh->boundsMax[k] = mesh->vertices.front().position[k];
    for (const MeshVertex& vertex : mesh->vertices) {
      mesh->boundsMin[k] = std::min(mesh->boundsMin[k], vertex.position[k]);
      mesh->boundsMax[k] = std::max(mesh->boundsMax[k], vertex.position[k]);
    }
  }
}

}  // namespace torvex
