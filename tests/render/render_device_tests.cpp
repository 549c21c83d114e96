/*
 * Exercises the device layer at three depths: plain choosing functions that need no GPU, start-up
 * and resizing of RenderCoreDevice, and drawing through pipelines read back as pixels. The tests
 * that make a device of their own skip when no Vulkan device is found, while the fixture tests use
 * the device and pipeline that RenderFixture holds. Two tests change environment variables, which
 * the whole process shares, and put the old values back at their end. Pipeline states dropped in a
 * fallback test stay dropped for its later steps, so the order of those steps matters.
 */
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/debug_output.h"
#include "render/render_test_support.h"
#include "runtime/render/shader_sources.h"

namespace torvex::test {
namespace {

TEST(RenderDeviceTest, ForcedWarpPicksTheCpuDevice) {
  if (!AnyVulkanDevice()) GTEST_SKIP() << "no Vulkan device";
  // The capture has to exist before Initialize, because the messages checked below are logged
  // while the adapter is being picked.
  DebugCapture capture;
  RenderCoreDevice device;
  // A preference that could not be met: had Initialize looked at it, the by-name message would be
  // in the log, which is what the EXPECT_FALSE below rules out.
  RenderGpuPreference by_name;
  by_name.gpuMode = 3;
  by_name.gpuName = "no such adapter";
  ASSERT_TRUE(device.Initialize(NativeWindowInfo{}, true, &by_name));
  EXPECT_TRUE(device.UsingWarp());
  EXPECT_TRUE(device.Device()->Adapter().software);
  EXPECT_TRUE(capture.Contains("[RenderCoreDevice] forceWarp=1; using WARP"));
  EXPECT_TRUE(capture.Contains("WARP の強制"));
  EXPECT_FALSE(capture.Contains("指定の GPU"));  // the preference is not consulted
  // No window and no size are given, so there is a single buffer of the default 1280 by 720.
  EXPECT_EQ(device.BackBufferCount(), 1u);
  EXPECT_EQ(device.BackBuffer(0)->Width(), 1280u);
  EXPECT_EQ(device.BackBuffer(0)->Height(), 720u);
}

TEST(RenderDeviceTest, ByNameFallbackIsLoggedAndSoftwareOnlyEndsOnWarp) {
  if (!AnyVulkanDevice()) GTEST_SKIP() << "no Vulkan device";
  RenderCoreDevice device;
  RenderGpuPreference pref;
  // Mode 3 asks for an adapter by name, and no name is set here, so the search finds nothing and
  // the device falls back to its own choice.
  pref.gpuMode = 3;
  DebugCapture capture;
  ASSERT_TRUE(device.Initialize(NativeWindowInfo{}, false, &pref, 32, 32));
  EXPECT_TRUE(capture.Contains("[GPU] 指定の GPU「」が見つからない"));
  // Depends on the machine: with a hardware GPU the fallback lands there and just the log line is
  // tested. On a software-only machine the fallback must report WARP, and its adapter must not be
  // among the names listed for the user.
  if (device.Device()->Adapter().software) {
    EXPECT_TRUE(device.UsingWarp());
    EXPECT_TRUE(capture.Contains("WARP（D3D12 が使える GPU が無い）"));
    for (const std::string& name : ListD3D12AdapterNames()) EXPECT_NE(name, device.AdapterName());
  }
}

// A device made before the window is the one Initialize uses when it picks
// the same adapter; one made on another adapter is dropped for a new one.
// None is made ahead when the debug layer is asked for (its instance is
// another).
TEST(RenderDeviceTest, EarlyDeviceIsUsedOnlyForItsAdapter) {
  if (!AnyVulkanDevice()) GTEST_SKIP() << "no Vulkan device";
  const char* debug = std::getenv("TORVEX_D3D12_DEBUG");
  // Copied into a string because setenv and unsetenv may invalidate the pointer that getenv
  // returned.
  const std::string saved_debug = debug != nullptr ? debug : "";
  {
    setenv("TORVEX_D3D12_DEBUG", "1", 1);
    std::unique_ptr<GpuFactory> factory;
    ASSERT_FALSE(GpuFailed(CreateGpuFactory(false, &factory)));
    EXPECT_EQ(RenderCoreDevice::MakeEarlyDevice(factory.get(), true).device, nullptr);
  }
  // With the variable still set, MakeEarlyDevice would return no device and the loop below would
  // stop at its first assertion.
  unsetenv("TORVEX_D3D12_DEBUG");
  for (const bool same_adapter : {true, false}) {
    std::unique_ptr<GpuFactory> factory;
    ASSERT_FALSE(GpuFailed(CreateGpuFactory(false, &factory)));
    RenderCoreDevice::EarlyDevice early = RenderCoreDevice::MakeEarlyDevice(factory.get(), true);
    ASSERT_NE(early.device, nullptr);
    EXPECT_TRUE(early.adapter.software);
    // Flipping the lowest bit is enough to make the identifier differ from that of the adapter
    // Initialize picks.
    if (!same_adapter) early.adapter.luid ^= 1;  // as if made on another adapter
    // Taken before the move empties early. It serves for comparing addresses and is not
    // dereferenced, since in the mismatched case the device behind it is not kept.
    const GpuDevice* made_early = early.device.get();
    RenderCoreDevice device;
    // The early device was made from this factory, so both are handed over, and before Initialize,
    // which decides whether to use them.
    device.AdoptFactory(std::move(factory));
    device.AdoptEarlyDevice(std::move(early));
    ASSERT_TRUE(device.Initialize(NativeWindowInfo{}, true, nullptr, 64, 32)) << same_adapter;
    EXPECT_EQ(device.Device() == made_early, same_adapter);
    EXPECT_EQ(device.BackBuffer(0)->Width(), 64u);
    device.Shutdown();
  }
  // If the variable was not set at the start, the unsetenv above has already left it as it was.
  if (debug != nullptr) setenv("TORVEX_D3D12_DEBUG", saved_debug.c_str(), 1);
}

// Where FIFO waits for the compositor's frame events (Wayland), vertical
// sync takes a mode that does not, as long as the surface offers one.
TEST(RenderDeviceTest, PresentModeFollowsVerticalSync) {
  struct Case {
    bool vsync, mailbox, immediate, fifo_waits_for_frame_events;
    GpuPresentMode want;
  };
  // Without vertical sync the order of choice is mailbox, immediate, FIFO. With it, FIFO is taken
  // unless it waits for frame events; then the same order applies, so {true, false, true, true}
  // gives immediate and {true, false, false, true} is left with FIFO.
  const Case cases[] = {
      {true, true, true, false, GpuPresentMode::kFifo},        {false, true, true, false, GpuPresentMode::kMailbox},
      {false, false, true, false, GpuPresentMode::kImmediate}, {false, true, false, false, GpuPresentMode::kMailbox},
      {false, false, false, false, GpuPresentMode::kFifo},     {true, true, false, true, GpuPresentMode::kMailbox},
      {true, true, true, true, GpuPresentMode::kMailbox},      {true, false, true, true, GpuPresentMode::kImmediate},
      {true, false, false, true, GpuPresentMode::kFifo},       {false, true, false, true, GpuPresentMode::kMailbox},
  };
  for (const Case& c : cases) {
    // The message prints the four flags as digits, so a failure of the sixth case reads 1101.
    EXPECT_EQ(ChoosePresentMode(c.vsync, c.mailbox, c.immediate, c.fifo_waits_for_frame_events), c.want)
        << c.vsync << c.mailbox << c.immediate << c.fifo_waits_for_frame_events;
  }
}

// The software rasteriser gets the machine's cores up to six, and a count
// the user set stays.
TEST(RenderDeviceTest, SoftwareRasterThreadsAreTheCoresUpToSix) {
  // Pairs of core count and expected threads. Zero stays zero because hardware_concurrency may
  // return 0 when the count is unknown, and 6 and 7 sit on either side of the limit.
  const std::uint32_t cases[][2] = {{0, 0}, {1, 1}, {2, 2}, {6, 6}, {7, 6}, {15, 6}, {128, 6}};
  for (const auto& c : cases) EXPECT_EQ(SoftwareRasterThreadCount(c[0]), c[1]) << c[0];
  const char* before = std::getenv("LP_NUM_THREADS");
  const std::string saved = before != nullptr ? before : "";
  // A value that differs from most machines' own result, so an overwrite by
  // LimitSoftwareRasterThreads would be noticed.
  setenv("LP_NUM_THREADS", "3", 1);
  LimitSoftwareRasterThreads();
  EXPECT_STREQ(std::getenv("LP_NUM_THREADS"), "3");
  unsetenv("LP_NUM_THREADS");
  LimitSoftwareRasterThreads();
  // Read again after the call, as the earlier pointer may no longer be valid.
  const char* set = std::getenv("LP_NUM_THREADS");
  ASSERT_NE(set, nullptr);
  // On a 16-core machine the variable must read 6, on a 4-core one 4.
  EXPECT_EQ(std::stoul(set), SoftwareRasterThreadCount(std::thread::hardware_concurrency()));
  if (before != nullptr) {
    setenv("LP_NUM_THREADS", saved.c_str(), 1);
  } else {
    unsetenv("LP_NUM_THREADS");
  }
}

TEST(RenderDeviceTest, ResizeAndFence) {
  if (!AnyVulkanDevice()) GTEST_SKIP() << "no Vulkan device";
  RenderCoreDevice device;
  ASSERT_TRUE(device.Initialize(NativeWindowInfo{}, false, nullptr, 64, 32));
  // A size with a zero side is refused, whichever side it is; the calls after it show that the
  // device still resizes normally.
  EXPECT_FALSE(device.ResizeBackBuffers(0, 32));
  EXPECT_FALSE(device.ResizeBackBuffers(64, 0));
  // Asking for the size already in use counts as success, not as an error.
  EXPECT_TRUE(device.ResizeBackBuffers(64, 32));
  EXPECT_TRUE(device.ResizeBackBuffers(100, 50));
  EXPECT_EQ(device.BackBuffer(0)->Width(), 100u);

  const std::uint64_t a = device.SignalFence();
  const std::uint64_t b = device.SignalFence();
  EXPECT_GT(b, a);
  device.WaitForGpu();
  // Strictly greater than b, not equal: WaitForGpu has to wait on a value signalled after b, so
  // that work submitted since then is covered too.
  EXPECT_GT(device.GetCompletedFenceValue(), b);
  EXPECT_EQ(device.ValidationMessageCount(), 0u);
}

class PipelineFallbackTest : public RenderFixture {};

// Drops states one by one and checks what SelectForMode hands out next. The drops add up, so each
// expectation holds for the set of states left at that point, not for a full set with one missing.
TEST_F(PipelineFallbackTest, DrawModesDegradeAlongTheirChains) {
  using P = PipelineStateId;
  for (int id = 0; id < static_cast<int>(P::kCount); ++id) EXPECT_TRUE(pipeline->HasState(P(id))) << id;
  EXPECT_TRUE(pipeline->HasScreenFilter());
  for (int kind = 0; kind < 5; ++kind) EXPECT_EQ(pipeline->SelectForMode(kDrawScaling, kind), P::kAdvanced);
  // Set to true when the state returned is the mode's own, and to false when another one stands in
  // for it.
  bool own = false;
  EXPECT_EQ(pipeline->SelectForMode(kDrawRule, 0, &own), P::kRule);
  EXPECT_TRUE(own);

  pipeline->DropStateForTest(P::kAdvanced);
  // Without kAdvanced each filter kind goes to its dedicated state, and a kind outside the known
  // range, 7 here, is treated as linear.
  EXPECT_EQ(pipeline->SelectForMode(kDrawScaling, 0), P::kLanczos);
  EXPECT_EQ(pipeline->SelectForMode(kDrawScaling, 2), P::kSharpLinear);
  EXPECT_EQ(pipeline->SelectForMode(kDrawScaling, 3), P::kLinear);
  EXPECT_EQ(pipeline->SelectForMode(kDrawScaling, 7), P::kLinear);
  pipeline->DropStateForTest(P::kCubic);
  EXPECT_EQ(pipeline->SelectForMode(kDrawScaling, 1), P::kLinear);

  pipeline->DropStateForTest(P::kAlphaBlendFilter);
  EXPECT_EQ(pipeline->SelectForMode(kDrawAlphaBlendFilter, 0, &own), P::kAlphaBlend);
  EXPECT_FALSE(own);
  pipeline->DropStateForTest(P::kRule);
  EXPECT_EQ(pipeline->SelectForMode(kDrawRule, 0, &own), P::kAlphaBlend);
  EXPECT_FALSE(own);
  // The chain for this mode is now walked to its end: its own state, kAlphaBlend and kAdvanced are
  // all gone, which leaves kLinear.
  pipeline->DropStateForTest(P::kAlphaBlend);
  EXPECT_EQ(pipeline->SelectForMode(kDrawAlphaBlendFilter, 0), P::kLinear);  // Advanced is gone too
  // The screen filter counts as present only while this state exists.
  pipeline->DropStateForTest(P::kScreenFilterOver);
  EXPECT_FALSE(pipeline->HasScreenFilter());
  pipeline->DropStateForTest(P::kLinear);
  // Additive has a state of its own, so losing the others does not touch it. Once it is dropped as
  // well, its chain is empty and the answer is kNone, which a caller must be ready for.
  EXPECT_EQ(pipeline->SelectForMode(kDrawAdditive, 0), P::kAdditive);
  pipeline->DropStateForTest(P::kAdditive);
  EXPECT_EQ(pipeline->SelectForMode(kDrawAdditive, 0), P::kNone);
}

// States past the ones ordinary frames bind are built by the first draw that
// needs them, once; a state that is absent then falls back along its chain.
TEST_F(PipelineFallbackTest, StatesAreBuiltByTheFirstDrawThatNeedsThem) {
  // Counted before anything is drawn, as the baseline for the states that drawing adds.
  const std::size_t upfront = pipeline->BuiltStateCount();
  ASSERT_GT(upfront, 0u);
  auto tex = Solid(2, 2, {100, 50, 20, 255});
  ScalerSprite base = Quad(tex.get(), 0, 0, 4, 4);
  base.clearFirst = 1;
  ScalerSprite added = base;
  added.clearFirst = 0;
  // Blend 2 adds to what is below: 100+100, 50+50 and 20+20 give the 200, 100, 40 expected further
  // down.
  added.blend = 2;

  std::vector<Rgba> drawn;
  ASSERT_TRUE(Draw({base, added}, &drawn));
  EXPECT_TRUE(Near(drawn[1], Rgba{200, 100, 40, 255}, 2));
  const std::size_t built = pipeline->BuiltStateCount();
  EXPECT_GT(built, upfront);
  ASSERT_TRUE(Draw({base, added}, &drawn));
  EXPECT_TRUE(Near(drawn[1], Rgba{200, 100, 40, 255}, 2));
  // Drawing the same list again must find its states already built.
  EXPECT_EQ(pipeline->BuiltStateCount(), built);

  // With the additive state gone, the second quad is laid over the first with alpha 255 and
  // replaces it by the same colour, so 100, 50, 20 remains instead of the sum.
  pipeline->DropStateForTest(PipelineStateId::kAdditive);
  ASSERT_TRUE(Draw({base, added}, &drawn));
  EXPECT_TRUE(Near(drawn[1], Rgba{100, 50, 20, 255}, 2));  // alpha-blended instead
}

class YuvTest : public RenderFixture {};

// The movie conversion shader, drawn with a pipeline of its own.
TEST_F(YuvTest, LimitedRangeWhiteAndBlack) {
  GpuDevice* gpu = device->Device();
  std::vector<std::uint32_t> vs, ps;
  ASSERT_FALSE(GpuFailed(ShaderSourceLibrary::Instance().Compile("Yuv420ToBgra.hlsl", "VS", "vs_5_0", 2048, &vs).hr));
  ASSERT_FALSE(GpuFailed(ShaderSourceLibrary::Instance().Compile("Yuv420ToBgra.hlsl", "PS", "ps_5_0", 0, &ps).hr));
  GpuRootSignatureDesc root;
  // The position in this list is the index used when recording: 0 for the four constants, 1 to 3
  // for the plane textures, 4 for the sampler. Reordering the entries means changing the
  // SetGraphicsRoot calls below.
  root.params = {{GpuRootParamKind::kConstants, 0, 4, GpuVisibility::kPixel},
                 {GpuRootParamKind::kTextureTable, 0, 0, GpuVisibility::kPixel},
                 {GpuRootParamKind::kTextureTable, 1, 0, GpuVisibility::kPixel},
                 {GpuRootParamKind::kTextureTable, 2, 0, GpuVisibility::kPixel},
                 {GpuRootParamKind::kSamplerTable, 0, 0, GpuVisibility::kPixel}};
  std::unique_ptr<GpuRootSignature> sig;
  ASSERT_FALSE(GpuFailed(gpu->CreateRootSignature(root, &sig, nullptr)));
  GpuPipelineDesc pd;
  // The description holds plain pointers, so the signature and both shader arrays must live until
  // CreatePipelineState has returned.
  pd.root_signature = sig.get();
  pd.vertex_spirv = &vs;
  pd.vertex_entry = "VS";
  pd.pixel_spirv = &ps;
  pd.pixel_entry = "PS";
  std::unique_ptr<GpuPipelineState> pso;
  ASSERT_FALSE(GpuFailed(gpu->CreatePipelineState(pd, &pso)));

  struct Case {
    std::uint8_t y, u, v;
    int space;
    std::uint8_t want;
  };
  // Chroma 128 is neutral, so the result is a grey equal to want. Spaces 0 and 1 map luma 16 to
  // black and 235 to white; space 2 uses the full range from 0 to 255.
  for (const Case c : {Case{235, 128, 128, 0, 255}, Case{16, 128, 128, 0, 0}, Case{235, 128, 128, 1, 255},
                       Case{16, 128, 128, 1, 0}, Case{255, 128, 128, 2, 255}, Case{0, 128, 128, 2, 0}}) {
    GpuTexturePtr planes[3];
    const std::uint8_t values[3] = {c.y, c.u, c.v};
    // The planes are filled with one value, so where the shader samples them makes no difference
    // and just the conversion is tested.
    for (int i = 0; i < 3; ++i) {
      GpuTextureDesc d;
      d.width = 4;
      d.height = 4;
      d.format = GpuFormat::kR8Unorm;
      ASSERT_FALSE(GpuFailed(gpu->CreateTexture(d, &planes[i])));
      std::vector<std::uint8_t> bytes(16, values[i]);
      ASSERT_FALSE(GpuFailed(gpu->UploadTexture(planes[i].get(), GpuState::kShaderResource, bytes.data(), 4,
                                                GpuState::kShaderResource)));
    }
    GpuTextureDesc td;
    td.width = 4;
    td.height = 4;
    td.render_target = true;
    td.initial_state = GpuState::kRenderTarget;
    GpuTexturePtr target;
    ASSERT_FALSE(GpuFailed(gpu->CreateTexture(td, &target)));
    std::unique_ptr<GpuDescriptorHeap> heap, samplers;
    ASSERT_FALSE(GpuFailed(gpu->CreateDescriptorHeap(GpuHeapKind::kTextures, 3, &heap)));
    ASSERT_FALSE(GpuFailed(gpu->CreateDescriptorHeap(GpuHeapKind::kSamplers, 1, &samplers)));
    for (int i = 0; i < 3; ++i) heap->SetTextureView(static_cast<std::uint32_t>(i), planes[i].get(), GpuFormat::kUnknown);
    samplers->SetSampler(0, GpuSamplerDesc{});
    std::unique_ptr<GpuCommandList> list;
    ASSERT_FALSE(GpuFailed(gpu->CreateCommandList(&list)));
    ASSERT_FALSE(GpuFailed(list->Reset()));
    list->SetRenderTarget(target.get());
    // The tables set below are given as indices into these heaps: plane i sits in slot i and the
    // sampler in slot 0.
    list->SetDescriptorHeaps(heap.get(), samplers.get());
    list->SetGraphicsRootSignature(sig.get());
    list->SetPipelineState(pso.get());
    const std::int32_t cs[4] = {c.space, 0, 0, 0};
    list->SetGraphicsRoot32BitConstants(0, 4, cs, 0);
    for (std::uint32_t i = 0; i < 3; ++i) list->SetGraphicsRootDescriptorTable(1 + i, i);
    list->SetGraphicsRootDescriptorTable(4, 0);
    GpuViewport vp;
    vp.width = vp.height = 4;
    list->SetViewport(vp);
    list->SetScissor(GpuRect{0, 0, 4, 4});
    // No vertex buffer is bound, so the vertex shader has to place the three corners by itself.
    list->Draw(3, 1);
    // ReadTexture is told that the target is in the copy source state, so the list must leave it
    // there.
    list->Transition(target.get(), GpuState::kRenderTarget, GpuState::kCopySource);
    ASSERT_FALSE(GpuFailed(list->Close()));
    GpuCommandList* lists[] = {list.get()};
    ASSERT_FALSE(GpuFailed(gpu->ExecuteCommandLists(lists, 1)));
    // The list, heaps and textures belong to this pass of the loop and must not be destroyed while
    // the GPU still uses them.
    gpu->WaitIdle();
    std::vector<std::uint8_t> px;
    ASSERT_FALSE(GpuFailed(gpu->ReadTexture(target.get(), GpuState::kCopySource, &px)));
    ASSERT_EQ(px.size(), 64u);
    // Bytes 20 to 23 are pixel 5, at x 1, y 1 of the 4 by 4 target. The expected colours are grey,
    // so the order of red and blue in memory does not matter.
    EXPECT_TRUE(Near(Rgba{px[20], px[21], px[22], px[23]}, Rgba{c.want, c.want, c.want, 255}))
        << "y " << int(c.y) << " space " << c.space;
  }
}

}  // namespace
}  // namespace torvex::test
