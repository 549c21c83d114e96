// The view drawing a terrain made from a picture of the sample game on an
// offscreen render core (software rasteriser, validation layer on): far
// more chunks than the frame has views for their textures, with four
// samples and a sky, read back against its golden.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/pump.h"
#include "runtime/render/render_core.h"
#include "runtime/scene3d/action/scene3d_action_host.h"
#include "runtime/scene3d/procedural_meshes.h"
#include "runtime/scene3d/view/scene3d_view.h"
#include "runtime/storage/storage_resolver.h"
#include "tests/text/golden_image.h"

namespace torvex {
namespace {

class TerrainFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TORVEX_D3D12_DEBUG", "1", 1);
    std::string error;
    if (!InitPump(nullptr, nullptr, &error)) GTEST_SKIP() << error;
    m_core = std::make_unique<RenderCore>();
    if (!m_core->InitializeOffscreen(32, 32)) GTEST_SKIP() << "no Vulkan device";
    m_view.renderCore = m_core.get();
    m_view.deviceGenerationSeen = m_core->GetDeviceGeneration();
    StorageResolver::Instance().Reset();
    StorageResolver::Instance().SetBaseDir(TORVEX_SAMPLE_GAME_DIR);
  }
  void TearDown() override {
    if (!m_core) return;
    m_view.End();
    m_host.world.Reset();
    m_host.terrain.reset();
    m_host.terrainItems.clear();
    m_host.terrainColliders.clear();
    m_host.terrainMeshes.clear();
    m_view.ownRenderer.Shutdown();
    m_view.renderCore = nullptr;
    StorageResolver::Instance().Reset();
    EXPECT_EQ(m_core->GetD3D12Device()->ValidationMessageCount(), 0u);
    m_core->Finalize();
  }

  // False when the frame could not be read: callers assert it before they
  // look at a pixel.
  [[nodiscard]] bool DrawAndRead(std::vector<std::uint8_t>* pixels) {
    m_view.DrawFrame();
    return m_view.ownRenderer.ReadOutputForTest(pixels);
  }

  std::unique_ptr<RenderCore> m_core;
  Scene3DView& m_view = GetScene3DView();
  Scene3DActionHost& m_host = GetScene3DActionHost();
};

// A sphere is shown and cleared away; the terrain of 40 x 23 chunks then
// fills the picture, and the sphere is gone from it.
TEST_F(TerrainFrameTest, APictureTerrainOfManyChunksIsDrawn) {
  constexpr int kWidth = 96, kHeight = 54;
  ASSERT_TRUE(m_view.Begin(kWidth, kHeight));
  m_view.frameSettings = vk3d::FrameSettings3D{};
  m_view.frameSettings.sky = true;
  ASSERT_EQ(m_view.frameSettings.msaaSamples, 4);
  m_view.camera = vk3d::Camera3D{};
  const float eye[3] = {0, 70, 75}, target[3] = {0, 0, 0};
  std::copy(eye, eye + 3, m_view.camera.eye);
  std::copy(target, target + 3, m_view.camera.target);
  m_view.camera.farPlane = 200;
  vk3d::Light3D sun;
  sun.direction[0] = -0.5f;
  sun.direction[1] = -1;
  sun.direction[2] = -0.3f;
  m_view.lights = {sun};

  Scene3DItem ball;
  ball.mesh = m_view.AddMesh(vk3d::MakeSphereMesh(30, 16, 8));
  ball.material = m_view.CreateMaterial(255, 0, 0, 255, 0, 0.5f);
  ASSERT_GT(ball.mesh, 0);
  m_view.AddItem(ball);
  std::vector<std::uint8_t> before;
  ASSERT_TRUE(DrawAndRead(&before));
  m_view.ClearItems();

  const int material = m_view.CreateMaterial(120, 160, 90, 255, 0, 0.9f);
  ASSERT_EQ(m_host.CreateTerrainFromImage("image/rule_moon", 64, 64, 10, 32, material, 1), 40 * 23);
  std::vector<std::uint8_t> px;
  ASSERT_TRUE(DrawAndRead(&px));
  EXPECT_EQ(m_view.drawCount, 40 * 23);
  EXPECT_NE(px, before);
  ImageBgra image;
  image.width = kWidth;
  image.height = kHeight;
  image.stride = kWidth * 4;
  image.pixels = px;
  EXPECT_TRUE(MatchesGoldenIn(image, TORVEX_SCENE3D_GOLDEN_DIR, TORVEX_SCENE3D_DIFF_DIR, "picture-terrain"));
  if (std::getenv("TORVEX_UPDATE_GOLDEN") == nullptr) {
    EXPECT_FALSE(MatchesGoldenIn(MovedRightByOnePixel(image), TORVEX_SCENE3D_GOLDEN_DIR, TORVEX_SCENE3D_DIFF_DIR,
                                 "picture-terrain-moved"));
  }
}

}  // namespace
}  // namespace torvex
