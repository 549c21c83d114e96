// Simple meshes built on the CPU without model files: a box, a plane, a
// quad, a UV sphere, a capped cylinder, a flat annulus and a faceted ring.
// Each is centred on the origin with opaque white vertices; the bounds hold
// the positions' extent. Counts below the least a shape needs are raised.
#pragma once

#include "runtime/scene3d/renderer3d.h"

namespace vk3d {

/// A cube of edge `size`: six faces of four vertices, 36 indices.
MeshData3D MakeBoxMesh(float size);
/// A width x height x depth box, faces +Z, -Z, +X, -X, +Y, -Y; with a
/// repeat above 0 the texture spans repeat x the face's sides, else once.
MeshData3D MakeBoxMesh(float width, float height, float depth, float uv_repeat);
/// A horizontal width x depth square at y = 0, its texture repeated.
MeshData3D MakePlaneMesh(float width, float depth, float uv_repeat);
/// An upright width x height square at z = 0 facing +Z.
MeshData3D MakeQuadMesh(float width, float height);
/// At least 3 segments and 2 rings; the seam is doubled (segments + 1
/// vertices a ring).
MeshData3D MakeSphereMesh(float radius, int segments, int rings);
/// The side, then the top and bottom caps.
MeshData3D MakeCylinderMesh(float radius, float height, int segments);
/// A flat ring in z = 0 facing +Z; the outer radius is raised to the inner
/// + 0.01 when not above it. Start angle in radians.
MeshData3D MakeAnnulusMesh(float inner, float outer, int segments, float start_angle);
/// A washer of `segments` flat-shaded straight pieces, `thickness` deep
/// along z; each piece has its own 16 vertices.
MeshData3D MakeRingMesh(float inner, float outer, float thickness, int segments, float start_angle);

}  // namespace vk3d
