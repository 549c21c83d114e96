// Shared fixture of the render tests: an offscreen device with pipeline and
// scaler on lavapipe, texture helpers and pixel read-back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gpu.h"
#include "platform/pump.h"
#include "runtime/render/render_core.h"
#include "runtime/render/render_device.h"
#include "runtime/render/render_pipeline.h"
#include "runtime/render/render_scaler.h"

namespace torvex::test {

/// True when Vulkan offers at least one device.
inline bool AnyVulkanDevice() {
  std::unique_ptr<GpuFactory> factory;
  if (GpuFailed(CreateGpuFactory(false, &factory))) return false;
  GpuAdapterDesc desc;
  return !GpuFailed(factory->EnumAdapterByGpuPreference(0, GpuPreference::kUnspecified, &desc));
}

/// A render core drawing offscreen at width x height, with the event pump
/// started; null when there is no Vulkan device or no GUI.
inline RenderCore* NewOffscreenRenderCore(int width, int height) {
  std::string error;
  if (!InitPump(nullptr, nullptr, &error) || !AnyVulkanDevice()) return nullptr;
  auto core = std::make_unique<RenderCore>();
  if (!core->InitializeOffscreen(width, height)) return nullptr;
  return core.release();
}

struct Rgba {
  std::uint8_t r, g, b, a;
};

class RenderFixture : public ::testing::Test {
 protected:
  void SetUpDevice(std::uint32_t width, std::uint32_t height) {
    if (!AnyVulkanDevice()) GTEST_SKIP() << "no Vulkan device";
    device = std::make_unique<RenderCoreDevice>();
    ASSERT_TRUE(device->Initialize(NativeWindowInfo{}, false, nullptr, width, height));
    pipeline = std::make_unique<RenderCorePipeline>();
    ASSERT_TRUE(pipeline->Initialize(device.get()));
    scaler = std::make_unique<RenderCoreScaler>();
    scaler->Initialize(device.get(), pipeline.get());
    ScalingFilterSettings linear;
    linear.kind = 3;
    scaler->SetScalingFilter(linear);
  }
  void SetUp() override { SetUpDevice(256, 8); }
  void TearDown() override {
    if (!device) return;
    if (scaler) scaler->Shutdown();
    if (pipeline) pipeline->Shutdown();
    EXPECT_EQ(device->ValidationMessageCount(), 0u) << "validation layer reported messages";
    device->Shutdown();
  }

  GpuTexturePtr MakeTexture(std::uint32_t w, std::uint32_t h, const std::vector<Rgba>& pixels,
                            GpuFormat format = GpuFormat::kR8G8B8A8Unorm) {
    GpuTextureDesc d;
    d.width = w;
    d.height = h;
    d.format = format;
    GpuTexturePtr t;
    EXPECT_FALSE(GpuFailed(device->Device()->CreateTexture(d, &t)));
    if (!t) return t;
    EXPECT_FALSE(GpuFailed(device->Device()->UploadTexture(t.get(), GpuState::kShaderResource, pixels.data(), w * 4,
                                                            GpuState::kShaderResource)));
    return t;
  }
  GpuTexturePtr Solid(std::uint32_t w, std::uint32_t h, Rgba c) {
    return MakeTexture(w, h, std::vector<Rgba>(static_cast<std::size_t>(w) * h, c));
  }

  /// Draws and reads the frame buffer back (RGBA rows).
  std::vector<Rgba> Draw(const std::vector<ScalerSprite>& sprites) {
    scaler->DrawSprites(sprites.data(), static_cast<int>(sprites.size()));
    return ReadBack();
  }
  std::vector<Rgba> ReadBack() {
    EXPECT_TRUE(scaler->WaitForIdle());
    std::vector<std::uint8_t> bytes;
    GpuTexture* back = device->BackBuffer(device->SwapChain()->GetCurrentBackBufferIndex());
    EXPECT_FALSE(GpuFailed(device->Device()->ReadTexture(back, GpuState::kPresent, &bytes)));
    const bool bgra = back->Format() == GpuFormat::kB8G8R8A8Unorm;
    std::vector<Rgba> out(bytes.size() / 4);
    for (std::size_t i = 0; i < out.size(); ++i) {
      const std::uint8_t* p = &bytes[i * 4];
      out[i] = bgra ? Rgba{p[2], p[1], p[0], p[3]} : Rgba{p[0], p[1], p[2], p[3]};
    }
    return out;
  }
  std::uint32_t Width() const { return device->SwapChain()->Width(); }

  static ScalerSprite Quad(GpuTexture* t, int x, int y, int w, int h) {
    ScalerSprite s;
    s.texture = t;
    s.x = x;
    s.y = y;
    s.width = w;
    s.height = h;
    return s;
  }

  std::unique_ptr<RenderCoreDevice> device;
  std::unique_ptr<RenderCorePipeline> pipeline;
  std::unique_ptr<RenderCoreScaler> scaler;
};

inline ::testing::AssertionResult Near(Rgba got, Rgba want, int tolerance = 1) {
  auto d = [](int a, int b) { return a > b ? a - b : b - a; };
  if (d(got.r, want.r) <= tolerance && d(got.g, want.g) <= tolerance && d(got.b, want.b) <= tolerance &&
      d(got.a, want.a) <= tolerance) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "got (" << int(got.r) << "," << int(got.g) << "," << int(got.b) << ","
                                       << int(got.a) << ") want (" << int(want.r) << "," << int(want.g) << ","
                                       << int(want.b) << "," << int(want.a) << ")";
}

}  // namespace torvex::test
