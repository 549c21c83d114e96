// The Scene3D view and its renderer on an offscreen render core (software
// rasteriser, validation layer on): target sizes, the log lines of begin,
// attach and end, the image layer binding, a device re-creation, the sample
// counts and auxiliary target sizes, the shadow map, the shader sources
// with a broken loose file, and the validation layer staying silent.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/debug_output.h"
#include "platform/pump.h"
#include "runtime/render/render_core.h"
#include "runtime/render/shader_sources.h"
#include "platform/image_codec.h"
#include "runtime/render/texture_registry.h"
#include "runtime/scene3d/procedural_meshes.h"
#include "runtime/scene3d/scene3d_textures.h"
#include "runtime/scene3d/view/scene3d_view.h"

namespace torvex {
namespace {

namespace fs = std::filesystem;

std::size_t CountOf(const std::string& text, const std::string& needle) {
  std::size_t n = 0;
  for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size())) ++n;
  return n;
}

struct LayerRecord {
  int texture = 0, width = 0, height = 0;
  bool inUse = false;
};

class Scene3DViewGpuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TORVEX_D3D12_DEBUG", "1", 1);
    std::string error;
    if (!InitPump(nullptr, nullptr, &error)) GTEST_SKIP() << error;
    m_core = std::make_unique<RenderCore>();
    if (!m_core->InitializeOffscreen(64, 36)) GTEST_SKIP() << "no Vulkan device";
    m_view = std::make_unique<Scene3DView>();
    m_view->renderCore = m_core.get();
    m_view->deviceGenerationSeen = m_core->GetDeviceGeneration();
    Scene3DLayerHooks hooks;
    hooks.bindTexture = [this](int layer, int texture, int width, int height) {
      m_layers[layer] = {texture, width, height, true};
    };
    hooks.releaseLayer = [this](int layer) { m_layers[layer].inUse = false; };
    SetScene3DLayerHooks(std::move(hooks));
  }
  void TearDown() override {
    SetScene3DLayerHooks({});
    m_view.reset();
    if (m_core) {
      EXPECT_EQ(m_core->GetD3D12Device()->ValidationMessageCount(), 0u);
      m_core->Finalize();
    }
  }
  vk3d::Dx12Renderer3D& Renderer() { return m_view->ownRenderer; }

  std::unique_ptr<RenderCore> m_core;
  std::unique_ptr<Scene3DView> m_view;
  LayerRecord m_layers[kScene3DLayerCount];
};

TEST_F(Scene3DViewGpuTest, BeginClampsTheSizeAndReusesATargetOfTheSameSize) {
  struct Case {
    int width, height, expectWidth, expectHeight;
  };
  for (const Case& c : {Case{0, 0, 1280, 720}, Case{10000, 300, 8192, 300}}) {
    ASSERT_TRUE(m_view->Begin(c.width, c.height));
    EXPECT_EQ(Renderer().GetWidth(), c.expectWidth);
    EXPECT_EQ(Renderer().GetHeight(), c.expectHeight);
  }
  DebugCapture capture;
  ASSERT_TRUE(m_view->Begin(320, 180));
  const int id = Renderer().GetTargetTextureId();
  ASSERT_TRUE(m_view->Begin(320, 180));
  EXPECT_EQ(Renderer().GetTargetTextureId(), id);
  EXPECT_EQ(CountOf(capture.Text(), "[3D] 描画先を用意した"), 1u);
  EXPECT_EQ(CountOf(capture.Text(), "[3D] 開始 320x180"), 2u);
  EXPECT_TRUE(m_view->active);
  EXPECT_TRUE(m_view->IsReadyWithTarget());
  // A 1281-wide target: bloom targets a quarter as wide, rounded up.
  ASSERT_TRUE(m_view->Begin(1281, 4));
  EXPECT_EQ(Renderer().GetBloomWidth(), 321);
  EXPECT_EQ(Renderer().GetBloomHeight(), 1);
}

TEST_F(Scene3DViewGpuTest, AttachChecksTheLayerAndTheTargetAndEndFreesTheLayer) {
  DebugCapture capture;
  EXPECT_FALSE(m_view->Attach(3));
  EXPECT_TRUE(capture.Contains("[3D] まだ描画先が無いので層へ載せられない"));
  ASSERT_TRUE(m_view->Begin(320, 180));
  capture.Clear();
  for (int layer : {20, -1}) {
    EXPECT_FALSE(m_view->Attach(layer)) << layer;
  }
  EXPECT_EQ(CountOf(capture.Text(), "[3D] 層の番号が範囲外"), 2u);
  ASSERT_TRUE(m_view->Attach(5));
  const int id = Renderer().GetTargetTextureId();
  EXPECT_TRUE(capture.Contains("[3D] 層 5 へ載せた（テクスチャ " + std::to_string(id) + " / 320x180）"));
  EXPECT_EQ(m_layers[5].texture, id);
  EXPECT_TRUE(m_layers[5].inUse);
  // A new size rebinds the layer to the new target at once.
  ASSERT_TRUE(m_view->Begin(160, 90));
  const int resized = Renderer().GetTargetTextureId();
  EXPECT_EQ(m_layers[5].texture, resized);
  EXPECT_EQ(m_layers[5].width, 160);
  m_view->End();
  EXPECT_FALSE(m_layers[5].inUse);
  EXPECT_EQ(m_view->layerIndex, -1);
  EXPECT_FALSE(m_view->active);
  EXPECT_NE(m_core->GetTextureResource(resized, nullptr, nullptr), nullptr) << "the target stays registered";
  ASSERT_TRUE(m_view->Begin(160, 90));
  EXPECT_EQ(Renderer().GetTargetTextureId(), resized);
}

TEST_F(Scene3DViewGpuTest, DeviceRecreationDropsTheSceneOnlyWhileStarted) {
  auto bump = [this] {
    const std::uint32_t before = m_core->GetDeviceGeneration();
    m_core->SetPresentOverrideForTest([](std::uint32_t, std::uint32_t) { return kGpuDeviceRemoved; });
    m_core->DrawFrame();
    m_core->Present();
    m_core->SetPresentOverrideForTest({});
    return m_core->GetDeviceGeneration() == before + 1;
  };
  // Idle: the new generation is recorded and nothing is dropped.
  ASSERT_TRUE(bump());
  m_view->active = true;
  m_view->DrawFrame();
  EXPECT_EQ(m_view->deviceGenerationSeen, m_core->GetDeviceGeneration());
  EXPECT_FALSE(m_view->TakeDeviceLost());
  m_view->active = false;

  ASSERT_TRUE(m_view->Begin(32, 32));
  const int old_id = Renderer().GetTargetTextureId();
  m_view->AddTexture(old_id + 100);
  ASSERT_TRUE(bump());
  // A texture of the new device takes the number the old target had.
  const std::vector<std::uint8_t> px(4 * 4 * 4, 200);
  const int reused = m_core->CreateSystemUiTextureFromBgra32(px.data(), 4, 4, 16);
  ASSERT_EQ(reused, old_id);
  DebugCapture capture;
  m_view->DrawFrame();
  EXPECT_TRUE(capture.Contains("[3D] デバイスが作り直された。場面を捨てて作り直しを待つ"));
  EXPECT_FALSE(Renderer().IsReady());
  EXPECT_EQ(Renderer().GetTargetTextureId(), 0);
  EXPECT_TRUE(m_view->sceneTextures.empty());
  EXPECT_NE(m_core->GetTextureResource(reused, nullptr, nullptr), nullptr) << "no id of the old device released";
  EXPECT_TRUE(m_view->TakeDeviceLost());
  EXPECT_FALSE(m_view->TakeDeviceLost());
  ASSERT_TRUE(m_view->Begin(32, 32));
  EXPECT_TRUE(m_view->IsReadyWithTarget());
  EXPECT_NE(m_core->GetTextureResource(reused, nullptr, nullptr), nullptr);
}

TEST_F(Scene3DViewGpuTest, SampleCountsFollowTheRequestTheDeviceAndThePostChain) {
  ASSERT_TRUE(m_view->Begin(64, 64));
  vk3d::Dx12Renderer3D& r = Renderer();
  ASSERT_TRUE(r.IsPostChainAvailable());
  EXPECT_EQ(r.GetSampleCount(), 4) << "the default request on a device that has 4 samples";
  EXPECT_EQ(r.GetPipelineSampleCount(), 4);
  EXPECT_EQ(r.PickSampleCount(6), 4);
  EXPECT_EQ(r.PickSampleCount(1), 1);
  // Four samples for colour but not for depth: the count halves.
  r.SetMultisampleQueryForTest([](GpuFormat format, std::uint32_t n) -> std::uint32_t {
    return format == GpuFormat::kD32Float && n == 4 ? 0 : 1;
  });
  EXPECT_EQ(r.PickSampleCount(4), 2);
  r.SetMultisampleQueryForTest([](GpuFormat format, std::uint32_t n) -> std::uint32_t {
    return format == GpuFormat::kD32Float && n > 1 ? 0 : 1;
  });
  EXPECT_EQ(r.PickSampleCount(8), 1);
  r.SetMultisampleQueryForTest({});
  // Without the post chain nothing resolves a multisampled picture.
  r.SetPostChainAvailableForTest(false);
  EXPECT_EQ(r.PickSampleCount(4), 1);
  r.SetPostChainAvailableForTest(true);
}

// A target that cannot be made leaves no size behind, so the next begin of
// that size makes one instead of trusting a target that is not there.
// A view set up with its items out of sight: attaching it builds the
// pipelines they draw through, so the frame that first shows them builds
// none (on the software device a pipeline made inside a frame held it up by
// tens of milliseconds).
TEST_F(Scene3DViewGpuTest, AttachBuildsThePipelinesOfItemsNotYetInSight) {
  ASSERT_TRUE(m_view->Begin(64, 36));
  m_view->lights.push_back(vk3d::Light3D{});
  Scene3DItem plain;
  plain.mesh = m_view->AddMesh(vk3d::MakeBoxMesh(1.0f));
  plain.material = m_view->CreateMaterial(200, 80, 40, 255, 0, 0.8f);
  ASSERT_NE(plain.mesh, 0);
  Scene3DItem shadowless = plain;
  shadowless.receivesShadow = false;
  Scene3DItem faded = plain;
  faded.opacity = 0.5f;
  for (const Scene3DItem& item : {plain, shadowless, faded}) ASSERT_GT(m_view->AddItem(item), 0);
  // The camera looks away from the boxes at the origin.
  m_view->camera.eye[2] = 5;
  m_view->camera.target[2] = 10;
  m_view->DrawFrame();
  EXPECT_EQ(m_view->drawCount, 0);
  EXPECT_TRUE(Renderer().MadeMeshVariants().empty()) << "a frame with nothing in sight builds no variant";
  DebugCapture capture;
  ASSERT_TRUE(m_view->Attach(5));
  const std::size_t made = Renderer().MeshVariantPipelineCount();
  EXPECT_GE(made, 2u) << "the opaque boxes' and the faded one's";
  EXPECT_TRUE(capture.Contains("[3D] 描く前にパイプラインを ")) << capture.Text();
  // The same frame seen with the boxes in sight builds nothing more.
  m_view->camera.target[2] = 0;
  m_view->DrawFrame();
  EXPECT_EQ(m_view->drawCount, 3);
  EXPECT_EQ(Renderer().MeshVariantPipelineCount(), made);
  EXPECT_EQ(m_view->PreparePipelines(), 0) << "nothing left to build";
}

// Started before the first view, the renderer builds its pipelines on a
// thread of its own; the view's set-up then builds none: neither the post
// chain's nor the meshes' (same sample count) nor the usual items' variants.
// A device re-created before the set-up drops them, and they are built again
// with the view as before.
TEST_F(Scene3DViewGpuTest, PipelinesMadeAheadServeTheFirstView) {
  for (const bool recreate : {false, true}) {
    SCOPED_TRACE(recreate ? "device re-created first" : "same device");
    m_view = std::make_unique<Scene3DView>();
    m_view->renderCore = m_core.get();
    m_view->deviceGenerationSeen = m_core->GetDeviceGeneration();
    DebugCapture capture;
    m_view->StartPipelineWarmUp();
    m_view->StartPipelineWarmUp();  // once
    if (recreate) {
      m_core->SetPresentOverrideForTest([](std::uint32_t, std::uint32_t) { return kGpuDeviceRemoved; });
      m_core->DrawFrame();
      m_core->Present();
      m_core->SetPresentOverrideForTest({});
      m_view->deviceGenerationSeen = m_core->GetDeviceGeneration();
    }
    ASSERT_TRUE(m_view->Begin(64, 36));
    EXPECT_EQ(CountOf(capture.Text(), "[Renderer3D] パイプラインを先に "), 1u) << capture.Text();
    EXPECT_EQ(capture.Text().find("作れなかった"), std::string::npos) << capture.Text();
    EXPECT_EQ(Renderer().GetPipelineSampleCount(), Renderer().GetSampleCount());
    m_view->lights.push_back(vk3d::Light3D{});  // one sun
    Scene3DItem plain;
    plain.mesh = m_view->AddMesh(vk3d::MakeBoxMesh(1.0f));
    plain.material = m_view->CreateMaterial(200, 80, 40, 255, 0, 0.8f);
    ASSERT_GT(m_view->AddItem(plain), 0);
    const std::size_t made = Renderer().MeshVariantPipelineCount();
    ASSERT_TRUE(m_view->Attach(5));
    if (recreate) {
      EXPECT_TRUE(capture.Contains("[3D] 描く前にパイプラインを ")) << "the old device's are gone";
    } else {
      EXPECT_GE(made, 8u);
      EXPECT_EQ(Renderer().MeshVariantPipelineCount(), made);
      EXPECT_FALSE(capture.Contains("[3D] 描く前にパイプラインを ")) << capture.Text();
    }
    m_view->DrawFrame();
    EXPECT_EQ(m_view->drawCount, 1);
    m_view->End();
  }
}

TEST_F(Scene3DViewGpuTest, FailedTargetRecordsNoSize) {
  ASSERT_TRUE(m_view->Begin(64, 64));
  EXPECT_FALSE(Renderer().CreateTarget(0, 64));
  EXPECT_EQ(Renderer().GetWidth(), 0);
  EXPECT_EQ(Renderer().GetHeight(), 0);
  EXPECT_EQ(Renderer().GetTargetTextureId(), 0);
  EXPECT_FALSE(m_view->IsReadyWithTarget());
  ASSERT_TRUE(m_view->Begin(64, 64));
  EXPECT_NE(Renderer().GetTargetTextureId(), 0);
}

TEST_F(Scene3DViewGpuTest, ShadowMapSideIsClamped) {
  ASSERT_TRUE(m_view->Begin(16, 16));
  DebugCapture capture;
  ASSERT_TRUE(Renderer().EnsureShadowMap(100));
  EXPECT_EQ(Renderer().GetShadowMapSize(), 256);
  ASSERT_TRUE(Renderer().EnsureShadowMap(10000));
  EXPECT_EQ(Renderer().GetShadowMapSize(), 8192);
  ASSERT_TRUE(Renderer().EnsureShadowMap(8192));
  EXPECT_EQ(CountOf(capture.Text(), "[Renderer3D] 影の深度 "), 2u) << "asking again for the size does nothing";
}

// A picture embedded in a model becomes a mipmapped texture of the
// renderer once it is ready; ending the scene destroys it there.
TEST_F(Scene3DViewGpuTest, EmbeddedPicturesBecomeTheRenderersMipmappedTextures) {
  ASSERT_TRUE(m_view->Begin(16, 16));
  // The view under test is not the process-wide one, which the reader fills.
  Scene3DView& shared = GetScene3DView();
  shared.renderer = &Renderer();
  ImageBgra picture;
  picture.width = picture.height = 16;
  picture.stride = 64;
  picture.pixels.assign(16 * 16 * 4, 200);
  std::vector<std::uint8_t> png;
  ASSERT_TRUE(EncodePng(picture, &png));
  int width = 0, height = 0;
  const int id = CreateEmbeddedImageTexture(png.data(), png.size(), &width, &height);
  shared.renderer = &shared.ownRenderer;
  ASSERT_GT(id, 0);
  EXPECT_EQ(width, 16);
  GpuTexture* texture = m_core->GetTextureResource(id, nullptr, nullptr);
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->MipLevels(), 5u);
  EXPECT_EQ(Renderer().TextureCount(), 1u);
  EXPECT_TRUE(Renderer().DestroyTexture(id));
  EXPECT_EQ(m_core->GetTextureResource(id, nullptr, nullptr), nullptr);
  std::lock_guard<std::mutex> lock(shared.mutex);
  shared.sceneTextures.clear();
}

TEST(Scene3DShaderTest, EveryEntryPointCompilesAndABrokenLooseFileFallsBack) {
  const fs::path base = fs::temp_directory_path() / ("scene3d_shaders_" + std::to_string(::getpid()));
  fs::remove_all(base);
  fs::create_directories(base / "Shaders");
  ShaderSourceLibrary::SetBaseFolderForTest(base.string());
  struct Entry {
    const char *file, *entry, *target;
  };
  const Entry entries[] = {{"Mesh3D.hlsl", "VSMain", "vs_5_0"},   {"Mesh3D.hlsl", "VSShadow", "vs_5_0"},
                           {"Mesh3D.hlsl", "PSMain", "ps_5_0"},   {"Mesh3D.hlsl", "PSMainOpaque", "ps_5_0"},
                           {"Sky3D.hlsl", "VSSky", "vs_5_0"},
                           {"Sky3D.hlsl", "PSSky", "ps_5_0"},     {"Post3D.hlsl", "VSFull", "vs_5_0"},
                           {"Post3D.hlsl", "PSBright", "ps_5_0"}, {"Post3D.hlsl", "PSBlur", "ps_5_0"},
                           {"Post3D.hlsl", "PSComposite", "ps_5_0"}};
  {
    DebugCapture capture;
    for (const Entry& e : entries) {
      std::vector<std::uint32_t> code;
      EXPECT_TRUE(vk3d::CompileShader3D(e.file, e.entry, e.target, &code)) << e.entry;
      EXPECT_FALSE(code.empty()) << e.entry;
    }
    EXPECT_EQ(capture.Text(), "") << "no loose files: nothing is written";
  }
  std::ofstream(base / "Shaders" / "Mesh3D.hlsl") << "float4 VSMain( : SV_Position { return 0; }\n";
  DebugCapture capture;
  std::vector<std::uint32_t> code;
  EXPECT_TRUE(vk3d::CompileShader3D("Mesh3D.hlsl", "VSMain", "vs_5_0", &code));
  EXPECT_FALSE(code.empty());
  EXPECT_TRUE(capture.Contains("[Renderer3D] ばらのシェーダが壊れていたので埋め込みを使った:\n"));
  EXPECT_TRUE(capture.Contains("error")) << capture.Text();
  ShaderSourceLibrary::SetBaseFolderForTest("");
  fs::remove_all(base);
}

}  // namespace
}  // namespace torvex
