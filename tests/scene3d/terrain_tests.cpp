// The terrain: grids from noise and from pictures, chunking, the levels of
// detail with their skirts, the height and slope queries, and the host
// showing a terrain on the view (with a stand-in renderer) and replacing it.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <clocale>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/debug_output.h"
#include "platform/image_codec.h"
#include "runtime/scene3d/action/terrain_heightfield.h"
#include "runtime/storage/storage_resolver.h"
#include "runtime/scene3d/collision/collision_scene.h"
#include "runtime/scene3d/action/scene3d_action_host.h"
#include "runtime/scene3d/view/scene3d_view.h"
#include "tests/scene3d/fake_renderer3d.h"

namespace torvex {
namespace {

using vk3d::TerrainDesc;
using vk3d::TerrainHeightfield;

// The width and depth count samples, not cells: 129 samples make 128 cells. Fields not set here
// keep the TerrainDesc defaults, and expected values below rest on them, such as a height scale of
// 30.
TerrainDesc Grid(int width, int depth, int chunk_cells = 32) {
  TerrainDesc desc;
  desc.gridWidth = width;
  desc.gridDepth = depth;
  desc.chunkCells = chunk_cells;
  return desc;
}

// The samples are fractions of the height scale, so 0.25 stands 7.5 high at the default 30. The
// build is checked with EXPECT because gtest's ASSERT macros return without a value and so need a
// void function.
TerrainHeightfield Flat(int width, int depth, float value = 0.5f, int chunk_cells = 32) {
  TerrainHeightfield field;
  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(depth);
  EXPECT_TRUE(field.Build(Grid(width, depth, chunk_cells), std::vector<float>(count, value)));
  return field;
}

TEST(TerrainTest, ScriptSettingsFallBackToTheirDefaults) {
  const struct {
    int asked, grid;
  } resolutions[] = {{8, 65}, {-3, 65}, {9, 9}, {2048, 2048}, {5000, 2048}};
  for (const auto& r : resolutions) EXPECT_EQ(vk3d::TerrainNoiseResolution(r.asked), r.grid) << r.asked;

  // A size x of 1 counts as unusable and gives 256. Three chunk cells give the default 32 here,
  // whereas Build raises a too small count to 4.
  const TerrainDesc fallback = vk3d::ScriptTerrainDesc(1, 0, 0, 3, 0);
  EXPECT_EQ(fallback.sizeX, 256);
  EXPECT_EQ(fallback.sizeZ, 256) << "follows size x";
  EXPECT_EQ(fallback.heightScale, 30);
  EXPECT_EQ(fallback.chunkCells, 32);
  EXPECT_EQ(fallback.uvScale, 0.5f);
  const TerrainDesc kept = vk3d::ScriptTerrainDesc(100, 40, 5, 4, 2);
  EXPECT_EQ(kept.sizeX, 100);
  EXPECT_EQ(kept.sizeZ, 40);
  EXPECT_EQ(kept.heightScale, 5);
  EXPECT_EQ(kept.chunkCells, 4);
  EXPECT_EQ(kept.uvScale, 2);

  // The largest noise grid builds, and falls to the base height at its rim.
  TerrainDesc big = vk3d::ScriptTerrainDesc(256, 256, 30, 32, 0.5f);
  big.gridWidth = big.gridDepth = vk3d::TerrainNoiseResolution(5000);
  TerrainHeightfield field;
  ASSERT_TRUE(field.BuildFromNoise(big, 1, 0.5f, 5));
  EXPECT_EQ(field.desc().gridWidth, 2048);
  EXPECT_EQ(field.desc().gridDepth, 2048);
  // The ground is centred on the origin, so a size of 256 spans -128 to 128: this is a corner, and
  // the next point is the middle of the right edge.
  EXPECT_EQ(field.HeightAt(-128, -128), 0);
  EXPECT_EQ(field.HeightAt(128, 0), 0);
  EXPECT_GT(field.HeightAt(0, 0), 0);
}

TEST(TerrainTest, BuildRefusesBadGrids) {
  TerrainHeightfield field;
  // One sample across leaves no cell to stand on. The next grid has 15 samples where 4 x 4 needs
  // 16, and the third is one column wider than the largest grid that builds.
  EXPECT_FALSE(field.Build(Grid(1, 5), std::vector<float>(5)));
  EXPECT_FALSE(field.Build(Grid(4, 4), std::vector<float>(15)));
  EXPECT_FALSE(field.Build(Grid(2049, 2048), std::vector<float>(2049u * 2048u)));
  EXPECT_TRUE(field.Empty());
  // The buffer really holds 8 x 8 pixels, so each refusal comes from the one argument that is off:
  // the null pointer, the stride of 7 or the width of 1.
  const std::vector<std::uint8_t> pixels(8 * 8, 0);
  EXPECT_FALSE(field.BuildFromGray8({}, nullptr, 8, 8, 8));
  EXPECT_FALSE(field.BuildFromGray8({}, pixels.data(), 8, 8, 7)) << "stride below the width";
  EXPECT_FALSE(field.BuildFromGray8({}, pixels.data(), 1, 8, 8));
  EXPECT_FALSE(field.BuildFromNoise(Grid(2049, 2048), 1, 0.5f, 5));

  // A grey of 255 becomes the sample 1, which the default height scale turns into 30. The grid
  // size comes from the picture, since the description passed is empty.
  const std::vector<std::uint8_t> largest(2048u * 2048u, 255);
  EXPECT_TRUE(field.BuildFromGray8({}, largest.data(), 2048, 2048, 2048));
  EXPECT_EQ(field.highest(), 30);

  // Samples are clamped, the level count kept in 1..5, chunk cells raised to 4.
  TerrainDesc odd = Grid(3, 2, 1);
  odd.lodCount = 9;
  // Clamping turns -1 into 0 and 2 into 1, so the heights run from 0 to 30. Unclamped they would
  // run from -30 to 60.
  ASSERT_TRUE(field.Build(odd, {-1, 0.5f, 2, 0, 0, 0}));
  EXPECT_EQ(field.desc().chunkCells, 4);
  EXPECT_EQ(field.desc().lodCount, 5);
  EXPECT_EQ(field.lowest(), 0);
  EXPECT_EQ(field.highest(), 30);
}

TEST(TerrainTest, ChunksCoverTheGrid) {
  // The chunk count is the cell count divided by the chunk cells, rounded up: 130 samples are 129
  // cells, and 129 / 32 gives 5 chunks, while 128 cells fit exactly into 4.
  const struct {
    int width, depth, cells, chunksX, chunksZ;
  } cases[] = {{129, 129, 32, 4, 4}, {130, 129, 32, 5, 4}, {129, 161, 32, 4, 5}, {5, 5, 4, 1, 1}};
  for (const auto& c : cases) {
    const TerrainHeightfield field = Flat(c.width, c.depth, 0.5f, c.cells);
    EXPECT_EQ(field.chunksX(), c.chunksX) << c.width;
    EXPECT_EQ(field.chunksZ(), c.chunksZ) << c.depth;
  }
  // The last chunk of a 130-sample side is one cell wide at every level,
  // keeping its end sample.
  const TerrainHeightfield field = Flat(130, 129);
  for (int level = 0; level < 3; ++level) {
    const vk3d::MeshData3D mesh = field.BuildChunkMesh(4, 0, level);
    ASSERT_FALSE(mesh.vertices.empty()) << level;
    // The starting values lie far outside the terrain, so the first vertex replaces both. Skirt
    // vertices are measured too, and must hang straight down for the width to stay one cell.
    float min_x = 1e30f, max_x = -1e30f;
    for (const vk3d::Vertex3D& v : mesh.vertices) {
      min_x = std::min(min_x, v.position[0]);
      max_x = std::max(max_x, v.position[0]);
    }
    EXPECT_NEAR(max_x, 128, 1e-3f) << level;
    EXPECT_NEAR(max_x - min_x, 256.0f / 129, 1e-3f) << level;
  }
  // A full chunk: 33 x 33 samples at level 0, 17 x 17 at level 1, 9 x 9 at 2;
  // two triangles a cell plus the skirts.
  const TerrainHeightfield square = Flat(129, 129);
  // Each level doubles the sample step, so a side has 32 / 2^level + 1 samples.
  for (const auto& [level, side] : {std::pair{0, 33}, std::pair{1, 17}, std::pair{2, 9}}) {
    const vk3d::MeshData3D mesh = square.BuildChunkMesh(1, 2, level);
    // Every border edge adds two skirt vertices and twelve indices. At level 0 there are 128
    // edges: 33 x 33 + 256 = 1345 vertices and 6 x 1024 + 1536 = 7680 indices.
    const int border_edges = 4 * (side - 1);
    EXPECT_EQ(mesh.vertices.size(), static_cast<std::size_t>(side * side + 2 * border_edges)) << level;
    EXPECT_EQ(mesh.indices.size(), static_cast<std::size_t>(6 * (side - 1) * (side - 1) + 12 * border_edges))
        << level;
  }
  EXPECT_TRUE(square.BuildChunkMesh(4, 0, 0).vertices.empty()) << "beyond the last chunk";
  // Chunk indices run from 0 to 3 here; one outside that range on either side answers an empty
  // mesh.
  EXPECT_TRUE(square.BuildChunkMesh(-1, 0, 0).vertices.empty());
}

TEST(TerrainTest, HeightFollowsTheCellDiagonalAndClampsAtTheBorder) {
  // One cell of 2 x 2 samples: high at (1, 0) and (0, 1), so the diagonal
  // between them carries the top and the cell's middle lies on it.
  TerrainDesc desc = Grid(2, 2);
  desc.sizeX = desc.sizeZ = 2;
  desc.heightScale = 10;
  desc.baseHeight = -1;
  TerrainHeightfield field;
  // Samples are stored row by row with x running fastest, so index 1 is (1, 0) and index 2 is (0,
  // 1). A height is base + scale x sample: -1 + 10 x 1 = 9 at the top.
  ASSERT_TRUE(field.Build(desc, {0, 1, 1, 0}));
  EXPECT_FLOAT_EQ(field.HeightAt(0, 0), 9);
  EXPECT_FLOAT_EQ(field.HeightAt(-1, -1), -1);
  // This point is a quarter of the way into the cell on both axes. The triangle's plane gives 0.25
  // + 0.25 = 0.5, hence -1 + 5 = 4. Bilinear blending would give 0.375 and a height of 2.75, so
  // this check tells the two apart.
  EXPECT_FLOAT_EQ(field.HeightAt(-0.5f, -0.5f), 4) << "first triangle";
  EXPECT_FLOAT_EQ(field.HeightAt(0.5f, 0.5f), 4) << "second triangle";
  EXPECT_FLOAT_EQ(field.HeightAt(1000, 1000), -1) << "the corner sample";
  // Converting a float this large to an int is undefined in C++, so the position has to be clamped
  // before it becomes a grid index.
  EXPECT_FLOAT_EQ(field.HeightAt(1e30f, -1e30f), 9) << "the corner (1, 0)";
  // x clamps to -1 while z stays at 0, half way between the samples 0 and 1 of the left edge: -1 +
  // 10 x 0.5 = 4.
  EXPECT_FLOAT_EQ(field.HeightAt(-5000, 0), 4) << "along the left border";
}

TEST(TerrainTest, FlatGroundHasNoSlopeAndHalfMetreSkirts) {
  const TerrainHeightfield field = Flat(9, 9, 0.25f, 4);
  EXPECT_FLOAT_EQ(field.HeightAt(3, -7), 7.5f);
  EXPECT_EQ(field.NormalAt(3, -7).y, 1);
  const vk3d::MeshData3D mesh = field.BuildChunkMesh(0, 0, 0);
  const int grid_vertices = 5 * 5;
  ASSERT_GT(mesh.vertices.size(), static_cast<std::size_t>(grid_vertices));
  // The grid vertices must come first and the skirt vertices after them, as the index alone tells
  // here which height to expect.
  for (std::size_t i = 0; i < mesh.vertices.size(); ++i) {
    const vk3d::Vertex3D& v = mesh.vertices[i];
    EXPECT_FLOAT_EQ(v.position[1], i < grid_vertices ? 7.5f : 7.0f) << i;
    EXPECT_EQ(v.color[0], 0) << "flat: no slope red";
    EXPECT_EQ(v.color[1], 0) << "no height range: green 0";
    EXPECT_EQ(v.color[2], 255);
  }
  // The bounds take in the skirts; bounds made from the grid alone would start at 7.5.
  EXPECT_FLOAT_EQ(mesh.boundsMin[1], 7.0f);
  EXPECT_FLOAT_EQ(mesh.boundsMax[1], 7.5f);

  TerrainDesc single = Grid(9, 9, 4);
  // Skirts hide the gaps between neighbouring chunks drawn at different levels, which cannot arise
  // with one level.
  single.lodCount = 1;
  TerrainHeightfield one_level;
  ASSERT_TRUE(one_level.Build(single, std::vector<float>(81, 0.25f)));
  EXPECT_EQ(one_level.BuildChunkMesh(0, 0, 0).vertices.size(), static_cast<std::size_t>(grid_vertices))
      << "a single level needs no skirts";

  // A field that was never built answers flat ground at height 0, so these queries can be made
  // without asking Empty first.
  const TerrainHeightfield empty;
  EXPECT_EQ(empty.HeightAt(1, 1), 0);
  EXPECT_EQ(empty.NormalAt(1, 1).y, 1);
}

TEST(TerrainTest, SlopeTiltsTheNormalAndColours) {
  // A ramp rising 1 m per metre along x.
  TerrainDesc desc = Grid(5, 5, 4);
  desc.sizeX = desc.sizeZ = 4;
  desc.heightScale = 4;
  // The samples go from 0 to 1 over 4 m and the height scale is 4, which gives the slope of 1. The
  // normal is then (-1, 1, 0) brought to unit length.
  std::vector<float> samples;
  for (int z = 0; z < 5; ++z) {
    for (int x = 0; x < 5; ++x) samples.push_back(static_cast<float>(x) / 4);
  }
  TerrainHeightfield field;
  ASSERT_TRUE(field.Build(desc, samples));
  const vk3d::Vec3 n = field.NormalAt(0, 0);
  EXPECT_NEAR(n.x, -std::sqrt(0.5f), 1e-5f);
  EXPECT_NEAR(n.y, std::sqrt(0.5f), 1e-5f);
  EXPECT_NEAR(n.z, 0, 1e-6f);
  const vk3d::MeshData3D mesh = field.BuildChunkMesh(0, 0, 0);
  // Row 2, column 2 of the 5 x 5 grid is the vertex at the origin.
  const vk3d::Vertex3D& middle = mesh.vertices[2 * 5 + 2];
  // Red grows as the normal leaves the vertical: 255 x (1 - 0.7071) is 74.7, cut to 74. Green is
  // the height within the terrain's range: 255 x 0.5 is 127.5, cut to 127.
  EXPECT_EQ(middle.color[0], static_cast<int>(255 * (1 - std::sqrt(0.5f))));
  EXPECT_EQ(middle.color[1], 127) << "half way up";
  EXPECT_FLOAT_EQ(middle.uv[0], 1.0f);  // (0 + 2) x 0.5
}

TEST(TerrainTest, NoiseIsRepeatableAndWithinRange) {
  float lo = 1, hi = 0;
  for (int i = 0; i < 200; ++i) {
    // The positions run from -30 to about 43.6 in steps that are no whole number, so negative
    // coordinates and points between lattice corners are both sampled.
    const float x = static_cast<float>(i) * 0.37f - 30;
    const float v = vk3d::ValueNoiseFbm(x, x * 0.5f, 7, 5, 0.5f);
    lo = std::min(lo, v);
    hi = std::max(hi, v);
    EXPECT_EQ(v, vk3d::ValueNoiseFbm(x, x * 0.5f, 7, 5, 0.5f));
  }
  EXPECT_GE(lo, 0);
  EXPECT_LE(hi, 1);
  // Range and repeatability alone would also pass for a constant; this demands real variation.
  EXPECT_GT(hi - lo, 0.2f);
  EXPECT_NE(vk3d::ValueNoiseFbm(0.5f, 0.5f, 1, 5, 0.5f), vk3d::ValueNoiseFbm(0.5f, 0.5f, 2, 5, 0.5f));
  // Zero octaves are treated as one.
  EXPECT_EQ(vk3d::ValueNoiseFbm(0.5f, 0.5f, 1, 0, 0.5f), vk3d::ValueNoiseFbm(0.5f, 0.5f, 1, 1, 0.5f));
}

TEST(TerrainTest, ChunkColliderMatchesTheHeights) {
  TerrainDesc desc = Grid(5, 5, 4);
  desc.sizeX = desc.sizeZ = 4;
  std::vector<float> samples(25);
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<float>(i % 7) / 7;
  TerrainHeightfield field;
  ASSERT_TRUE(field.Build(desc, samples));
  vk3d::CollisionScene3D world;
  const int id = field.AddChunkCollider(&world, 0, 0);
  ASSERT_GT(id, 0);
  EXPECT_EQ(world.Get(id)->tag, "terrain");
  EXPECT_EQ(world.Get(id)->layer, 1);
  // The grid has a single chunk, and an index beyond it answers 0, which is no collider id.
  EXPECT_EQ(field.AddChunkCollider(&world, 1, 0), 0);
  // The collider must split cells along the same diagonal as HeightAt. The second point shows it:
  // its cell has the corners 1/7, 2/7, 6/7 and 0, giving about 7.7 with the shared diagonal and
  // about 4.7 with the other.
  for (const auto& [x, z] : {std::pair{0.3f, -1.2f}, std::pair{-1.7f, 1.1f}, std::pair{1.5f, 1.5f}}) {
    vk3d::RayHit3D hit;
    ASSERT_TRUE(world.RayCast({{x, 100, z}, {0, -1, 0}}, 200, 1, &hit));
    EXPECT_NEAR(hit.point.y, field.HeightAt(x, z), 1e-3f) << x << "," << z;
  }
}

// The host with a stand-in renderer.

class TerrainHostTest : public ::testing::Test {
 protected:
  // The view and the host outlive a single test, so whatever an earlier one left in them is
  // cleared before this one starts.
  void SetUp() override {
    m_view.renderer = &m_fake;
    m_fake.ready = true;
    m_fake.meshesSucceed = true;
    m_view.ClearItems();
    m_host.world.Reset();
    m_host.terrain.reset();
    m_host.terrainItems.clear();
    m_host.terrainColliders.clear();
    m_host.terrainMeshes.clear();
    // The process id and the test name keep tests running at the same time out of each other's
    // folders.
    m_folder = std::filesystem::temp_directory_path() /
               ("torvex_terrain_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(m_folder);
    StorageResolver::Instance().Reset();
    StorageResolver::Instance().SetBaseDir(m_folder.string());
  }
  void TearDown() override {
    m_view.ClearItems();
    // The fake renderer is a member of the fixture and dies with it, so the view must stop
    // pointing at it here.
    m_view.renderer = &m_view.ownRenderer;
    m_host.world.Reset();
    m_host.terrain.reset();
    StorageResolver::Instance().Reset();
    std::filesystem::remove_all(m_folder);
  }

  int TerrainColliders() const {
    int count = 0;
    // Collider ids start at 1, and an id in the range may have no collider behind it, hence the
    // null check.
    for (int id = 1; id <= m_host.world.colliders.Size(); ++id) {
      const vk3d::Collider3D* c = m_host.world.colliders.Get(id);
      if (c != nullptr && c->tag == "terrain") ++count;
    }
    return count;
  }

  // A grey picture in the game folder, written through the platform's
  // encoder; answers its asset name.
  std::string Picture(int width, int height, std::uint8_t grey) {
    ImageBgra image;
    image.width = width;
    image.height = height;
    image.stride = 4 * width;
    image.pixels.assign(static_cast<std::size_t>(image.stride) * static_cast<std::size_t>(height), grey);
    // The fill above also wrote the grey into alpha, the fourth byte of each BGRA pixel; this
    // makes the picture opaque.
    for (std::size_t i = 3; i < image.pixels.size(); i += 4) image.pixels[i] = 255;
    std::vector<std::uint8_t> png;
    EXPECT_TRUE(EncodePng(image, &png));
    // The name comes from the size alone, so a second picture of the same size in one test
    // overwrites the first.
    const std::string name = std::to_string(width) + "x" + std::to_string(height) + ".png";
    FILE* f = std::fopen((m_folder / name).c_str(), "wb");
    EXPECT_NE(f, nullptr);
    std::fwrite(png.data(), 1, png.size(), f);
    std::fclose(f);
    return name;
  }

  Scene3DView& m_view = GetScene3DView();
  Scene3DActionHost& m_host = GetScene3DActionHost();
  test::FakeRenderer3D m_fake;
  std::filesystem::path m_folder;
};

TEST_F(TerrainHostTest, NoiseTerrainMakesAnItemAndColliderPerChunk) {
  DebugCapture capture;
  // Before any terrain exists, both queries answer 0.
  EXPECT_EQ(m_host.TerrainHeightAt(0, 0), 0);
  EXPECT_EQ(m_host.TerrainSlopeAt(0, 0), 0);
  // The log line keeps its decimal points under a locale with commas
  // (where one is installed).
  const std::string previous = std::setlocale(LC_ALL, nullptr);
  std::setlocale(LC_ALL, "de_DE.utf8");
  // The resolution 8 becomes 65 samples, size z follows size x, and 3 chunk cells become 32. That
  // makes 64 cells a side, so 2 x 2 chunks of 64 m.
  const int chunks = m_host.CreateTerrainNoise(8, 128, 0, 20, 3, 5, 0, 1, 0);
  // The locale belongs to the whole process, so it is put back before the first ASSERT can leave
  // the test.
  std::setlocale(LC_ALL, previous.c_str());
  ASSERT_EQ(chunks, 4);
  ASSERT_NE(m_host.terrain, nullptr);
  EXPECT_EQ(m_host.terrain->desc().gridWidth, 65);
  EXPECT_EQ(m_host.terrain->desc().sizeZ, 128);
  EXPECT_TRUE(capture.Contains("[3D action] 地形: 2x2 区画（1 区画 64.0m）高さ 0.0〜")) << capture.Text();
  ASSERT_EQ(m_host.terrainItems.size(), 4u);
  EXPECT_EQ(TerrainColliders(), 4);
  EXPECT_EQ(m_fake.meshesCreated, 12) << "three levels a chunk";
  // Item ids start at 1, so an item sits at its id minus one.
  const Scene3DItem& item = m_view.items.at(static_cast<std::size_t>(m_host.terrainItems[0] - 1));
  EXPECT_EQ(item.material, 5);
  EXPECT_GT(item.lod2Mesh, item.lod1Mesh);
  // The switch distances scale with the chunk's side: 160 m for the first coarser level and 320 m
  // for the second.
  EXPECT_FLOAT_EQ(item.lod1Distance, 2.5f * 64);
  EXPECT_FLOAT_EQ(item.lod2Distance, 5.0f * 64);
  EXPECT_FLOAT_EQ(m_host.TerrainHeightAt(10, 10), m_host.terrain->HeightAt(10, 10));
}

TEST_F(TerrainHostTest, AReplacedTerrainTakesItsCollidersAndItemsAlong) {
  ASSERT_EQ(m_host.CreateTerrainNoise(65, 64, 64, 30, 32, 0, 0.5f, 1, 0.5f), 4);
  // This has to be a copy, because creating the next terrain rewrites the host's list.
  const std::vector<int> old_items = m_host.terrainItems;
  ASSERT_EQ(m_host.CreateTerrainNoise(65, 64, 64, 30, 32, 0, 0.5f, 2, 0.5f), 4);
  EXPECT_EQ(TerrainColliders(), 4) << "the old chunks left no invisible walls";
  // Four chunks with three levels each make the 12 meshes of the old terrain.
  EXPECT_EQ(m_fake.meshesDestroyed, 12);
  for (const int id : old_items) {
    // A removed item keeps its slot, hidden and without a mesh, so the ids of other items do not
    // shift.
    const Scene3DItem& gone = m_view.items.at(static_cast<std::size_t>(id - 1));
    EXPECT_FALSE(gone.visible);
    EXPECT_EQ(gone.mesh, 0);
  }
  // The ground under a point is the new terrain's.
  vk3d::RayHit3D hit;
  ASSERT_TRUE(m_host.world.colliders.RayCast({{3, 100, 5}, {0, -1, 0}}, 200, 1, &hit));
  EXPECT_NEAR(hit.point.y, m_host.TerrainHeightAt(3, 5), 1e-3f);

  // A renderer that is not ready keeps the terrain as it is.
  m_fake.ready = false;
  EXPECT_EQ(m_host.CreateTerrainNoise(65, 64, 64, 30, 32, 0, 0.5f, 3, 0.5f), 0);
  EXPECT_EQ(TerrainColliders(), 4);
  // The hit still holds the second terrain's height, so this shows that the refused seed 3 changed
  // nothing.
  EXPECT_NEAR(m_host.TerrainHeightAt(3, 5), hit.point.y, 1e-3f);
}

TEST_F(TerrainHostTest, IdsTakenByAClearOrResetAreNotRemovedAgain) {
  ASSERT_EQ(m_host.CreateTerrainNoise(65, 64, 64, 30, 32, 0, 0.5f, 1, 0.5f), 4);
  // The scene's items are cleared and others take the ids; the world is
  // reset and static boxes take the collider ids.
  m_view.ClearItems();
  Scene3DItem other;
  other.mesh = 77;
  // Six items are more than the four chunks had, so every id the old terrain remembers now names
  // something else. The boxes below do the same for the collider ids.
  for (int i = 0; i < 6; ++i) m_view.AddItem(other);
  m_host.world.Reset();
  vk3d::ColliderDesc3D box;
  for (int i = 0; i < 6; ++i) m_host.world.colliders.AddShape(box);
  ASSERT_EQ(m_host.CreateTerrainNoise(65, 64, 64, 30, 32, 0, 0.5f, 2, 0.5f), 4);
  EXPECT_EQ(m_fake.meshesDestroyed, 0) << "the old mesh ids may name others";
  // The replacement must leave all six strangers alone, although the first four carry ids that
  // were once the terrain's.
  for (int id = 1; id <= 6; ++id) {
    EXPECT_EQ(m_view.items.at(static_cast<std::size_t>(id - 1)).mesh, 77) << id;
    EXPECT_NE(m_host.world.colliders.Get(id), nullptr) << id;
  }
}

TEST_F(TerrainHostTest, PicturesGiveTheHeightUpToTheLargestSize) {
  DebugCapture capture;
  // 33 x 17 samples are 32 x 16 cells, which chunks of 16 cells cover with 2 x 1.
  ASSERT_EQ(m_host.CreateTerrainFromImage(Picture(33, 17, 51), 64, 32, 10, 16, 0, 0.5f), 2) << capture.Text();
  EXPECT_EQ(m_host.terrain->desc().gridWidth, 33);
  EXPECT_EQ(m_host.terrain->desc().gridDepth, 17);
  // The grey 51 is a fifth of 255, so the ground lies at 2 m.
  EXPECT_NEAR(m_host.TerrainHeightAt(5, 5), 10 * 51.0f / 255, 1e-4f);

  EXPECT_EQ(m_host.CreateTerrainFromImage(Picture(2049, 2048, 0), 0, 0, 0, 0, 0, 0), 0);
  EXPECT_TRUE(capture.Contains("[3D] 地形の絵が大きすぎる（2048x2048 相当まで）"));
  EXPECT_EQ(m_host.terrain->desc().gridWidth, 33) << "the terrain stays";

  // The earlier messages contain the word searched for below, so they must go before its absence
  // can mean anything.
  capture.Clear();
  // A picture one pixel wide and a missing file both answer 0 without a terrain message, unlike
  // the oversized picture.
  EXPECT_EQ(m_host.CreateTerrainFromImage(Picture(1, 8, 0), 0, 0, 0, 0, 0, 0), 0);
  EXPECT_EQ(m_host.CreateTerrainFromImage("missing.png", 0, 0, 0, 0, 0, 0), 0);
  EXPECT_FALSE(capture.Contains("地形")) << capture.Text();
}

}  // namespace
}  // namespace torvex
