// The UV sphere of the 3D scenes.
#pragma once

#include <cstdint>
#include <vector>

namespace torvex {

struct MeshVertex {
  float position[3] = {};
  float normal[3] = {};
  float uv[2] = {};
  float tangent[4] = {};
  std::int32_t joint = -1;
  float weights[4] = {};
};

struct MeshData {
  std::vector<MeshVertex> vertices;
  std::vector<std::uint32_t> indices;
  float boundsMin[3] = {}, boundsMax[3] = {};
};

/// Fills `mesh` with a sphere of at least 2 rings and 3 segments; the seam
/// is duplicated (segments + 1 vertices per ring) and the bounds recomputed.
void BuildSphereMesh(MeshData* mesh, float radius, int segments, int rings);

}  // namespace torvex
