// A terrain: a grid of height samples in 0..1 made from a grey image or
// from value noise, centred on the origin and cut into square chunks. Each
// chunk gives meshes at up to five levels of detail (every sample, every
// second, every fourth, ...) with skirts that hide the cracks between
// levels, and a full-density collider mesh. Height and slope queries read
// the same triangles the mesh and the collider use: each cell is split
// along the diagonal from (ix + 1, iz) to (ix, iz + 1).
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/scene3d/math3d.h"
#include "runtime/scene3d/renderer3d.h"

namespace vk3d {

class CollisionScene3D;

/// The most samples a terrain grid holds (2048 x 2048).
inline constexpr std::int64_t kMaxTerrainSamples = 4194304;

struct TerrainDesc {
  std::int32_t gridWidth = 129;  ///< samples along x, above 1
  std::int32_t gridDepth = 129;  ///< samples along z, above 1
  float sizeX = 256;
  float sizeZ = 256;
  float heightScale = 30;  ///< world height of a sample of 1
  float baseHeight = 0;    ///< world height of a sample of 0
  std::int32_t chunkCells = 32;  ///< cells along a chunk's side, at least 4
  float uvScale = 0.5f;          ///< texture coordinates per world unit
  std::int32_t lodCount = 3;     ///< 1..5
  bool colourBySlope = true;     ///< red from the slope, green from the height
};

/// The description the script's terrain calls build: a size x not above 1
/// gives 256, a size z not above 1 the size x, a height not above 0 gives
/// 30, chunk cells below 4 give 32 and a UV scale not above 0 gives 0.5.
/// The grid is left at its default.
TerrainDesc ScriptTerrainDesc(float size_x, float size_z, float height, int chunk_cells, float uv_scale);
/// The grid side of a noise terrain: 8 or less gives 65, above 2048 gives 2048.
int TerrainNoiseResolution(int resolution);

/// Fractal value noise in 0..1: octaves below 1 count as 1, the frequency
/// doubles and the amplitude is multiplied by the persistence per octave.
float ValueNoiseFbm(float x, float y, std::uint32_t seed, int octaves, float persistence);

class TerrainHeightfield final {
 public:
  /// False when the grid is not above 1 on both sides, holds more than
  /// kMaxTerrainSamples samples, or the count differs; samples are clamped
  /// to 0..1, chunk cells raised to 4 and the level count kept in 1..5.
  bool Build(const TerrainDesc& desc, const std::vector<float>& samples);
  /// The grid comes from the image (value / 255 a sample); rows `stride`
  /// bytes apart, at least the width.
  bool BuildFromGray8(const TerrainDesc& desc, const std::uint8_t* data, int width, int height, int stride);
  /// Noise that falls to the base height over the outer sixth of each side.
  bool BuildFromNoise(const TerrainDesc& desc, std::int32_t seed, float persistence, int octaves);

  bool Empty() const { return m_samples.empty(); }
  const TerrainDesc& desc() const { return m_desc; }
  int chunksX() const { return m_chunks_x; }
  int chunksZ() const { return m_chunks_z; }
  float lowest() const { return m_lowest; }
  float highest() const { return m_highest; }
  float CellSizeX() const;
  float CellSizeZ() const;

  /// 0 for an empty terrain; outside the grid the nearest border.
  float HeightAt(float x, float z) const;
  /// Up for an empty terrain.
  Vec3 NormalAt(float x, float z) const;
  /// The chunk's mesh at the level (clamped to the level count); empty
  /// when the terrain is empty or the chunk has fewer than two columns or rows.
  MeshData3D BuildChunkMesh(int chunk_x, int chunk_z, int level) const;
  /// One static mesh collider of the chunk at full density, tagged
  /// "terrain"; its id, 0 when the chunk has no cell.
  int AddChunkCollider(CollisionScene3D* world, int chunk_x, int chunk_z) const;

 private:
  /// World height of a sample, indices clamped into the grid.
  float SampleHeight(int ix, int iz) const;
  Vec3 SamplePosition(int ix, int iz) const;

  TerrainDesc m_desc;
  std::vector<float> m_samples;  ///< row by row along z
  int m_chunks_x = 0;
  int m_chunks_z = 0;
  float m_lowest = 0;
  float m_highest = 0;
};

}  // namespace vk3d
