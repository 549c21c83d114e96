// The 3D renderer on a device slower than its wait. The software rasteriser
// runs on one thread here (LP_NUM_THREADS=1, set for this program), and a
// frame is made heavy enough to keep it busy past kGpuWaitMs: layers of
// lit, blended squares over the whole multisampled target, as many as the
// device's measured speed needs. No shorter wait and no stand-in device:
// the renderer waits as the program does, on the device's own fence.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/debug_output.h"
#include "runtime/scene3d/gpu_renderer3d.h"
#include "tests/scene3d/renderer3d_fixture.h"

namespace vk3d {
namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// How many times the debug log says the device was slow.
int SlowLines(const torvex::DebugCapture& log) {
  const std::string text = log.Text();
  int n = 0;
  for (std::size_t at = text.find("[Renderer3D] GPU の仕事が"); at != std::string::npos;
       at = text.find("[Renderer3D] GPU の仕事が", at + 1)) {
    ++n;
  }
  return n;
}

class SlowDeviceTest : public test::RendererOnCoreTest {
 protected:
  static constexpr int kSide = 256;
  static constexpr int kMostLayers = 8000;
  static constexpr int kFew = 16, kMore = 64;

  void SetUp() override {
    RendererOnCoreTest::SetUp();
    if (!m_core) return;
    ASSERT_TRUE(m_renderer.CreateTarget(kSide, kSide));
    ASSERT_EQ(m_renderer.GetSampleCount(), 4);
    m_camera.eye[0] = m_camera.eye[1] = 0;
    m_camera.eye[2] = 4;
    m_camera.target[0] = m_camera.target[1] = m_camera.target[2] = 0;
    m_camera.orthographic = true;
    m_camera.orthoHeight = kSide;
    // Eight point lights that each reach every pixel.
    for (int i = 0; i < 8; ++i) {
      Light3D& light = m_lights[static_cast<std::size_t>(i)];
      light.type = 1;
      light.position[0] = static_cast<float>(i * 30 - 100);
      light.position[1] = static_cast<float>(100 - i * 25);
      light.position[2] = 50;
      light.intensity = 0.05f;
      light.range = 1000;
    }
    m_renderer.SetLights(m_lights.data(), static_cast<int>(m_lights.size()));
    m_square = m_renderer.CreateMesh(test::Square(kSide, 0));
    Material3D glass;
    glass.alphaMode = 2;
    glass.baseColor[3] = 0.02f;
    glass.metallic = 0.3f;
    glass.roughness = 0.4f;
    m_glass = m_renderer.CreateMaterial(glass);
    m_plain = m_renderer.CreateMaterial(test::Unlit(1, 1, 1));
    ASSERT_GT(m_square, 0);
  }

  // Ends a frame of `layers` blended squares, one behind the other.
  void SubmitHeavy(int layers) {
    m_renderer.BeginFrame(m_camera, m_settings);
    for (int i = 0; i < layers; ++i) {
      DrawItem3D layer;
      layer.mesh = m_square;
      layer.material = m_glass;
      layer.world = test::At(0, 0, -static_cast<float>(i) / static_cast<float>(layers));
      m_renderer.Draw(layer);
    }
    m_renderer.EndFrame();
  }
  // Ends a frame of one opaque square of an unlit colour over the target.
  void SubmitLight(float r, float g, float b) {
    DrawItem3D plain;
    plain.mesh = m_square;
    plain.material = m_plain;
    m_renderer.UpdateMaterial(m_plain, test::Unlit(r, g, b));
    m_renderer.BeginFrame(m_camera, m_settings);
    m_renderer.Draw(plain);
    m_renderer.EndFrame();
  }
  // The device's speed: a layer's share of two frames of few and more
  // layers, read back (the read waits for them), after one that builds the
  // pipelines; 0 when the output could not be read.
  double MsPerLayer() {
    std::vector<int> px;
    SubmitHeavy(kFew);
    if (!Centre(&px)) return 0;
    double ms[2] = {0, 0};
    for (int k = 0; k < 2; ++k) {
      const Clock::time_point start = Clock::now();
      SubmitHeavy(k == 0 ? kFew : kMore);
      if (!Centre(&px)) return 0;
      ms[k] = MsSince(start);
    }
    return std::max((ms[1] - ms[0]) / (kMore - kFew), 0.01);
  }
  // The middle pixel of the output (B, G, R, A); false when it could not be read.
  [[nodiscard]] bool Centre(std::vector<int>* bgra) {
    std::vector<std::uint8_t> px;
    if (!m_renderer.ReadOutputForTest(&px) || px.size() != static_cast<std::size_t>(kSide) * kSide * 4) return false;
    const std::size_t at = (static_cast<std::size_t>(kSide / 2) * kSide + kSide / 2) * 4;
    *bgra = {px[at], px[at + 1], px[at + 2], px[at + 3]};
    return true;
  }

  Camera3D m_camera;
  FrameSettings3D m_settings;
  std::vector<Light3D> m_lights = std::vector<Light3D>(8);
  int m_square = 0, m_glass = 0, m_plain = 0;
};

// A heavy frame keeps the device past the wait; the next three frames are
// drawn, the third in the heavy frame's slot, which it waits for: a slow
// frame is not a lost device. The picture read back is the last frame's,
// the view goes on drawing, the debug log says once that the device was
// slow, and a renderer torn down while a heavy frame still runs waits for
// it: no validation message (checked at the fixture's teardown), no crash.
TEST_F(SlowDeviceTest, FramesPastTheWaitKeepDrawingAndTheTeardownWaitsForThem) {
  const double per_layer = MsPerLayer();
  ASSERT_GT(per_layer, 0);
  std::vector<int> px;
  // Half as long again as the wait; twice as many layers while a frame
  // still ends within it (the machine's load may fall between two frames).
  int layers = std::clamp(static_cast<int>(std::ceil(1.5 * Dx12Renderer3D::kGpuWaitMs / per_layer)), kMore,
                          kMostLayers);
  torvex::DebugCapture log;
  double waited = 0;
  for (int round = 0; round < 3 && waited <= Dx12Renderer3D::kGpuWaitMs; ++round) {
    if (round > 0) layers = std::min(2 * layers, kMostLayers);
    const Clock::time_point start = Clock::now();
    SubmitHeavy(layers);
    SubmitLight(1, 0, 0);
    SubmitLight(0, 1, 0);
    SubmitLight(0, 0, 1);
    waited = MsSince(start);
  }
  RecordProperty("heavy_frame_layers", layers);
  RecordProperty("heavy_frame_ms", static_cast<int>(waited));
  ASSERT_GT(waited, Dx12Renderer3D::kGpuWaitMs)
      << layers << " layers did not keep the device past the wait (" << per_layer << " ms a layer)";
  EXPECT_EQ(m_renderer.GetDrawCount(), 1) << "the frame in the heavy frame's slot was drawn";
  ASSERT_TRUE(Centre(&px)) << "after a slow frame the device is not lost";
  EXPECT_GT(px[0], 200) << "blue, the last frame";
  EXPECT_LT(px[1], 40);
  EXPECT_LT(px[2], 40);
  EXPECT_EQ(SlowLines(log), 1) << log.Text();

  SubmitLight(1, 1, 0);
  ASSERT_TRUE(Centre(&px));
  EXPECT_LT(px[0], 40) << "yellow: the view goes on drawing";
  EXPECT_GT(px[1], 200);
  EXPECT_GT(px[2], 200);

  SubmitHeavy(layers);
  m_renderer.Shutdown();
  EXPECT_FALSE(m_renderer.IsReady());
  EXPECT_EQ(m_core->GetD3D12Device()->ValidationMessageCount(), 0u);
  EXPECT_EQ(SlowLines(log), 1) << "said once";
}

// A texture made while a heavy frame still runs on the device is made
// without waiting for that frame (a fence signalled behind the frame is
// still unreached when it is back), and the next frame draws it with all its
// levels: a square of 2x2 pixels reads the 4x4 picture's second level.
TEST_F(SlowDeviceTest, ATextureMadeWhileAFrameRunsIsQueuedBehindItAndTheNextFrameDrawsItsLevels) {
  const double per_layer = MsPerLayer();
  ASSERT_GT(per_layer, 0);
  // About a second of the device's work: far longer than making the texture.
  const int layers = std::clamp(static_cast<int>(std::ceil(1000 / per_layer)), kMore, kMostLayers);
  torvex::GpuDevice* device = m_core->GetD3D12Device();
  std::unique_ptr<torvex::GpuFence> behind;
  ASSERT_FALSE(torvex::GpuFailed(device->CreateFence(0, &behind)));
  SubmitHeavy(layers);
  ASSERT_FALSE(torvex::GpuFailed(device->Signal(behind.get(), 1)));
  std::vector<std::uint8_t> green;
  for (int i = 0; i < 4 * 4; ++i) green.insert(green.end(), {0, 255, 0, 255});
  const int texture = m_renderer.CreateTexture(green.data(), 4, 4, 16, true);
  EXPECT_EQ(behind->GetCompletedValue(), 0u) << "the texture waited for the frame before (" << layers << " layers)";
  ASSERT_GT(texture, 0);

  MeshData3D small = test::Square(1, 0);
  const float uv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
  for (std::size_t i = 0; i < 4; ++i) std::copy(uv[i], uv[i] + 2, small.vertices[i].uv);
  Material3D textured = test::Unlit(1, 1, 1);
  textured.baseColorTexture = texture;
  DrawItem3D item;
  item.mesh = m_renderer.CreateMesh(small);
  item.material = m_renderer.CreateMaterial(textured);
  ASSERT_GT(item.mesh, 0);
  m_renderer.BeginFrame(m_camera, m_settings);
  m_renderer.Draw(item);
  m_renderer.EndFrame();
  std::vector<int> px;
  ASSERT_TRUE(Centre(&px));
  EXPECT_LT(px[0], 40) << "green from the picture's second level";
  EXPECT_GT(px[1], 200);
  EXPECT_LT(px[2], 40);
  EXPECT_EQ(device->ValidationMessageCount(), 0u);
}

}  // namespace
}  // namespace vk3d
