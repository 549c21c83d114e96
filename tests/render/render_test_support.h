// Shared fixture of the render tests: an offscreen device with pipeline and
// scaler on lavapipe, texture helpers and pixel read-back.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

/// A picture with a different colour at every pixel (BGRA), so that any
/// texel drawn in the wrong place or blended twice shows.
inline std::vector<std::uint8_t> PatternBgra(int w, int h, std::uint8_t alpha, int seed) {
  std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = &px[(static_cast<std::size_t>(y) * w + x) * 4];
      p[0] = static_cast<std::uint8_t>(x * 7 + seed);
      p[1] = static_cast<std::uint8_t>(y * 11 + seed * 3);
      p[2] = static_cast<std::uint8_t>((x ^ y) * 5 + seed * 7);
      p[3] = alpha == 255 ? 255 : static_cast<std::uint8_t>(alpha + (x + y) % 40);
    }
  }
  return px;
}

/// Plays a title-like scene on `core` (a width x height frame, at least
/// 96 x 64): pictures that fade, drift by fractions, overlap, leave the
/// frame and leave the list. Each step is drawn in parts (only what
/// changed) and read back, then the steps are drawn whole: every frame must
/// be the same to the byte.
inline void ExpectPartialFramesMatchWholeOnes(RenderCore& core, int width, int height) {
  core.SetSkipUnchangedFrames(true);
  core.SetSystemUiFadeInMs(0);
  core.SetSystemUiVisible(true);
  auto texture = [&](int w, int h, std::uint8_t alpha, int seed) {
    const auto px = PatternBgra(w, h, alpha, seed);
    return core.CreateSystemUiTextureFromBgra32(px.data(), w, h, w * 4);
  };
  const int back = texture(width, height, 255, 1);
  const int glow = texture(20, 20, 90, 2);
  const int cloud = texture(24, 12, 60, 3);
  const int box = texture(10, 10, 255, 4);
  ASSERT_GE(std::min({back, glow, cloud, box}), 1);
  struct Step {
    const char* what;
    float glowY, glowOpacity, cloudX, boxX;
    bool boxShown;
  };
  const Step steps[] = {
      {"first frame", 10.0f, 1.0f, 30.0f, 5.0f, true},
      {"glow fades", 10.0f, 0.6f, 30.0f, 5.0f, true},
      {"glow drifts a fraction", 10.4f, 0.55f, 30.0f, 5.0f, true},
      {"cloud moves onto the glow", 10.4f, 0.55f, 36.7f, 5.0f, true},
      {"both move, overlapping", 11.2f, 0.7f, 41.3f, 5.0f, true},
      {"nothing moves", 11.2f, 0.7f, 41.3f, 5.0f, true},
      {"box moves by whole pixels", 11.2f, 0.7f, 41.3f, 9.0f, true},
      {"box leaves the frame", 11.2f, 0.7f, 44.9f, width + 30.0f, true},
      {"cloud drifts partly off the edge", 11.9f, 0.8f, width - 10.5f, width + 30.0f, true},
      {"box taken out of the list", 12.3f, 0.8f, width - 15.8f, width + 30.0f, false},
      {"glow drifts back", 12.1f, 0.9f, width - 17.6f, width + 30.0f, false},
  };
  auto place = [](int id, float x, float y, int w, int h, float opacity) {
    SystemUiSprite s;
    s.textureId = id;
    s.x = static_cast<int>(std::floor(x));
    s.y = static_cast<int>(std::floor(y));
    s.width = w;
    s.height = h;
    s.offsetX = x - std::floor(x);
    s.offsetY = y - std::floor(y);
    s.opacity = opacity;
    return s;
  };
  auto play = [&](bool parts, int* partial) {
    core.SetPartialFramesForTest(parts);
    std::vector<std::vector<std::uint8_t>> frames;
    for (const Step& step : steps) {
      std::vector<SystemUiSprite> list = {place(back, 0, 0, width, height, 1.0f),
                                          place(glow, 60, step.glowY, 20, 20, step.glowOpacity),
                                          place(cloud, step.cloudX, 14, 24, 12, 0.8f)};
      if (step.boxShown) list.push_back(place(box, step.boxX, 30, 10, 10, 1.0f));
      core.SetSystemUiSprites(list.data(), list.size());
      core.DrawFrame();
      core.Present();
      *partial += core.LastFramePartial() ? 1 : 0;
      int w = 0, h = 0;
      frames.emplace_back();
      EXPECT_TRUE(core.CaptureFrameBgra32(&w, &h, &frames.back()));
    }
    return frames;
  };
  int partial = 0, none = 0;
  const auto in_parts = play(true, &partial);
  const auto whole = play(false, &none);
  EXPECT_EQ(none, 0);
  EXPECT_GE(partial, 6) << "most steps draw only what changed";
  for (std::size_t n = 0; n < std::size(steps); ++n) {
    ASSERT_EQ(in_parts[n].size(), whole[n].size());
    std::size_t differ = 0, first = 0;
    for (std::size_t i = 0; i < whole[n].size(); ++i) {
      if (in_parts[n][i] != whole[n][i] && differ++ == 0) first = i;
    }
    EXPECT_EQ(differ, 0u) << steps[n].what << ": first difference at pixel " << first / 4 % width << ","
                          << first / 4 / width;
  }
  EXPECT_EQ(core.GetDevice()->ValidationMessageCount(), 0u);
}

struct Rgba {
  std::uint8_t r, g, b, a;
};

// A plain quad of the texture at (x, y) with the size (w, h).
inline ScalerSprite Quad(GpuTexture* t, int x, int y, int w, int h) {
  ScalerSprite s;
  s.texture = t;
  s.x = x;
  s.y = y;
  s.width = w;
  s.height = h;
  return s;
}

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

  /// Draws and reads the frame buffer back (RGBA rows) into `out` (when
  /// given); false when it could not be read: callers assert it before they
  /// look at a pixel.
  [[nodiscard]] bool Draw(const std::vector<ScalerSprite>& sprites, std::vector<Rgba>* out = nullptr) {
    scaler->DrawSprites(sprites.data(), static_cast<int>(sprites.size()));
    std::vector<Rgba> read;
    if (!ReadBack(&read)) return false;
    if (out != nullptr) *out = std::move(read);
    return true;
  }
  /// The frame buffer as it is (the copy waits for the frames before it,
  /// however long the device takes).
  [[nodiscard]] bool ReadBack(std::vector<Rgba>* out) {
    std::vector<std::uint8_t> bytes;
    GpuTexture* back = device->BackBuffer(device->SwapChain()->GetCurrentBackBufferIndex());
    if (back == nullptr || GpuFailed(device->Device()->ReadTexture(back, GpuState::kPresent, &bytes)) ||
        bytes.size() != static_cast<std::size_t>(back->Width()) * back->Height() * 4) {
      return false;
    }
    const bool bgra = back->Format() == GpuFormat::kB8G8R8A8Unorm;
    out->resize(bytes.size() / 4);
    for (std::size_t i = 0; i < out->size(); ++i) {
      const std::uint8_t* p = &bytes[i * 4];
      (*out)[i] = bgra ? Rgba{p[2], p[1], p[0], p[3]} : Rgba{p[0], p[1], p[2], p[3]};
    }
    return true;
  }
  std::uint32_t Width() const { return device->SwapChain()->Width(); }

  static ScalerSprite Quad(GpuTexture* t, int x, int y, int w, int h) { return test::Quad(t, x, y, w, h); }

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
