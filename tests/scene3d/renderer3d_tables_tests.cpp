// The 3D renderer's tables on an offscreen render core (software
// rasteriser, validation layer on): mesh ids and bounds, material ids,
// the CPU mip chain and the textures the renderer uploads itself.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/render/render_core.h"
#include "runtime/scene3d/gpu_renderer3d.h"
#include "tests/scene3d/renderer3d_fixture.h"

namespace vk3d {
namespace {

// Feeds small meshes, materials and BGRA buffers to the renderer and to the mip functions, and
// compares the ids and stored records that come back. Ids are checked as exact numbers, so the
// order of the create calls within a test is part of what it checks. The triangle built here spans
// (-1, 0, -4) to (2, 3, 0) and leaves its bounds unset, which the bounds test relies on when it
// expects them computed. The mip test runs on plain memory; the others go through the fixture's
// renderer and core.
MeshData3D Triangle() {
  MeshData3D mesh;
  mesh.vertices.resize(3);
  mesh.vertices[0].position[0] = -1;
  mesh.vertices[1].position[0] = 2;
  mesh.vertices[2].position[1] = 3;
  mesh.vertices[2].position[2] = -4;
  mesh.indices = {0, 1, 2};
  return mesh;
}

using RendererTablesTest = test::RendererOnCoreTest;

TEST_F(RendererTablesTest, MeshAndMaterialIdsAndBounds) {
  MeshData3D empty = Triangle();
  empty.indices.clear();
  EXPECT_EQ(m_renderer.CreateMesh(empty), 0);
  EXPECT_EQ(m_renderer.CreateMesh(Triangle()), 1) << "the failed mesh used up no id";
  // Bounds: all zero or inverted ones are computed; valid ones are taken
  // even when the vertices lie outside them.
  MeshData3D inverted = Triangle();
  // One inverted axis is enough: y and z stay as they were, yet the check below expects all three
  // axes computed from the vertices.
  inverted.boundsMin[0] = 5;
  inverted.boundsMax[0] = 4;
  MeshData3D given = Triangle();
  given.boundsMin[0] = given.boundsMin[1] = given.boundsMin[2] = 10;
  given.boundsMax[0] = given.boundsMax[1] = given.boundsMax[2] = 11;
  const int computed = m_renderer.CreateMesh(inverted);
  const int taken = m_renderer.CreateMesh(given);
  ASSERT_EQ(computed, 2);
  ASSERT_EQ(taken, 3);
  for (int id : {1, computed}) {
    const Mesh3D* mesh = m_renderer.FindMesh(id);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ((std::vector<float>{mesh->boundsMin[0], mesh->boundsMin[1], mesh->boundsMin[2], mesh->boundsMax[0],
                                  mesh->boundsMax[1], mesh->boundsMax[2]}),
              (std::vector<float>{-1, 0, -4, 2, 3, 0}))
        << id;
    EXPECT_EQ(mesh->indexCount, 3u);
  }
  EXPECT_EQ(m_renderer.FindMesh(taken)->boundsMin[0], 10);
  // Id 99 was never handed out, so this call must simply return and leave the table alone.
  m_renderer.DestroyMesh(99);
  m_renderer.DestroyMesh(1);
  EXPECT_EQ(m_renderer.FindMesh(1), nullptr);

  Material3D red;
  red.baseColor[1] = red.baseColor[2] = 0;
  EXPECT_EQ(m_renderer.CreateMaterial(red), 1);
  EXPECT_EQ(m_renderer.CreateMaterial(Material3D{}), 2);
  m_renderer.UpdateMaterial(7, red);
  EXPECT_EQ(m_renderer.FindMaterial(7), nullptr) << "an unknown id is not made";
  red.name = "paint";
  m_renderer.UpdateMaterial(2, red);
  EXPECT_EQ(m_renderer.FindMaterial(2)->name, "paint");
  m_renderer.DestroyMaterial(1);
  EXPECT_EQ(m_renderer.FindMaterial(1), nullptr);

  // Clear restarts both numberings at 1 although meshes 2 and 3 and material 2 were still alive,
  // so an id kept across it would name a new entry.
  m_renderer.Clear();
  EXPECT_EQ(m_renderer.CreateMesh(Triangle()), 1);
  EXPECT_EQ(m_renderer.CreateMaterial(red), 1);
}

TEST(MipChain3DTest, LevelCountsAndTheBoxFilter) {
  struct Case {
    int width, height, levels;
  };
  // Halves round up: the longer side of 5 x 3 goes 5, 3, 2, 1, which is four levels, and 256 takes
  // nine.
  for (const Case& c : {Case{1, 1, 1}, Case{5, 3, 4}, Case{256, 1, 9}, Case{2, 2, 2}}) {
    EXPECT_EQ(MipLevelCount3D(c.width, c.height), c.levels) << c.width << "x" << c.height;
  }
  std::vector<std::uint8_t> five_by_three(5 * 3 * 4, 0);
  const auto chain53 = BuildMipChain3D(five_by_three.data(), 5, 3, 20, 4);
  ASSERT_EQ(chain53.size(), 4u);
  EXPECT_EQ((std::vector<int>{chain53[1].width, chain53[1].height, chain53[2].width, chain53[2].height}),
            (std::vector<int>{3, 2, 2, 1}));
  // 3 x 3 with the third column 200 and the rest 0 (blue byte); rows 8
  // bytes apart with padding: the right column of the 2 x 2 level averages
  // that column with itself, the left one columns 0 and 1.
  std::vector<std::uint8_t> padded(3 * 16, 77);
  // Each row is 12 bytes of pixels and 4 of padding that keep the 77, so reading into the padding
  // would shift the averages away from 0 and 200.
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 3; ++x) {
      for (int c = 0; c < 4; ++c) padded[static_cast<std::size_t>(y) * 16 + x * 4 + c] = x == 2 && c == 0 ? 200 : 0;
    }
  }
  const auto chain = BuildMipChain3D(padded.data(), 3, 3, 16, 2);
  ASSERT_EQ(chain.size(), 2u);
  EXPECT_EQ(chain[0].pixels.size(), 36u) << "the padding is skipped";
  EXPECT_EQ(chain[1].pixels[0 * 4], 0);
  EXPECT_EQ(chain[1].pixels[1 * 4], 200);
  EXPECT_EQ(chain[1].pixels[3 * 4], 200) << "the last row stands in for the one past the edge";
  // The picture has one row, so that row is counted twice: the sum is 6, and 6 / 4 = 1.5 has to
  // become 2.
  std::vector<std::uint8_t> odd = {1, 0, 0, 0, 2, 0, 0, 0};
  EXPECT_EQ(BuildMipChain3D(odd.data(), 2, 1, 8, 2)[1].pixels[0], 2) << "(1 + 2 + 1 + 2 + 2) / 4 rounds to nearest";
}

TEST_F(RendererTablesTest, TexturesAreTheRenderCoresIdsAndOnlyTheirsAreDestroyed) {
  std::vector<std::uint8_t> pixels(5 * 3 * 4, 180);
  EXPECT_EQ(m_renderer.CreateTexture(pixels.data(), 5, 3, 19, true), 0) << "a stride below width x 4";
  const int id = m_renderer.CreateTexture(pixels.data(), 5, 3, 20, true);
  ASSERT_GT(id, 0);
  std::uint32_t width = 0;
  std::int32_t height = 0;
  torvex::GpuTexture* texture = m_core->GetTextureResource(id, &width, &height);
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(width, 5u);
  // The device halves rounding down, 5, 2, 1, so it holds three levels where MipLevelCount3D gives
  // four for the same size.
  EXPECT_EQ(texture->MipLevels(), 3u) << "the device keeps the levels its sizes allow";
  const int other = m_core->CreateSystemUiTextureFromBgra32(pixels.data(), 5, 3, 20);
  EXPECT_FALSE(m_renderer.DestroyTexture(other));
  EXPECT_NE(m_core->GetTextureResource(other, nullptr, nullptr), nullptr) << "not the renderer's: kept";
  EXPECT_TRUE(m_renderer.DestroyTexture(id));
  EXPECT_EQ(m_core->GetTextureResource(id, nullptr, nullptr), nullptr);
  // The count covers the renderer's own textures only: the one made directly on the core still
  // exists here and is not in it.
  EXPECT_EQ(m_renderer.TextureCount(), 0u);
}

}  // namespace
}  // namespace vk3d
