// A 3D renderer bound to an offscreen render core on the software
// rasteriser with the validation layer on, which must stay silent; and the
// shapes and materials the renderer's tests draw.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/pump.h"
#include "runtime/render/render_core.h"
#include "runtime/scene3d/gpu_renderer3d.h"

namespace vk3d::test {

// A square of side 2 s facing +Z at depth z, counter-clockwise seen from the front.
inline MeshData3D Square(float s, float z) {
  MeshData3D mesh;
  const float corners[4][2] = {{-s, -s}, {s, -s}, {s, s}, {-s, s}};
  for (const auto& c : corners) {
    Vertex3D v;
    v.position[0] = c[0];
    v.position[1] = c[1];
    v.position[2] = z;
    v.normal[0] = 0;
    v.normal[1] = 0;
    v.normal[2] = 1;
    mesh.vertices.push_back(v);
  }
  mesh.indices = {0, 1, 2, 0, 2, 3};
  return mesh;
}

inline Matrix4 At(float x, float y, float z) {
  Matrix4 m;
  m.At(0, 3) = x;
  m.At(1, 3) = y;
  m.At(2, 3) = z;
  return m;
}

inline Material3D Unlit(float r, float g, float b) {
  Material3D m;
  m.baseColor[0] = r;
  m.baseColor[1] = g;
  m.baseColor[2] = b;
  m.unlit = true;
  return m;
}

class RendererOnCoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TORVEX_D3D12_DEBUG", "1", 1);
    std::string error;
    if (!torvex::InitPump(nullptr, nullptr, &error)) GTEST_SKIP() << error;
    m_core = std::make_unique<torvex::RenderCore>();
    if (!m_core->InitializeOffscreen(32, 32)) GTEST_SKIP() << "no Vulkan device";
    ASSERT_TRUE(m_renderer.Initialize(m_core.get()));
  }
  void TearDown() override {
    if (!m_core) return;
    m_renderer.Shutdown();
    EXPECT_EQ(m_core->GetD3D12Device()->ValidationMessageCount(), 0u);
    m_core->Finalize();
  }
  std::unique_ptr<torvex::RenderCore> m_core;
  Dx12Renderer3D m_renderer;
};

}  // namespace vk3d::test
