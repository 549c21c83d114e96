/*
 * Turns height samples in 0..1, taken from grey pixels or from noise, into a terrain centred on
 * the origin that answers height queries and yields a mesh and a collider per chunk. Both sources
 * end in Build, which checks and stores the samples and fixes the chunk counts and height range;
 * the other methods only read that state. Heights come from SampleHeight, which repeats the border
 * outside the grid. The finest mesh, the collider and HeightAt split each cell along the same
 * diagonal, so a change to one must be made in all three.
 */
#include "runtime/scene3d/action/terrain_heightfield.h"

#include <algorithm>
#include <cmath>

#include "runtime/scene3d/collision/collision_scene.h"

namespace vk3d {

namespace {

// Flat at both ends, so neighbouring noise cells meet without a crease; 0.25 becomes about 0.156.
float TerrainSmooth(float t) { return t * t * (3 - 2 * t); }

float TerrainLerp(float a, float b, float t) { return a + (b - a) * t; }

// The lattice value of one octave at an integer point, in 0..1.
float LatticeValue(std::uint32_t octave, std::uint32_t seed, std::int32_t gx, std::int32_t gy) {
  // All mixing is done unsigned, where overflow wraps by definition and negative grid points are
  // allowed. The same four inputs give the same value each time, which is what makes a seed
  // repeatable.
  std::uint32_t a = (octave * 0xF6634593u - seed * 0x61C8864Fu) ^ (static_cast<std::uint32_t>(gx) * 0x85EBCA6Bu);
  a ^= a >> 13;
  a *= 0xC2B2AE35u;
  std::uint32_t b = a ^ (static_cast<std::uint32_t>(gy) * 0x27D4EB2Fu);
  b ^= b >> 16;
  b *= 0x165667B1u;
  b ^= b >> 15;
  // 24 bits fit a float exactly, so both 0 and 1 can be reached and no value exceeds 1.
  return static_cast<float>(b & 0xFFFFFFu) / 16777215.0f;
}

// The sample positions a level keeps along one side of a chunk: every
// step-th from the chunk's start, then its end sample.
std::vector<int> LevelSamples(int first, int last, int step) {
  // From 0 to 10 in steps of 4 this keeps 0, 4, 8 and 10. Keeping the end sample makes
  // neighbouring chunks meet at any level. A chunk that starts at or past the end gets one sample
  // only, which BuildChunkMesh takes as empty.
  std::vector<int> out;
  for (int i = first; i < last; i += step) out.push_back(i);
  out.push_back(last);
  return out;
}

// Takes counts of vertices, not cells, stored row by row. A 2 by 2 grid gives 0,2,1 and 1,2,3: the
// cut runs from the next column to the next row, as HeightAt assumes.
void AppendGridTriangles(std::vector<std::uint32_t>* indices, int columns, int rows) {
  const auto nx = static_cast<std::uint32_t>(columns);
  for (std::uint32_t r = 0; r + 1 < static_cast<std::uint32_t>(rows); ++r) {
    for (std::uint32_t c = 0; c + 1 < nx; ++c) {
      indices->insert(indices->end(), {r * nx + c, (r + 1) * nx + c, r * nx + c + 1, r * nx + c + 1,
                                       (r + 1) * nx + c, (r + 1) * nx + c + 1});
    }
  }
}

}  // namespace

// Fills in values the script left out or set too small. A missing depth copies the width, so 100
// by 0 becomes a square of 100. The grid size is not set here; it comes from the noise resolution
// or the picture.
TerrainDesc ScriptTerrainDesc(float size_x, float size_z, float height, int chunk_cells, float uv_scale) {
  TerrainDesc desc;
  desc.sizeX = size_x > 1 ? size_x : 256;
  desc.sizeZ = size_z > 1 ? size_z : desc.sizeX;
  desc.heightScale = height > 0 ? height : 30;
  desc.chunkCells = chunk_cells >= 4 ? chunk_cells : 32;
  desc.uvScale = uv_scale > 0 ? uv_scale : 0.5f;
  desc.baseHeight = 0;
  desc.lodCount = 3;
  desc.colourBySlope = true;
  return desc;
}

int TerrainNoiseResolution(int resolution) {
  // 65 samples make 64 cells, which is exactly two of the default 32-cell chunks along a side.
  if (resolution <= 8) return 65;
  return std::min(resolution, 2048);
}

float ValueNoiseFbm(float x, float y, std::uint32_t seed, int octaves, float persistence) {
  octaves = std::max(octaves, 1);
  float frequency = 1;
  float amplitude = 1;
  float sum = 0;
  float total = 0;
  for (int o = 0; o < octaves; ++o) {
    const float fx = frequency * x;
    const float fy = frequency * y;
    // Rounding down, unlike a plain cast, keeps the fraction in 0..1 left of zero too: -0.5 lies
    // in cell -1 at 0.5.
    const auto gx = static_cast<std::int32_t>(std::floor(fx));
    const auto gy = static_cast<std::int32_t>(std::floor(fy));
    const float sx = TerrainSmooth(fx - static_cast<float>(gx));
    const float sy = TerrainSmooth(fy - static_cast<float>(gy));
    const auto octave = static_cast<std::uint32_t>(o);
    const float bottom = TerrainLerp(LatticeValue(octave, seed, gx, gy), LatticeValue(octave, seed, gx + 1, gy), sx);
    const float top =
        TerrainLerp(LatticeValue(octave, seed, gx, gy + 1), LatticeValue(octave, seed, gx + 1, gy + 1), sx);
    sum += TerrainLerp(bottom, top, sy) * amplitude;
    total += amplitude;
    frequency *= 2;
    amplitude *= persistence;
  }
  // Dividing by the summed amplitudes keeps the result in 0..1 for a persistence of 0 or more;
  // three octaves at 0.5 are divided by 1.75. A negative persistence can cancel the total, hence
  // the test.
  return total > 0 ? sum / total : 0;
}

// The checks come before the first write, so a refused call leaves an earlier terrain as it was.
// The count is taken in 64 bits because the product of two ints could overflow.
bool TerrainHeightfield::Build(const TerrainDesc& desc, const std::vector<float>& samples) {
  if (desc.gridWidth <= 1 || desc.gridDepth <= 1) return false;
  const std::int64_t count = static_cast<std::int64_t>(desc.gridWidth) * desc.gridDepth;
  if (count > kMaxTerrainSamples || static_cast<std::int64_t>(samples.size()) != count) return false;
  m_desc = desc;
  m_desc.chunkCells = std::max(m_desc.chunkCells, 4);
  m_desc.lodCount = std::clamp(m_desc.lodCount, 1, 5);
  m_samples.resize(samples.size());
  // The extremes start at the opposite ends of the clamped range, so the first sample replaces
  // both as needed.
  float lo = 1;
  float hi = 0;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const float s = std::clamp(samples[i], 0.0f, 1.0f);
    m_samples[i] = s;
    lo = std::min(lo, s);
    hi = std::max(hi, s);
  }
  // The cell count, one less than the samples, divided by the chunk size and rounded up. With
  // chunks of 32, 65 samples give 2 chunks and 66 give 3, the last only one cell wide.
  m_chunks_x = (m_desc.gridWidth + m_desc.chunkCells - 2) / m_desc.chunkCells;
  m_chunks_z = (m_desc.gridDepth + m_desc.chunkCells - 2) / m_desc.chunkCells;
  m_lowest = m_desc.baseHeight + m_desc.heightScale * lo;
  m_highest = m_desc.baseHeight + m_desc.heightScale * hi;
  // A negative height scale turns the range upside down; the mesh colours and skirts need it in
  // order.
  if (m_lowest > m_highest) std::swap(m_lowest, m_highest);
  return true;
}

bool TerrainHeightfield::BuildFromGray8(const TerrainDesc& desc, const std::uint8_t* data, int width, int height,
                                        int stride) {
  // Rows may be padded, so the stride can exceed the width but must not fall below it.
  if (data == nullptr || width <= 1 || height <= 1 || stride < width) return false;
  if (static_cast<std::int64_t>(width) * height > kMaxTerrainSamples) return false;
  // The picture decides the grid size; whatever the caller put in the desc is replaced.
  TerrainDesc sized = desc;
  sized.gridWidth = width;
  sized.gridDepth = height;
  std::vector<float> samples(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int z = 0; z < height; ++z) {
    const std::uint8_t* row = data + static_cast<std::size_t>(z) * static_cast<std::size_t>(stride);
    for (int x = 0; x < width; ++x) {
      samples[static_cast<std::size_t>(z) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] =
          static_cast<float>(row[x]) / 255.0f;
    }
  }
  return Build(sized, samples);
}

bool TerrainHeightfield::BuildFromNoise(const TerrainDesc& desc, std::int32_t seed, float persistence, int octaves) {
  // Build checks this again, but by then the samples would have been allocated and the divisions
  // by size minus one done.
  if (desc.gridWidth <= 1 || desc.gridDepth <= 1 ||
      static_cast<std::int64_t>(desc.gridWidth) * desc.gridDepth > kMaxTerrainSamples) {
    return false;
  }
  std::vector<float> samples(static_cast<std::size_t>(desc.gridWidth) * static_cast<std::size_t>(desc.gridDepth));
  const auto noise_seed = static_cast<std::uint32_t>(seed);
  for (int iz = 0; iz < desc.gridDepth; ++iz) {
    const float v = static_cast<float>(iz) / static_cast<float>(desc.gridDepth - 1);
    for (int ix = 0; ix < desc.gridWidth; ++ix) {
      const float u = static_cast<float>(ix) / static_cast<float>(desc.gridWidth - 1);
      // The first octave spans four noise cells over the whole terrain whatever the resolution, so
      // more samples refine the same hills instead of adding new ones.
      const float value = ValueNoiseFbm(4 * u, 4 * v, noise_seed, octaves, persistence);
      // Heights fade to the base towards the border: none at the edge, half at 1/12 of the side,
      // full from 1/6 inwards.
      const float edge = std::min({u, 1 - u, v, 1 - v});
      samples[static_cast<std::size_t>(iz) * static_cast<std::size_t>(desc.gridWidth) + static_cast<std::size_t>(ix)] =
          std::clamp(6 * edge, 0.0f, 1.0f) * value;
    }
  }
  return Build(desc, samples);
}

// Cells lie between samples, so 256 over 65 samples is 4 per cell. Both sizes need a built
// terrain, as one sample would divide by zero.
float TerrainHeightfield::CellSizeX() const { return m_desc.sizeX / static_cast<float>(m_desc.gridWidth - 1); }
float TerrainHeightfield::CellSizeZ() const { return m_desc.sizeZ / static_cast<float>(m_desc.gridDepth - 1); }

float TerrainHeightfield::SampleHeight(int ix, int iz) const {
  // Clamping lets callers ask for neighbours beyond the border without a check of their own.
  ix = std::clamp(ix, 0, m_desc.gridWidth - 1);
  iz = std::clamp(iz, 0, m_desc.gridDepth - 1);
  const std::size_t index =
      static_cast<std::size_t>(iz) * static_cast<std::size_t>(m_desc.gridWidth) + static_cast<std::size_t>(ix);
  return m_desc.baseHeight + m_desc.heightScale * m_samples[index];
}

Vec3 TerrainHeightfield::SamplePosition(int ix, int iz) const {
  return {static_cast<float>(ix) * CellSizeX() - m_desc.sizeX / 2, SampleHeight(ix, iz),
          static_cast<float>(iz) * CellSizeZ() - m_desc.sizeZ / 2};
}

float TerrainHeightfield::HeightAt(float x, float z) const {
  if (Empty()) return 0;
  // Grid coordinates are kept just outside the grid before they become
  // indices: every point farther out reads the same border samples.
  auto grid = [](float world, float size, int samples) {
    const float g = (size / 2 + world) / size * static_cast<float>(samples - 1);
    // A NaN would pass through the clamp and cannot be turned into an index, so it reads the first
    // sample instead.
    return std::isnan(g) ? 0.0f : std::clamp(g, -1.0f, static_cast<float>(samples));
  };
  const float gx = grid(x, m_desc.sizeX, m_desc.gridWidth);
  const float gz = grid(z, m_desc.sizeZ, m_desc.gridDepth);
  const int ix = static_cast<int>(std::floor(gx));
  const int iz = static_cast<int>(std::floor(gz));
  const float fx = std::clamp(gx - static_cast<float>(ix), 0.0f, 1.0f);
  const float fz = std::clamp(gz - static_cast<float>(iz), 0.0f, 1.0f);
  const float h00 = SampleHeight(ix, iz);
  const float h10 = SampleHeight(ix + 1, iz);
  const float h01 = SampleHeight(ix, iz + 1);
  const float h11 = SampleHeight(ix + 1, iz + 1);
  // Each cell is two flat triangles. With corners h00 0, h10 2, h01 4 and h11 10, the point (0.25,
  // 0.25) gives 1.5 and (0.75, 0.75) gives 6.5; on the cut, at (0.5, 0.5), both formulas give 3.
  if (fx + fz <= 1) return h00 + (h10 - h00) * fx + (h01 - h00) * fz;
  return h11 + (h01 - h11) * (1 - fx) + (h10 - h11) * (1 - fz);
}

Vec3 TerrainHeightfield::NormalAt(float x, float z) const {
  // An empty terrain counts as level ground, and the cell sizes below could not be computed for
  // it.
  if (Empty()) return {0, 1, 0};
  const float dx = CellSizeX();
  const float dz = CellSizeZ();
  return Normalized(Vec3{HeightAt(x - dx, z) - HeightAt(x + dx, z), 2 * dx, HeightAt(x, z - dz) - HeightAt(x, z + dz)});
}

// Builds one chunk at one level: each level doubles the sample spacing, so levels 0, 1 and 2 use
// steps of 1, 2 and 4. A chunk outside the grid comes back as an empty mesh, while a level out of
// range is brought to the nearest one.
MeshData3D TerrainHeightfield::BuildChunkMesh(int chunk_x, int chunk_z, int level) const {
  MeshData3D mesh;
  if (Empty() || chunk_x < 0 || chunk_z < 0) return mesh;
  level = std::clamp(level, 0, m_desc.lodCount - 1);
  const int step = 1 << level;
  const int x0 = chunk_x * m_desc.chunkCells;
  const int z0 = chunk_z * m_desc.chunkCells;
  const std::vector<int> columns = LevelSamples(x0, std::min(m_desc.gridWidth - 1, x0 + m_desc.chunkCells), step);
  const std::vector<int> rows = LevelSamples(z0, std::min(m_desc.gridDepth - 1, z0 + m_desc.chunkCells), step);
  if (columns.size() < 2 || rows.size() < 2) return mesh;

  const float range = m_highest - m_lowest;
  for (const int iz : rows) {
    for (const int ix : columns) {
      Vertex3D v;
      const Vec3 p = SamplePosition(ix, iz);
      v.position[0] = p.x;
      v.position[1] = p.y;
      v.position[2] = p.z;
      // Neighbours are read from the whole terrain, past the chunk's own border, so two chunks at
      // the same level get equal normals along their shared edge and no seam shows in the light.
      const Vec3 n = Normalized(Vec3{SampleHeight(ix - step, iz) - SampleHeight(ix + step, iz),
                                     2 * CellSizeX() * static_cast<float>(step),
                                     SampleHeight(ix, iz - step) - SampleHeight(ix, iz + step)});
      v.normal[0] = n.x;
      v.normal[1] = n.y;
      v.normal[2] = n.z;
      // Measured from the terrain's corner, not the chunk's, so a texture runs on across chunks.
      // At a scale of 0.5 it repeats every 2 units.
      v.uv[0] = (p.x + m_desc.sizeX / 2) * m_desc.uvScale;
      v.uv[1] = (p.z + m_desc.sizeZ / 2) * m_desc.uvScale;
      if (m_desc.colourBySlope) {
        // The first colour channel carries steepness and the second the place between lowest and
        // highest point. A flat terrain has no range to divide by and uses 0.
        const float t = range > 0 ? (p.y - m_lowest) / range : 0;
        v.color[0] = static_cast<std::uint8_t>(255.0f * std::clamp(1 - n.y, 0.0f, 1.0f));
        v.color[1] = static_cast<std::uint8_t>(255.0f * std::clamp(t, 0.0f, 1.0f));
      }
      mesh.vertices.push_back(v);
    }
  }
  const int nx = static_cast<int>(columns.size());
  const int nz = static_cast<int>(rows.size());
  AppendGridTriangles(&mesh.indices, nx, nz);

  if (level > 0 || m_desc.lodCount >= 2) {
    // Skirts: every border edge hangs a quad straight down, drawn from both
    // sides, so that a coarser neighbour never shows a gap.
    const float depth = std::max(0.5f, 0.05f * range);
    auto skirt = [&](std::uint32_t a, std::uint32_t b) {
      const auto a2 = static_cast<std::uint32_t>(mesh.vertices.size());
      const std::uint32_t b2 = a2 + 1;
      // Copies are taken before the appends, which may move the vertex storage. They keep the
      // edge's normal and colour, so a skirt is shaded like the ground above it.
      Vertex3D lowered_a = mesh.vertices[a];
      Vertex3D lowered_b = mesh.vertices[b];
      lowered_a.position[1] -= depth;
      lowered_b.position[1] -= depth;
      mesh.vertices.push_back(lowered_a);
      mesh.vertices.push_back(lowered_b);
      mesh.indices.insert(mesh.indices.end(), {a, a2, b, b, a2, b2, a, b, a2, b, b2, a2});
    };
    auto at = [nx](int r, int c) { return static_cast<std::uint32_t>(r * nx + c); };
    for (int c = 0; c + 1 < nx; ++c) skirt(at(0, c), at(0, c + 1));
    for (int c = 0; c + 1 < nx; ++c) skirt(at(nz - 1, c), at(nz - 1, c + 1));
    for (int r = 0; r + 1 < nz; ++r) skirt(at(r, 0), at(r + 1, 0));
    for (int r = 0; r + 1 < nz; ++r) skirt(at(r, nx - 1), at(r + 1, nx - 1));
  }

  // Taken after the skirts are added, so the bounds reach below the ground by their depth.
  Aabb3 bounds;
  for (const Vertex3D& v : mesh.vertices) bounds.Expand(v.position);
  for (int i = 0; i < 3; ++i) {
    mesh.boundsMin[i] = bounds.min[i];
    mesh.boundsMax[i] = bounds.max[i];
  }
  return mesh;
}

// Built from every sample and without skirts, so collision does not change with the level being
// drawn. Returns 0 for a chunk outside the grid.
int TerrainHeightfield::AddChunkCollider(CollisionScene3D* world, int chunk_x, int chunk_z) const {
  if (Empty() || chunk_x < 0 || chunk_z < 0) return 0;
  const int x0 = chunk_x * m_desc.chunkCells;
  const int z0 = chunk_z * m_desc.chunkCells;
  const int cells_x = std::min(m_desc.gridWidth - 1, x0 + m_desc.chunkCells) - x0;
  const int cells_z = std::min(m_desc.gridDepth - 1, z0 + m_desc.chunkCells) - z0;
  if (cells_x < 1 || cells_z < 1) return 0;
  std::vector<Vec3> positions;
  positions.reserve(static_cast<std::size_t>(cells_x + 1) * static_cast<std::size_t>(cells_z + 1));
  for (int iz = z0; iz <= z0 + cells_z; ++iz) {
    // Both ends are included, as a run of cells has one more sample than cells; neighbouring
    // colliders therefore share their border points and leave no gap.
    for (int ix = x0; ix <= x0 + cells_x; ++ix) positions.push_back(SamplePosition(ix, iz));
  }
  std::vector<std::uint32_t> indices;
  AppendGridTriangles(&indices, cells_x + 1, cells_z + 1);
  return world->AddMesh(positions, indices, 1, 0, 0, "terrain");
}

}  // namespace vk3d
