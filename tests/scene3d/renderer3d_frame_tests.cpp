// Frames of the 3D renderer on an offscreen render core (software
// rasteriser, validation layer on), read back: an unlit box on a clear
// target against its golden, multisampled edges, the routing of draws and
// lights, the far-to-near order of blended items, levels of detail and
// culled instances, and generated shapes lit under a sky and fog against
// their golden.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/image_codec.h"
#include "runtime/render/render_core.h"
#include "runtime/render/shader_sources.h"
#include "runtime/scene3d/gpu_renderer3d.h"
#include "runtime/scene3d/procedural_meshes.h"
#include "runtime/scene3d/view/scene3d_view.h"
#include "tests/scene3d/renderer3d_fixture.h"
#include "tests/text/golden_image.h"
#include "vkframework/include/embedded_shaders.h"

namespace vk3d {
namespace {

namespace fs = std::filesystem;

using test::At;
using test::Square;
using test::Unlit;

class RendererFrameTest : public test::RendererOnCoreTest {
 protected:
  void SetUp() override {
    RendererOnCoreTest::SetUp();
    m_camera.eye[0] = m_camera.eye[1] = 0;
    m_camera.eye[2] = 4;
    m_camera.target[0] = m_camera.target[1] = m_camera.target[2] = 0;
  }
  // One frame of the items; the output as BGRA rows into `pixels` (when
  // given). False when the frame could not be read: callers assert it before
  // they look at a pixel.
  [[nodiscard]] bool Render(const std::vector<DrawItem3D>& items, std::vector<std::uint8_t>* pixels = nullptr) {
    m_renderer.BeginFrame(m_camera, m_settings);
    for (const DrawItem3D& item : items) m_renderer.Draw(item);
    m_renderer.EndFrame();
    std::vector<std::uint8_t> read;
    if (!m_renderer.ReadOutputForTest(&read)) return false;
    if (pixels != nullptr) *pixels = std::move(read);
    return true;
  }
  static std::uint32_t Pixel(const std::vector<std::uint8_t>& px, int width, int x, int y) {
    const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
    return px[i] | (px[i + 1] << 8) | (px[i + 2] << 16) | (static_cast<std::uint32_t>(px[i + 3]) << 24);
  }

  Camera3D m_camera;
  FrameSettings3D m_settings;
};

TEST_F(RendererFrameTest, UnlitBoxOnAClearTargetMatchesItsGolden) {
  m_settings.msaaSamples = 1;
  ASSERT_TRUE(m_renderer.CreateTarget(32, 32));
  DrawItem3D box;
  box.mesh = m_renderer.CreateMesh(Square(0.5f, 0));
  box.material = m_renderer.CreateMaterial(Unlit(1, 0, 0));
  std::vector<std::uint8_t> px;
  ASSERT_TRUE(Render({box}, &px));
  EXPECT_EQ(m_renderer.GetDrawCount(), 1);
  EXPECT_EQ(Pixel(px, 32, 16, 16), 0xFFFF0000u) << "red, opaque";
  for (const auto& [x, y] : {std::pair{0, 0}, std::pair{31, 0}, std::pair{0, 31}, std::pair{31, 31}}) {
    EXPECT_EQ(Pixel(px, 32, x, y), 0u) << x << "," << y;
  }
  torvex::ImageBgra image;
  image.width = image.height = 32;
  image.stride = 32 * 4;
  image.pixels = px;
  EXPECT_TRUE(torvex::MatchesGoldenIn(image, TORVEX_SCENE3D_GOLDEN_DIR, TORVEX_SCENE3D_DIFF_DIR, "unlit-box"));
  if (std::getenv("TORVEX_UPDATE_GOLDEN") == nullptr) {
    EXPECT_FALSE(torvex::MatchesGoldenIn(torvex::MovedRightByOnePixel(image), TORVEX_SCENE3D_GOLDEN_DIR,
                                         TORVEX_SCENE3D_DIFF_DIR, "unlit-box-moved"));
  }
}

TEST_F(RendererFrameTest, GeneratedShapesUnderASkyMatchTheirGolden) {
  m_settings.msaaSamples = 1;
  m_settings.sky = true;
  m_settings.fog = true;
  m_settings.fogStart = 3;
  m_settings.fogEnd = 9;
  m_camera.eye[1] = 1.5f;
  m_camera.eye[2] = 5;
  ASSERT_TRUE(m_renderer.CreateTarget(48, 32));
  Material3D lit;
  lit.baseColor[0] = 0.9f;
  lit.baseColor[1] = 0.6f;
  lit.baseColor[2] = 0.2f;
  const int material = m_renderer.CreateMaterial(lit);
  auto placed = [&](const MeshData3D& mesh, float x, float y, float z, float yaw_degrees) {
    DrawItem3D item;
    item.mesh = m_renderer.CreateMesh(mesh);
    item.material = material;
    const float position[3] = {x, y, z};
    const float scale[3] = {1, 1, 1};
    item.world = ComposeTrs(position, Quaternion::FromEuler(0, yaw_degrees * 0.017453292f, 0), scale);
    return item;
  };
  const std::vector<DrawItem3D> items = {placed(MakeBoxMesh(1), -1.4f, 0, 0, 30),
                                         placed(MakeSphereMesh(0.6f, 24, 12), 0.2f, 0, -1, 0),
                                         placed(MakeRingMesh(0.8f, 1, 0.1f, 6, 0), 1.6f, 0, 1, -20)};
  Light3D sun;
  sun.direction[0] = -0.4f;
  sun.direction[1] = -1;
  sun.direction[2] = -0.5f;
  m_renderer.BeginFrame(m_camera, m_settings);
  m_renderer.SetLights(&sun, 1);
  for (const DrawItem3D& item : items) m_renderer.Draw(item);
  m_renderer.EndFrame();
  EXPECT_EQ(m_renderer.GetDrawCount(), 3);
  std::vector<std::uint8_t> px;
  ASSERT_TRUE(m_renderer.ReadOutputForTest(&px));
  torvex::ImageBgra image;
  image.width = 48;
  image.height = 32;
  image.stride = 48 * 4;
  image.pixels = px;
  EXPECT_TRUE(torvex::MatchesGoldenIn(image, TORVEX_SCENE3D_GOLDEN_DIR, TORVEX_SCENE3D_DIFF_DIR, "generated-shapes"));
  if (std::getenv("TORVEX_UPDATE_GOLDEN") == nullptr) {
    EXPECT_FALSE(torvex::MatchesGoldenIn(torvex::MovedRightByOnePixel(image), TORVEX_SCENE3D_GOLDEN_DIR,
                                         TORVEX_SCENE3D_DIFF_DIR, "generated-shapes-moved"));
  }
}

TEST_F(RendererFrameTest, MultisampledEdgesKeepTheColourAndLoseAlpha) {
  ASSERT_TRUE(m_renderer.CreateTarget(32, 32));
  ASSERT_EQ(m_renderer.GetSampleCount(), 4);
  DrawItem3D box;
  box.mesh = m_renderer.CreateMesh(Square(0.5f, 0));
  box.material = m_renderer.CreateMaterial(Unlit(1, 0, 0));
  Matrix4 turned;  // a quarter turn about Z would keep the edges on pixel rows; a slant cuts them
  turned.At(0, 0) = 0.8f;
  turned.At(0, 1) = -0.6f;
  turned.At(1, 0) = 0.6f;
  turned.At(1, 1) = 0.8f;
  box.world = turned;
  std::vector<std::uint8_t> px;
  ASSERT_TRUE(Render({box}, &px));
  EXPECT_EQ(Pixel(px, 32, 16, 16), 0xFFFF0000u);
  int partial = 0;
  for (std::size_t i = 0; i < px.size(); i += 4) {
    const int alpha = px[i + 3];
    if (alpha == 0 || alpha == 255) continue;
    ++partial;
    EXPECT_GE(px[i + 2], 250) << "an edge keeps its red";
    EXPECT_LE(px[i + 1], 2);
  }
  EXPECT_GT(partial, 10);
}

TEST_F(RendererFrameTest, DrawsAndLightsGoWhereTheyBelong) {
  ASSERT_TRUE(m_renderer.CreateTarget(8, 8));
  const int mesh = m_renderer.CreateMesh(Square(0.5f, 0));
  Material3D blend = Unlit(1, 1, 1);
  blend.alphaMode = 2;
  const int blended = m_renderer.CreateMaterial(blend);
  DrawItem3D item;
  item.mesh = mesh;
  m_renderer.Draw(item);
  EXPECT_EQ(m_renderer.OpaqueCount(), 0u) << "outside a frame nothing is queued";
  m_renderer.BeginFrame(m_camera, m_settings);
  item.opacity = 0.9985f;
  m_renderer.Draw(item);
  item.opacity = 0.999f;
  m_renderer.Draw(item);
  item.opacity = 1;
  item.material = blended;
  m_renderer.Draw(item);
  item.material = 0;
  item.mesh = 77;
  item.lod1Mesh = mesh;
  m_renderer.Draw(item);
  item.mesh = mesh;
  item.visible = false;
  m_renderer.Draw(item);
  EXPECT_EQ(m_renderer.OpaqueCount(), 1u);
  EXPECT_EQ(m_renderer.TransparentCount(), 2u);
  m_renderer.EndFrame();
  m_renderer.Draw(item);
  EXPECT_EQ(m_renderer.OpaqueCount(), 1u) << "after the frame nothing is queued";

  std::vector<Light3D> lights(10);
  lights[2].enabled = false;
  m_renderer.SetLights(lights.data(), 10);
  EXPECT_EQ(m_renderer.LightCount(), 8u);
  m_renderer.SetLights(nullptr, 3);
  EXPECT_EQ(m_renderer.LightCount(), 0u);
}

TEST_F(RendererFrameTest, TheFartherBlendedItemIsDrawnFirst) {
  m_settings.msaaSamples = 1;
  ASSERT_TRUE(m_renderer.CreateTarget(8, 8));
  const int mesh = m_renderer.CreateMesh(Square(1, 0));
  DrawItem3D near_item, far_item;
  near_item.mesh = far_item.mesh = mesh;
  near_item.material = m_renderer.CreateMaterial(Unlit(0, 1, 0));
  far_item.material = m_renderer.CreateMaterial(Unlit(1, 0, 0));
  near_item.opacity = far_item.opacity = 0.5f;
  near_item.world = At(0, 0, 1);
  far_item.world = At(0, 0, -1);
  // Queued near first: the sort still blends the far one first.
  std::vector<std::uint8_t> px;
  ASSERT_TRUE(Render({near_item, far_item}, &px));
  const std::uint32_t centre = Pixel(px, 8, 4, 4);
  const int red = (centre >> 16) & 255, green = (centre >> 8) & 255;
  EXPECT_GT(green, red) << std::hex << centre;
  EXPECT_GT(red, 0);
}

TEST(RendererLodTest, DistanceChoosesTheLevel) {
  DrawItem3D item;
  item.mesh = 1;
  item.lod1Mesh = 2;
  item.lod2Mesh = 3;
  item.lod1Distance = 10;
  item.lod2Distance = 20;
  const float eye[3] = {0, 0, 0};
  struct Case {
    float distance, lod1, lod2;
    int mesh;
  };
  for (const Case& c : {Case{9.9f, 10, 20, 1}, Case{10, 10, 20, 2}, Case{25, 10, 20, 3}, Case{25, 10, 0, 2},
                        Case{15, 0, 20, 1}}) {
    item.world = At(0, 0, -c.distance);
    item.lod1Distance = c.lod1;
    item.lod2Distance = c.lod2;
    EXPECT_EQ(SelectLodMesh3D(item, eye), c.mesh) << c.distance << " " << c.lod1 << " " << c.lod2;
  }
}

TEST_F(RendererFrameTest, InstancesOutsideTheViewDrawNothing) {
  m_settings.msaaSamples = 1;
  ASSERT_TRUE(m_renderer.CreateTarget(8, 8));
  DrawItem3D item;
  item.mesh = m_renderer.CreateMesh(Square(0.3f, 0));
  item.material = m_renderer.CreateMaterial(Unlit(1, 1, 1));
  const std::vector<Matrix4> away = {At(100, 0, 0), At(0, -100, 0), At(0, 0, 50)};
  item.instances = away.data();
  item.instanceCount = 3;
  ASSERT_TRUE(Render({item}));
  EXPECT_EQ(m_renderer.GetDrawCount(), 0);
  // Instances move the square in the item's space: one at the centre, one
  // to the right; the left stays empty.
  const std::vector<Matrix4> seen = {At(100, 0, 0), At(0, 0, 0), At(1.0f, 0, 0)};
  item.instances = seen.data();
  std::vector<std::uint8_t> px;
  ASSERT_TRUE(Render({item}, &px));
  EXPECT_EQ(m_renderer.GetDrawCount(), 2) << "the two instances in view";
  EXPECT_EQ(Pixel(px, 8, 4, 4), 0xFFFFFFFFu);
  EXPECT_EQ(Pixel(px, 8, 6, 4), 0xFFFFFFFFu);
  EXPECT_EQ(Pixel(px, 8, 1, 4), 0u);
}

// A square of side 2 s lying in the XZ plane at height y, normal +Y.
MeshData3D Floor(float s, float y) {
  MeshData3D mesh;
  const float corners[4][2] = {{-s, s}, {s, s}, {s, -s}, {-s, -s}};
  for (const auto& c : corners) {
    Vertex3D v;
    v.position[0] = c[0];
    v.position[1] = y;
    v.position[2] = c[1];
    mesh.vertices.push_back(v);
  }
  mesh.indices = {0, 1, 2, 0, 2, 3};
  return mesh;
}

// Seen from above, the floor under a slanted directional light: where a
// raised square blocks the light the floor keeps (1 - strength) of it.
TEST_F(RendererFrameTest, AShadowedPixelKeepsOneMinusTheStrength) {
  m_settings.msaaSamples = 1;
  m_settings.shadows = true;
  m_settings.ambient[0] = m_settings.ambient[1] = m_settings.ambient[2] = 0;
  m_settings.envIntensity = 0;
  ASSERT_TRUE(m_renderer.CreateTarget(32, 32));
  m_camera.eye[0] = 0;
  m_camera.eye[1] = 10;
  m_camera.eye[2] = 1;  // a little south, so that screen right is world +x
  Material3D matte;
  matte.doubleSided = true;
  matte.roughness = 1;
  DrawItem3D floor, blocker;
  floor.mesh = m_renderer.CreateMesh(Floor(3.5f, 0));
  floor.material = blocker.material = m_renderer.CreateMaterial(matte);
  floor.castsShadow = false;
  blocker.mesh = m_renderer.CreateMesh(Floor(0.5f, 2));
  blocker.world = At(-1.5f, 0, 0);
  Light3D sun;
  sun.type = 0;
  sun.direction[0] = 1;
  sun.direction[1] = -1;
  sun.direction[2] = 0;
  m_renderer.SetLights(&sun, 1);
  std::vector<std::uint8_t> px;
  ASSERT_TRUE(Render({floor, blocker}, &px));
  ASSERT_EQ(m_renderer.GetShadowMapSize(), 2048);
  // The blocker spans x -2..-1 at height 2; its shadow falls on x 0..1.
  const int shadowed = static_cast<int>((px[(16 * 32 + 18) * 4 + 2]));
  const int lit = static_cast<int>((px[(16 * 32 + 27) * 4 + 2]));
  std::string row;
  for (int x = 0; x < 32; ++x) row += std::to_string(px[(16 * 32 + x) * 4 + 2]) + " ";
  ASSERT_GT(lit, 40) << row;
  EXPECT_NEAR(static_cast<double>(shadowed) / lit, 1 - m_settings.shadowStrength, 0.04)
      << "shadowed " << shadowed << " lit " << lit << ": " << row;
}

// With the pass timing on, the device's counts follow the frame's passes:
// the opaque pass's samples that passed the depth test are the pixels the
// square covers, the shadow pass draws only with shadows on, a pass the
// frame does not run counts nothing, and the picture is the one drawn
// without timing. Off again, nothing more is measured; on at shutdown, the
// renderer still closes cleanly.
TEST_F(RendererFrameTest, ThePassTimingCountsEachPassOfTheFrame) {
  m_settings.msaaSamples = 1;
  ASSERT_TRUE(m_renderer.CreateTarget(32, 32));
  DrawItem3D square;
  square.mesh = m_renderer.CreateMesh(Square(0.5f, 0));
  Material3D matte;
  matte.roughness = 1;
  square.material = m_renderer.CreateMaterial(matte);
  Light3D sun;
  sun.direction[0] = 0.3f;
  sun.direction[1] = -1;
  sun.direction[2] = -0.5f;
  m_renderer.SetLights(&sun, 1);
  std::vector<std::uint8_t> untimed;
  ASSERT_TRUE(Render({square}, &untimed));
  std::uint64_t covered = 0;
  for (std::size_t i = 3; i < untimed.size(); i += 4) covered += untimed[i] != 0 ? 1 : 0;
  ASSERT_GT(covered, 0u);
  PassTimes3D passes;
  if (!m_renderer.SetPassTiming(true)) GTEST_SKIP() << "the device has no queries";
  EXPECT_FALSE(m_renderer.LastPassTimes(&passes)) << "nothing measured yet";
  for (const bool shadows : {false, true}) {
    m_settings.shadows = shadows;
    std::vector<std::uint8_t> timed;
    for (int frame = 0; frame < 4; ++frame) ASSERT_TRUE(Render({square}, &timed)) << frame;
    ASSERT_TRUE(m_renderer.LastPassTimes(&passes)) << shadows;
    EXPECT_EQ(passes.samples[kPassOpaque3D], covered) << shadows;
    EXPECT_GE(passes.fragments[kPassOpaque3D], covered) << shadows;
    EXPECT_EQ(passes.primitives[kPassOpaque3D], 2u) << shadows;
    EXPECT_EQ(passes.primitives[kPassShadow3D], shadows ? 2u : 0u);
    for (const int idle : {kPassTransparent3D, kPassResolve3D, kPassPost3D}) {
      EXPECT_EQ(passes.fragments[idle], 0u) << PassName3D(idle);
      EXPECT_EQ(passes.samples[idle], 0u) << PassName3D(idle);
    }
    for (double ms : passes.ms) EXPECT_GE(ms, 0.0);
    if (!shadows) EXPECT_EQ(timed, untimed) << "the same picture";
  }
  EXPECT_TRUE(m_renderer.SetPassTiming(false));
  EXPECT_FALSE(m_renderer.LastPassTimes(&passes));
  // Left on, its query heaps go with the device when the renderer shuts down.
  EXPECT_TRUE(m_renderer.SetPassTiming(true));
  ASSERT_TRUE(Render({square}));
}

TEST_F(RendererFrameTest, WithoutADirectionalLightNoShadowMapIsMade) {
  m_settings.shadows = true;
  ASSERT_TRUE(m_renderer.CreateTarget(8, 8));
  Light3D bulb;
  bulb.type = 1;
  m_renderer.SetLights(&bulb, 1);
  ASSERT_TRUE(Render({}));
  EXPECT_EQ(m_renderer.GetShadowMapSize(), 0);
}

TEST_F(RendererFrameTest, SkyLookingUpShowsItsTopAndALevelViewAMix) {
  m_settings.sky = true;
  ASSERT_TRUE(m_renderer.CreateTarget(16, 16));
  m_camera.eye[0] = m_camera.eye[1] = m_camera.eye[2] = 0;
  m_camera.target[0] = m_camera.target[2] = 0;
  m_camera.target[1] = 1;
  std::vector<std::uint8_t> up;
  ASSERT_TRUE(Render({}, &up));
  const std::uint32_t top = Pixel(up, 16, 8, 8);
  EXPECT_NEAR(static_cast<int>(top & 255), 0.85 * 255, 2);
  EXPECT_NEAR(static_cast<int>((top >> 8) & 255), 0.5 * 255, 2);
  EXPECT_NEAR(static_cast<int>((top >> 16) & 255), 0.3 * 255, 2);
  EXPECT_EQ(top >> 24, 255u);
  m_camera.target[1] = 0;
  m_camera.target[2] = -1;
  std::vector<std::uint8_t> level;
  ASSERT_TRUE(Render({}, &level));
  const int red = static_cast<int>((Pixel(level, 16, 8, 0) >> 16) & 255);
  EXPECT_GT(red, 0.3 * 255 + 3) << "above the horizon, below the top";
  EXPECT_LT(red, 0.72 * 255 - 3);
}

TEST_F(RendererFrameTest, CompositeOverNothingIsTransparentBlack) {
  ASSERT_TRUE(m_renderer.CreateTarget(8, 8));
  ASSERT_EQ(m_renderer.GetSampleCount(), 4);
  std::vector<std::uint8_t> px;
  ASSERT_TRUE(Render({}, &px));
  for (std::size_t i = 0; i < px.size(); ++i) ASSERT_EQ(px[i], 0) << i;
}

// Every item a frame is given is drawn, with its material's textures, in
// the shadow pass and the main pass alike, up to the most items a scene
// takes; the frame's own passes (the shadow view, the sky, the resolve and
// the composite) still run. With four samples and a sky, as a scene has by
// default: one-pixel squares filling the rows of the view from the top in
// six materials (three textured), after a frame of a red square over the
// whole view. A row missing, or a square without its texture, changes the
// golden.
TEST_F(RendererFrameTest, EveryItemOfAFrameIsDrawnWithItsTextures) {
  constexpr int kSide = 128;
  static_assert(kSide * kSide == static_cast<int>(torvex::Scene3DView::kMaxItems));
  ASSERT_TRUE(m_renderer.CreateTarget(kSide, kSide));
  ASSERT_EQ(m_renderer.GetSampleCount(), 4);
  m_camera.orthographic = true;
  m_camera.orthoHeight = kSide;  // one unit a pixel
  m_settings.shadowMapSize = 256;
  Light3D sun;
  sun.direction[2] = -1;
  sun.castsShadow = true;
  m_renderer.SetLights(&sun, 1);
  const std::uint8_t blue[4] = {255, 0, 0, 255}, green[4] = {0, 255, 0, 255};
  const float colours[3][3] = {{1, 1, 0}, {1, 0, 1}, {0, 1, 1}};
  std::vector<int> materials;
  for (int k = 0; k < 3; ++k) {
    Material3D plain = Unlit(colours[k][0], colours[k][1], colours[k][2]);
    Material3D textured = Unlit(1, 1, 1);
    textured.baseColorTexture = m_renderer.CreateTexture(k == 1 ? green : blue, 1, 1, 4, false);
    ASSERT_GT(textured.baseColorTexture, 0);
    if (k == 2) textured.baseColor[0] = 0.5f;
    materials.push_back(m_renderer.CreateMaterial(plain));
    materials.push_back(m_renderer.CreateMaterial(textured));
  }
  const int dot_mesh = m_renderer.CreateMesh(Square(0.5f, 0));
  DrawItem3D cover;
  cover.mesh = m_renderer.CreateMesh(Square(kSide, 0));
  cover.material = m_renderer.CreateMaterial(Unlit(1, 0, 0));

  struct Case {
    int items;
    bool shadows;
    const char* golden;
  };
  for (const Case& c : {Case{3000, true, "items-3000-shadowed"}, Case{5000, false, "items-5000"},
                        Case{kSide * kSide, true, "items-most-shadowed"}}) {
    SCOPED_TRACE(c.golden);
    m_settings.sky = false;
    m_settings.shadows = false;
    std::vector<std::uint8_t> covered;
    ASSERT_TRUE(Render({cover}, &covered));
    ASSERT_EQ(Pixel(covered, kSide, 1, 1), 0xFFFF0000u);
    m_settings.sky = true;
    m_settings.shadows = c.shadows;
    std::vector<DrawItem3D> dots;
    for (int i = 0; i < c.items; ++i) {
      DrawItem3D dot;
      dot.mesh = dot_mesh;
      // Runs of seven squares a material, so neighbours differ.
      dot.material = materials[static_cast<std::size_t>(i / 7 % 6)];
      dot.world = At(-kSide / 2.0f + static_cast<float>(i % kSide) + 0.5f,
                     kSide / 2.0f - static_cast<float>(i / kSide) - 0.5f, 0);
      dots.push_back(dot);
    }
    std::vector<std::uint8_t> px;
    ASSERT_TRUE(Render(dots, &px));
    EXPECT_EQ(m_renderer.GetDrawCount(), c.items);
    const int last = c.items - 1;
    EXPECT_EQ(Pixel(px, kSide, 7, 0), 0xFF0000FFu) << "the first textured square";
    EXPECT_NE(Pixel(px, kSide, last % kSide, last / kSide), 0xFFFF0000u) << "the last square is this frame's";
    if (c.items < kSide * kSide) EXPECT_NE(Pixel(px, kSide, kSide - 1, kSide - 1), 0xFFFF0000u) << "the sky";
    torvex::ImageBgra image;
    image.width = kSide;
    image.height = kSide;
    image.stride = kSide * 4;
    image.pixels = px;
    EXPECT_TRUE(torvex::MatchesGoldenIn(image, TORVEX_SCENE3D_GOLDEN_DIR, TORVEX_SCENE3D_DIFF_DIR, c.golden));
    if (std::getenv("TORVEX_UPDATE_GOLDEN") == nullptr) {
      EXPECT_FALSE(torvex::MatchesGoldenIn(torvex::MovedRightByOnePixel(image), TORVEX_SCENE3D_GOLDEN_DIR,
                                           TORVEX_SCENE3D_DIFF_DIR, std::string(c.golden) + "-moved"));
    }
  }

  // The most copies one instanced item takes are drawn too, in both passes.
  std::vector<Matrix4> placements;
  for (int i = 0; i < torvex::kScene3DMaxInstances; ++i) {
    placements.push_back(At(static_cast<float>(i % kSide - kSide / 2), static_cast<float>(i / kSide % kSide - kSide / 2), 0));
  }
  DrawItem3D crowd;
  crowd.mesh = dot_mesh;
  crowd.material = materials[0];
  crowd.instances = placements.data();
  crowd.instanceCount = torvex::kScene3DMaxInstances;
  ASSERT_TRUE(Render({crowd}));
  EXPECT_EQ(m_renderer.GetDrawCount(), torvex::kScene3DMaxInstances);
}

TEST(RendererPassesTest, ShadowLightBloomRoundsAndTheStraightDownView) {
  std::vector<Light3D> lights(3);
  lights[0].type = 1;
  lights[1].type = 0;
  lights[2].type = 0;
  lights[2].castsShadow = true;
  EXPECT_EQ(FindShadowLight3D(lights.data(), 3), 2) << "the one that casts shadows";
  lights[2].enabled = false;
  EXPECT_EQ(FindShadowLight3D(lights.data(), 3), 1) << "else the first directional one";
  EXPECT_EQ(FindShadowLight3D(lights.data(), 1), -1);
  for (const auto& [asked, rounds] : {std::pair{0, 1}, std::pair{9, 6}, std::pair{3, 3}}) {
    EXPECT_EQ(BloomBlurIterations3D(asked), rounds) << asked;
  }
  // Straight down the view keeps a side axis: the target lands in the map's
  // middle and the map's x runs along world x.
  Camera3D camera;
  const float down[3] = {0, -1, 0};
  const Matrix4 m = BuildShadowViewProjection3D(camera, down, 40, 2048, true);
  float centre[3], right[3];
  const float ahead[3] = {camera.target[0], camera.target[1], camera.target[2] - 20};
  const float aside[3] = {ahead[0] + 10, ahead[1], ahead[2]};
  TransformPointProjective(m, ahead, centre);
  TransformPointProjective(m, aside, right);
  for (float v : centre) EXPECT_TRUE(std::isfinite(v));
  EXPECT_LT(std::fabs(centre[0]), 0.01f);
  EXPECT_LT(std::fabs(centre[1]), 0.01f);
  EXPECT_NEAR(std::fabs(right[0] - centre[0]), 0.25f, 0.01f);
}

// The floor's centre seen from above under one light, with no ambient or
// environment light: what that light alone adds.
class RendererShadingTest : public RendererFrameTest {
 protected:
  void SetUp() override {
    RendererFrameTest::SetUp();
    if (!m_core) return;
    m_settings.msaaSamples = 1;
    m_settings.ambient[0] = m_settings.ambient[1] = m_settings.ambient[2] = 0;
    m_settings.envIntensity = 0;
    ASSERT_TRUE(m_renderer.CreateTarget(9, 9));  // the middle pixel's centre is the world origin
    m_camera.eye[0] = 0;
    m_camera.eye[1] = 10;
    m_camera.eye[2] = 1;
    Material3D matte;
    matte.roughness = 1;
    matte.doubleSided = true;
    m_floor.mesh = m_renderer.CreateMesh(Floor(3, 0));
    m_floor.material = m_renderer.CreateMaterial(matte);
  }
  // The red of the middle pixel under the light; false when the frame could
  // not be read.
  [[nodiscard]] bool CentreRed(const Light3D& light, int* red) {
    m_renderer.SetLights(&light, 1);
    std::vector<std::uint8_t> px;
    if (!Render({m_floor}, &px)) return false;
    *red = px[(4 * 9 + 4) * 4 + 2];
    return true;
  }
  DrawItem3D m_floor;
};

TEST_F(RendererShadingTest, PointLightFadesToNothingAtItsRange) {
  Light3D point;
  point.type = 1;
  point.position[1] = 2;
  point.intensity = 4;
  point.range = 2;
  int at_range = -1, half = -1, quarter = -1;
  ASSERT_TRUE(CentreRed(point, &at_range));
  EXPECT_EQ(at_range, 0) << "at its range";
  point.range = 4;
  ASSERT_TRUE(CentreRed(point, &half));
  Light3D overhead;
  overhead.type = 0;
  overhead.direction[0] = overhead.direction[2] = 0;
  overhead.direction[1] = -1;
  overhead.intensity = 1;
  ASSERT_TRUE(CentreRed(overhead, &quarter));
  EXPECT_GT(quarter, 20);
  EXPECT_NEAR(half, quarter, 2) << "at half its range a quarter of its intensity";
}

TEST_F(RendererFrameTest, CutoutDiscardsBelowTheCutoff) {
  m_settings.msaaSamples = 1;
  ASSERT_TRUE(m_renderer.CreateTarget(8, 8));
  Material3D cut = Unlit(1, 1, 1);
  cut.alphaMode = 1;
  cut.alphaCutoff = 0.5f;
  for (const auto& [alpha, drawn] : {std::pair{0.4f, false}, std::pair{0.6f, true}}) {
    cut.baseColor[3] = alpha;
    DrawItem3D item;
    item.mesh = m_renderer.CreateMesh(Square(1, 0));
    item.material = m_renderer.CreateMaterial(cut);
    std::vector<std::uint8_t> px;
    ASSERT_TRUE(Render({item}, &px));
    EXPECT_EQ(Pixel(px, 8, 4, 4) != 0, drawn) << alpha;
  }
}

// Opaque items without a cut-off draw through the pixel shader without a
// discard, cut-outs through the one with it, each picture the same; a
// game's own Mesh3D.hlsl without that entry draws everything through its
// one pixel shader.
TEST_F(RendererFrameTest, OnlyCutoutsDrawThroughThePixelShaderWithTheDiscard) {
  const fs::path base = fs::temp_directory_path() / ("renderer3d_plain_" + std::to_string(::getpid()));
  fs::remove_all(base);
  fs::create_directories(base / "Shaders");
  const vkfx::EmbeddedShaderSource* mesh_source = torvex::ShaderSourceLibrary::Instance().FindEmbedded("Mesh3D.hlsl");
  ASSERT_NE(mesh_source, nullptr);
  const std::string text(mesh_source->text, mesh_source->size);
  const auto plain_entry = text.find("[earlydepthstencil]");
  ASSERT_NE(plain_entry, std::string::npos);
  std::ofstream(base / "Shaders" / "Mesh3D.hlsl") << text.substr(0, plain_entry);
  Material3D cut = Unlit(0, 1, 0);
  cut.alphaCutoff = 0.5f;
  for (const bool own_file : {false, true}) {
    if (own_file) {
      torvex::ShaderSourceLibrary::SetBaseFolderForTest(base.string());
      m_renderer.Shutdown();
      ASSERT_TRUE(m_renderer.Initialize(m_core.get()));
    }
    m_settings.msaaSamples = 1;
    ASSERT_TRUE(m_renderer.CreateTarget(32, 32));
    DrawItem3D near_square, far_square;
    near_square.mesh = m_renderer.CreateMesh(Square(0.3f, 1));
    near_square.material = m_renderer.CreateMaterial(Unlit(1, 0, 0));
    far_square.mesh = m_renderer.CreateMesh(Square(1, 0));
    for (const bool cutout : {false, true}) {
      cut.alphaMode = cutout ? 1 : 0;
      far_square.material = m_renderer.CreateMaterial(cut);
      std::vector<std::uint8_t> px;
      ASSERT_TRUE(Render({near_square, far_square}, &px));
      EXPECT_EQ(Pixel(px, 32, 16, 16), 0xFFFF0000u) << own_file << cutout;
      EXPECT_EQ(Pixel(px, 32, 8, 16), 0xFF00FF00u) << own_file << cutout;
      EXPECT_EQ(m_renderer.CutoffFreeDrawsForTest(), own_file ? 0 : cutout ? 1 : 2) << own_file << cutout;
    }
  }
  torvex::ShaderSourceLibrary::SetBaseFolderForTest("");
  fs::remove_all(base);
}

// Each draw runs a pixel shader without the code of the features it leaves
// unused (textures, the shadow, fog, lights past one sun), and draws the
// picture of the full shader, which a game's own Mesh3D.hlsl that ignores
// the variants' names draws: seen from above, a plain floor under a raised
// textured square, a sphere that receives no shadow and an unlit patch, with
// shadows, fog and a second light each on and off.
TEST_F(RendererFrameTest, ShaderVariantsDrawThePictureOfTheFullShader) {
  const fs::path base = fs::temp_directory_path() / ("renderer3d_variants_" + std::to_string(::getpid()));
  fs::remove_all(base);
  fs::create_directories(base / "Shaders");
  const vkfx::EmbeddedShaderSource* mesh_source = torvex::ShaderSourceLibrary::Instance().FindEmbedded("Mesh3D.hlsl");
  ASSERT_NE(mesh_source, nullptr);
  std::string text(mesh_source->text, mesh_source->size);
  int renamed = 0;
  for (std::size_t at = 0; (at = text.find("MESH_", at)) != std::string::npos; at += 13, ++renamed) {
    text.replace(at, 5, "IGNORED_MESH_");
  }
  ASSERT_GE(renamed, 4);
  std::ofstream(base / "Shaders" / "Mesh3D.hlsl") << text;
  struct Look {
    bool shadows, fog, second_light;
  };
  const Look looks[] = {{false, false, false}, {true, false, false}, {false, true, false},
                        {true, true, true},    {false, false, true}};
  std::vector<std::vector<std::uint8_t>> pictures[2];
  std::vector<unsigned> made[2];
  m_camera.eye[1] = 10;
  m_camera.eye[2] = 1;
  for (const bool own_file : {false, true}) {
    if (own_file) {
      torvex::ShaderSourceLibrary::SetBaseFolderForTest(base.string());
      m_renderer.Shutdown();
      ASSERT_TRUE(m_renderer.Initialize(m_core.get()));
    }
    m_settings.msaaSamples = 1;
    m_settings.fogStart = 9;
    m_settings.fogEnd = 12;
    ASSERT_TRUE(m_renderer.CreateTarget(32, 32));
    const std::uint8_t checks[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    Material3D matte, textured;
    matte.doubleSided = textured.doubleSided = true;
    matte.roughness = 1;
    textured.roughness = 0.4f;
    textured.baseColorTexture = m_renderer.CreateTexture(checks, 2, 2, 8, false);
    ASSERT_NE(textured.baseColorTexture, 0);
    DrawItem3D floor, blocker, sphere, patch;
    floor.mesh = m_renderer.CreateMesh(Floor(3.5f, 0));
    floor.material = m_renderer.CreateMaterial(matte);
    blocker.mesh = m_renderer.CreateMesh(Floor(0.5f, 2));
    blocker.material = m_renderer.CreateMaterial(textured);
    blocker.world = At(-1.5f, 0, 0);
    sphere.mesh = m_renderer.CreateMesh(MakeSphereMesh(0.6f, 16, 8));
    sphere.material = floor.material;
    sphere.world = At(-0.5f, 0.6f, 1.8f);
    sphere.receivesShadow = false;
    patch.mesh = m_renderer.CreateMesh(Floor(0.4f, 0.05f));
    patch.material = m_renderer.CreateMaterial(Unlit(0.2f, 0.4f, 0.9f));
    patch.world = At(2.5f, 0, -2.5f);
    for (const Look& look : looks) {
      m_settings.shadows = look.shadows;
      m_settings.fog = look.fog;
      Light3D lights[2];
      lights[0].direction[0] = 1;
      lights[0].direction[1] = -1;
      lights[0].direction[2] = 0;
      lights[1].type = 1;
      lights[1].position[0] = 1.5f;
      lights[1].position[1] = 1;
      lights[1].intensity = 3;
      lights[1].range = 4;
      m_renderer.SetLights(lights, look.second_light ? 2 : 1);
      std::vector<std::uint8_t> picture;
      ASSERT_TRUE(Render({floor, blocker, sphere, patch}, &picture));
      pictures[own_file ? 1 : 0].push_back(std::move(picture));
    }
    made[own_file ? 1 : 0] = m_renderer.MadeMeshVariants();
  }
  torvex::ShaderSourceLibrary::SetBaseFolderForTest("");
  fs::remove_all(base);
  EXPECT_TRUE(made[1].empty()) << "a source without the names draws through its full shader";
  const auto has = [&](unsigned variant) {
    return std::find(made[0].begin(), made[0].end(), variant) != made[0].end();
  };
  EXPECT_TRUE(has(kMeshNoTextures3D | kMeshNoShadow3D | kMeshNoFog3D | kMeshOneSun3D)) << "plain, first look";
  EXPECT_TRUE(has(kMeshNoTextures3D | kMeshNoFog3D | kMeshOneSun3D)) << "the shadowed floor";
  EXPECT_TRUE(has(kMeshNoShadow3D | kMeshNoFog3D | kMeshOneSun3D)) << "the textured square";
  EXPECT_TRUE(has(kMeshNoTextures3D)) << "shadows, fog and two lights on the floor";
  ASSERT_EQ(pictures[0].size(), std::size(looks));
  for (std::size_t i = 0; i < std::size(looks); ++i) EXPECT_EQ(pictures[0][i], pictures[1][i]) << "look " << i;
  // Each look shows what it turns on.
  for (std::size_t i = 1; i < std::size(looks); ++i) EXPECT_NE(pictures[0][i], pictures[0][0]) << "look " << i;
}

// Bone numbers past the palette read its last bone, and a palette of 300
// bones uploads the first 256: every vertex names bone 299, so the square
// moves by bone 255.
TEST_F(RendererFrameTest, BonesPastTheUploadedPaletteReadTheLastOne) {
  m_settings.msaaSamples = 1;
  ASSERT_TRUE(m_renderer.CreateTarget(8, 8));
  MeshData3D square = Square(0.4f, 0);
  for (Vertex3D& v : square.vertices) {
    v.joints[0] = 299;
    v.weights[0] = 1;
  }
  DrawItem3D item;
  item.mesh = m_renderer.CreateMesh(square);
  item.material = m_renderer.CreateMaterial(Unlit(1, 1, 1));
  std::vector<Matrix4> bones(300);
  bones[255] = At(1.0f, 0, 0);
  bones[299] = At(-1.0f, 0, 0);
  item.bones = bones.data();
  item.boneCount = 300;
  std::vector<std::uint8_t> px;
  ASSERT_TRUE(Render({item}, &px));
  EXPECT_EQ(Pixel(px, 8, 6, 4), 0xFFFFFFFFu) << "moved right by bone 255";
  EXPECT_EQ(Pixel(px, 8, 4, 4), 0u);
  EXPECT_EQ(Pixel(px, 8, 1, 4), 0u);
}

}  // namespace
}  // namespace vk3d
