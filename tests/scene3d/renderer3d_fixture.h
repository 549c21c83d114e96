// A 3D renderer bound to an offscreen render core on the software
// rasteriser with the validation layer on, which must stay silent.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/pump.h"
#include "runtime/render/render_core.h"
#include "runtime/scene3d/gpu_renderer3d.h"

namespace vk3d::test {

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
