// Small worlds for the collision tests: floors from the procedural plane,
// walls and steps as box colliders, and grid maps written as rows of text.
#pragma once

#include <string>
#include <vector>

#include "runtime/scene3d/collision/collision_scene.h"
#include "runtime/scene3d/procedural_meshes.h"

namespace vk3d::collision_test {

/// A two-triangle floor of width x depth centred on (x, y, z).
inline int AddFloor(CollisionScene3D* scene, float width, float depth, float x = 0, float y = 0, float z = 0) {
  Matrix4 at;
  at.At(0, 3) = x;
  at.At(1, 3) = y;
  at.At(2, 3) = z;
  return scene->AddTransformedMesh(MakePlaneMesh(width, depth, 1), at, 1, 0, 0, "floor");
}

/// An axis-aligned box from lo to hi.
inline int AddBlock(CollisionScene3D* scene, const Vec3& lo, const Vec3& hi, int layer = 1) {
  ColliderDesc3D desc;
  desc.kind = ColliderKind::Box;
  desc.position = (lo + hi) * 0.5f;
  desc.halfExtents = (hi - lo) * 0.5f;
  desc.layer = layer;
  return scene->AddShape(desc);
}

/// Height of the ceiling over a map: a grid sampled from just below it
/// finds no room to stand on the walls' tops.
constexpr float kMapCeiling = 4.5f;

/// One character a cell of size 1 from (0, 0): '#' a wall four high, any
/// other character floor; rows run along +z, columns along +x.
inline void AddMap(CollisionScene3D* scene, const std::vector<std::string>& rows) {
  const float width = static_cast<float>(rows.at(0).size());
  const float depth = static_cast<float>(rows.size());
  AddFloor(scene, width, depth, width / 2, 0, depth / 2);
  AddFloor(scene, width, depth, width / 2, kMapCeiling, depth / 2);
  for (std::size_t w = 0; w < rows.size(); ++w) {
    for (std::size_t c = 0; c < rows[w].size(); ++c) {
      if (rows[w][c] != '#') continue;
      const float x = static_cast<float>(c);
      const float z = static_cast<float>(w);
      AddBlock(scene, {x, 0, z}, {x + 1, 4, z + 1});
    }
  }
}

}  // namespace vk3d::collision_test
