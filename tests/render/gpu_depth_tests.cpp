// The GPU layer's pieces for 3D drawing on the software rasteriser, with the
// validation layer on: vertex and index buffers through an input layout,
// root views, depth testing, culling and winding, multisampled targets and
// their resolve, mipmapped textures, comparison sampling and depth bias and
// clamping. Every case reads the pixels back.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/gpu.h"
#include "platform/shader_compiler.h"

namespace torvex {
namespace {

struct GpuFixture {
  std::unique_ptr<GpuFactory> factory;
  std::unique_ptr<GpuDevice> device;
  bool Open() {
    if (GpuFailed(CreateGpuFactory(true, &factory))) return false;
    GpuAdapterDesc desc;
    if (GpuFailed(factory->EnumWarpAdapter(&desc))) return false;
    return !GpuFailed(factory->CreateDevice(desc, &device));
  }
};

std::vector<std::uint32_t> Spirv(const char* source, const char* entry, const char* profile) {
  const HlslCompileResult r = CompileHlsl(source, "test.hlsl", entry, profile, 0, nullptr);
  EXPECT_TRUE(r.ok) << entry << ": " << r.messages;
  return r.spirv;
}

GpuTexturePtr Texture(GpuDevice* device, std::uint32_t w, std::uint32_t h, GpuFormat format, GpuState state,
                      std::uint32_t samples = 1, std::uint32_t mips = 1) {
  GpuTextureDesc d;
  d.width = w;
  d.height = h;
  d.format = format;
  d.render_target = format != GpuFormat::kD32Float;
  d.initial_state = state;
  d.sample_count = samples;
  d.mip_levels = mips;
  GpuTexturePtr t;
  EXPECT_FALSE(GpuFailed(device->CreateTexture(d, &t)));
  return t;
}

void RunList(GpuDevice* device, GpuCommandList* list) {
  ASSERT_FALSE(GpuFailed(list->Close()));
  GpuCommandList* lists[] = {list};
  ASSERT_FALSE(GpuFailed(device->ExecuteCommandLists(lists, 1)));
  device->WaitIdle();
}

std::uint32_t PixelAt(const std::vector<std::uint8_t>& px, std::uint32_t width, std::uint32_t x, std::uint32_t y) {
  std::uint32_t v = 0;
  std::memcpy(&v, &px[(static_cast<std::size_t>(y) * width + x) * 4], 4);
  return v;
}

// Positions from a vertex buffer, moved and coloured per instance from a
// structured buffer, tinted by a root constant buffer.
constexpr const char* kInstancedShader = R"(
cbuffer Tint : register(b0) { float4 gTint; };
struct Inst { float4 offset; float4 colour; };
StructuredBuffer<Inst> gInstances : register(t0);
struct VSIn { float3 pos : POSITION; float4 colour : COLOR0; uint id : SV_InstanceID; };
struct VSOut { float4 pos : SV_Position; float4 colour : COLOR0; };
VSOut VSMain(VSIn v) {
  VSOut o;
  Inst inst = gInstances[v.id];
  o.pos = float4(v.pos + inst.offset.xyz, 1);
  o.colour = v.colour * inst.colour * gTint;
  return o;
}
float4 PSMain(VSOut v) : SV_Target { return v.colour; }
)";

struct Vertex {
  float x, y, z;
  std::uint8_t rgba[4];
};

struct InstancedScene {
  std::unique_ptr<GpuRootSignature> root;
  std::vector<std::uint32_t> vs, ps;
  GpuBufferPtr buffer;  // vertices at 0, indices at 256, instances at 512, tint at 768
};

bool MakeInstancedScene(GpuDevice* device, InstancedScene* s) {
  GpuRootSignatureDesc root;
  root.params = {{GpuRootParamKind::kConstantBuffer, 0, 0, GpuVisibility::kVertex},
                 {GpuRootParamKind::kStructuredBuffer, 0, 0, GpuVisibility::kVertex}};
  std::string error;
  if (GpuFailed(device->CreateRootSignature(root, &s->root, &error))) return false;
  s->vs = Spirv(kInstancedShader, "VSMain", "vs_5_0");
  s->ps = Spirv(kInstancedShader, "PSMain", "ps_5_0");
  if (GpuFailed(device->CreateBuffer(GpuBufferKind::kUpload, 1024, &s->buffer))) return false;
  // A quad over the left half of the target, counter-clockwise as seen
  // (clip-space Y up).
  const Vertex vertices[4] = {{-1, -1, 0, {255, 255, 255, 255}},
                              {0, -1, 0, {255, 255, 255, 255}},
                              {0, 1, 0, {255, 255, 255, 255}},
                              {-1, 1, 0, {255, 255, 255, 255}}};
  const std::uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
  std::uint8_t* data = s->buffer->Data();
  std::memcpy(data, vertices, sizeof(vertices));
  std::memcpy(data + 256, indices, sizeof(indices));
  // Instance 0: red, moved right and near (depth 0.3); instance 1: green,
  // over both halves' left side and farther (0.6), drawn second.
  const float instances[3][8] = {{1, 0, 0.3f, 0, 1, 0, 0, 1}, {0, 0, 0.6f, 0, 0, 1, 0, 1}, {1, 0, 0.6f, 0, 0, 1, 0, 1}};
  std::memcpy(data + 512, instances, sizeof(instances));
  const float tint[4] = {1, 1, 1, 1};
  std::memcpy(data + 768, tint, sizeof(tint));
  return true;
}

std::unique_ptr<GpuPipelineState> InstancedPipeline(GpuDevice* device, const InstancedScene& s, GpuCull cull,
                                                    bool ccw_front, std::uint32_t samples = 1) {
  GpuPipelineDesc d;
  d.root_signature = s.root.get();
  d.vertex_spirv = &s.vs;
  d.vertex_entry = "VSMain";
  d.pixel_spirv = &s.ps;
  d.pixel_entry = "PSMain";
  d.target_format = GpuFormat::kB8G8R8A8Unorm;
  d.input_layout = {{GpuVertexFormat::kFloat3, 0}, {GpuVertexFormat::kUnorm8x4, 12}};
  d.input_stride = 16;
  d.cull = cull;
  d.front_counter_clockwise = ccw_front;
  d.depth_format = GpuFormat::kD32Float;
  d.depth_test = d.depth_write = true;
  d.sample_count = samples;
  std::unique_ptr<GpuPipelineState> p;
  EXPECT_FALSE(GpuFailed(device->CreatePipelineState(d, &p)));
  return p;
}

void RecordInstanced(GpuCommandList* list, const InstancedScene& s, const GpuPipelineState* pipeline,
                     GpuTexture* colour, GpuTexture* depth, std::uint32_t first_instance, std::uint32_t count) {
  list->SetRenderTargets(colour, depth);
  const float clear[4] = {0, 0, 0, 0};
  list->ClearRenderTarget(colour, clear);
  list->ClearDepthStencilView(depth, 1.0f);
  list->SetViewport(GpuViewport{0, 0, static_cast<float>(colour->Width()), static_cast<float>(colour->Height()), 0, 1});
  list->SetScissor(GpuRect{0, 0, static_cast<std::int32_t>(colour->Width()), static_cast<std::int32_t>(colour->Height())});
  list->SetGraphicsRootSignature(s.root.get());
  list->SetPipelineState(pipeline);
  list->SetGraphicsRootConstantBufferView(0, s.buffer.get(), 768, 16);
  list->SetGraphicsRootShaderResourceView(1, s.buffer.get(), 512, 96);
  list->SetVertexBuffer(s.buffer.get(), 0, 16);
  list->SetIndexBuffer(s.buffer.get(), 256, false);
  list->DrawIndexedInstanced(6, count, 0, 0, first_instance);
}

// Timestamps around a list's draws come back in order; the pipeline
// statistics of the draws count the triangles the clipper passed on and the
// fragments shaded (at least one a covered pixel: the software device
// shades whole blocks; twice as many for two instances side by side as for
// one), and the occlusion count the pixels that passed the depth test
// exactly. A heap of no queries, or of too many, is refused.
TEST(GpuDepthTest, QueriesTimeTheDrawsAndCountTheirTrianglesAndFragments) {
  GpuFixture f;
  if (!f.Open()) GTEST_SKIP() << "no Vulkan device";
  std::unique_ptr<GpuQueryHeap> times, stats, passed, none;
  EXPECT_EQ(f.device->CreateQueryHeap(GpuQueryKind::kTimestamp, 0, &none), kGpuInvalidArg);
  EXPECT_EQ(f.device->CreateQueryHeap(GpuQueryKind::kTimestamp, kGpuMaxQueries + 1, &none), kGpuInvalidArg);
  if (GpuFailed(f.device->CreateQueryHeap(GpuQueryKind::kTimestamp, 2, &times)) ||
      GpuFailed(f.device->CreateQueryHeap(GpuQueryKind::kPipelineStatistics, 1, &stats)) ||
      GpuFailed(f.device->CreateQueryHeap(GpuQueryKind::kOcclusion, 1, &passed))) {
    GTEST_SKIP() << "the device has no queries";
  }
  InstancedScene s;
  ASSERT_TRUE(MakeInstancedScene(f.device.get(), &s));
  auto colour = Texture(f.device.get(), 8, 4, GpuFormat::kB8G8R8A8Unorm, GpuState::kRenderTarget);
  auto depth = Texture(f.device.get(), 8, 4, GpuFormat::kD32Float, GpuState::kDepthWrite);
  auto pipeline = InstancedPipeline(f.device.get(), s, GpuCull::kNone, true);
  ASSERT_TRUE(pipeline);
  std::unique_ptr<GpuCommandList> list;
  ASSERT_FALSE(GpuFailed(f.device->CreateCommandList(&list)));
  std::uint64_t fragments[2] = {0, 0};
  for (std::uint32_t instances = 1; instances <= 2; ++instances) {
    ASSERT_FALSE(GpuFailed(list->Reset()));
    list->ResetQueries(times.get(), 0, 2);
    list->ResetQueries(stats.get(), 0, 1);
    list->ResetQueries(passed.get(), 0, 1);
    list->WriteTimestamp(times.get(), 0);
    list->BeginQuery(stats.get(), 0);
    list->BeginQuery(passed.get(), 0);
    RecordInstanced(list.get(), s, pipeline.get(), colour.get(), depth.get(), 0, instances);
    list->EndQuery(passed.get(), 0);
    list->EndQuery(stats.get(), 0);
    list->WriteTimestamp(times.get(), 1);
    ASSERT_NO_FATAL_FAILURE(RunList(f.device.get(), list.get()));
    std::vector<double> ns;
    ASSERT_TRUE(times->ReadTimestamps(0, 2, &ns)) << instances;
    ASSERT_EQ(ns.size(), 2u);
    EXPECT_LE(ns[0], ns[1]);
    std::vector<GpuPipelineStatistics> counted;
    ASSERT_TRUE(stats->ReadStatistics(0, 1, &counted)) << instances;
    EXPECT_EQ(counted[0].clipping_primitives, 2u * instances) << "quads of two triangles";
    fragments[instances - 1] = counted[0].fragment_invocations;
    std::vector<std::uint64_t> pixels;
    ASSERT_TRUE(passed->ReadCounts(0, 1, &pixels));
    EXPECT_EQ(pixels[0], 16u * instances);
  }
  EXPECT_GE(fragments[0], 16u) << "a quad over half of the 8 x 4 target";
  EXPECT_EQ(fragments[1], 2 * fragments[0]);
  std::vector<double> ns;
  EXPECT_FALSE(times->ReadTimestamps(1, 2, &ns)) << "past the heap";
  std::vector<GpuPipelineStatistics> counted;
  EXPECT_FALSE(times->ReadStatistics(0, 1, &counted)) << "not a statistics heap";
  EXPECT_EQ(f.device->ValidationMessageCount(), 0u);
}

TEST(GpuDepthTest, IndexedInstancesKeepTheNearestAndCullByWinding) {
  GpuFixture f;
  if (!f.Open()) GTEST_SKIP() << "no Vulkan device";
  InstancedScene s;
  ASSERT_TRUE(MakeInstancedScene(f.device.get(), &s));
  auto colour = Texture(f.device.get(), 8, 4, GpuFormat::kB8G8R8A8Unorm, GpuState::kRenderTarget);
  auto depth = Texture(f.device.get(), 8, 4, GpuFormat::kD32Float, GpuState::kDepthWrite);
  std::unique_ptr<GpuCommandList> list;
  ASSERT_FALSE(GpuFailed(f.device->CreateCommandList(&list)));
  struct Case {
    const char* what;
    GpuCull cull;
    bool ccw_front;
    std::uint32_t left, right;  // B G R A as one little-endian value
  };
  const Case cases[] = {
      // Red (near) drawn first on the right keeps its place before the
      // farther green; green alone covers the left.
      {"no culling", GpuCull::kNone, false, 0xFF00FF00u, 0xFFFF0000u},
      {"back faces culled, counter-clockwise front", GpuCull::kBack, true, 0xFF00FF00u, 0xFFFF0000u},
      {"front faces culled, counter-clockwise front", GpuCull::kFront, true, 0, 0},
      {"back faces culled, clockwise front", GpuCull::kBack, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto pipeline = InstancedPipeline(f.device.get(), s, c.cull, c.ccw_front);
    ASSERT_FALSE(GpuFailed(list->Reset()));
    RecordInstanced(list.get(), s, pipeline.get(), colour.get(), depth.get(), 0, 3);
    list->Transition(colour.get(), GpuState::kRenderTarget, GpuState::kShaderResource);
    RunList(f.device.get(), list.get());
    std::vector<std::uint8_t> px;
    ASSERT_FALSE(GpuFailed(f.device->ReadTexture(colour.get(), GpuState::kShaderResource, &px)));
    for (std::uint32_t y = 0; y < 4; ++y) {
      EXPECT_EQ(PixelAt(px, 8, 1, y), c.left) << "row " << y;
      EXPECT_EQ(PixelAt(px, 8, 6, y), c.right) << "row " << y;
    }
    ASSERT_FALSE(GpuFailed(list->Reset()));
    list->Transition(colour.get(), GpuState::kShaderResource, GpuState::kRenderTarget);
    RunList(f.device.get(), list.get());
  }
  EXPECT_EQ(f.device->ValidationMessageCount(), 0u);
}

// Clip-space Y up reaches the target's first rows: a triangle above the
// middle lands in the top half of the picture read back.
TEST(GpuDepthTest, UpperHalfOfClipSpaceIsTheTopOfThePicture) {
  GpuFixture f;
  if (!f.Open()) GTEST_SKIP() << "no Vulkan device";
  InstancedScene s;
  ASSERT_TRUE(MakeInstancedScene(f.device.get(), &s));
  const Vertex upper[4] = {{-1, 0, 0, {255, 255, 255, 255}},
                           {1, 0, 0, {255, 255, 255, 255}},
                           {1, 1, 0, {255, 255, 255, 255}},
                           {-1, 1, 0, {255, 255, 255, 255}}};
  std::memcpy(s.buffer->Data(), upper, sizeof(upper));
  const float instance[8] = {0, 0, 0.5f, 0, 1, 1, 1, 1};
  std::memcpy(s.buffer->Data() + 512, instance, sizeof(instance));
  auto colour = Texture(f.device.get(), 4, 4, GpuFormat::kB8G8R8A8Unorm, GpuState::kRenderTarget);
  auto depth = Texture(f.device.get(), 4, 4, GpuFormat::kD32Float, GpuState::kDepthWrite);
  auto pipeline = InstancedPipeline(f.device.get(), s, GpuCull::kBack, true);
  std::unique_ptr<GpuCommandList> list;
  ASSERT_FALSE(GpuFailed(f.device->CreateCommandList(&list)));
  ASSERT_FALSE(GpuFailed(list->Reset()));
  RecordInstanced(list.get(), s, pipeline.get(), colour.get(), depth.get(), 0, 1);
  list->Transition(colour.get(), GpuState::kRenderTarget, GpuState::kShaderResource);
  RunList(f.device.get(), list.get());
  std::vector<std::uint8_t> px;
  ASSERT_FALSE(GpuFailed(f.device->ReadTexture(colour.get(), GpuState::kShaderResource, &px)));
  for (std::uint32_t y = 0; y < 4; ++y) EXPECT_EQ(PixelAt(px, 4, 2, y), y < 2 ? 0xFFFFFFFFu : 0u) << "row " << y;
  EXPECT_EQ(f.device->ValidationMessageCount(), 0u);
}

TEST(GpuDepthTest, MultisampledTargetResolvesEdgesToBlends) {
  GpuFixture f;
  if (!f.Open()) GTEST_SKIP() << "no Vulkan device";
  EXPECT_EQ(f.device->CheckMultisampleQualityLevels(GpuFormat::kB8G8R8A8Unorm, 4), 1u);
  EXPECT_EQ(f.device->CheckMultisampleQualityLevels(GpuFormat::kD32Float, 4), 1u);
  EXPECT_EQ(f.device->CheckMultisampleQualityLevels(GpuFormat::kB8G8R8A8Unorm, 3), 0u);
  EXPECT_EQ(f.device->CheckMultisampleQualityLevels(GpuFormat::kUnknown, 1), 0u);
  InstancedScene s;
  ASSERT_TRUE(MakeInstancedScene(f.device.get(), &s));
  // A triangle whose slanted edge cuts pixels of an 8 x 8 target.
  const Vertex tri[3] = {{-1, -1, 0, {255, 255, 255, 255}}, {1, -1, 0, {255, 255, 255, 255}},
                         {-1, 1, 0, {255, 255, 255, 255}}};
  std::memcpy(s.buffer->Data(), tri, sizeof(tri));
  const std::uint16_t indices[3] = {0, 1, 2};
  std::memcpy(s.buffer->Data() + 256, indices, sizeof(indices));
  const float instance[8] = {0, 0, 0.5f, 0, 1, 1, 1, 1};
  std::memcpy(s.buffer->Data() + 512, instance, sizeof(instance));
  auto msaa = Texture(f.device.get(), 8, 8, GpuFormat::kB8G8R8A8Unorm, GpuState::kRenderTarget, 4);
  auto depth = Texture(f.device.get(), 8, 8, GpuFormat::kD32Float, GpuState::kDepthWrite, 4);
  auto single = Texture(f.device.get(), 8, 8, GpuFormat::kB8G8R8A8Unorm, GpuState::kShaderResource);
  ASSERT_TRUE(msaa && depth && single);
  auto pipeline = InstancedPipeline(f.device.get(), s, GpuCull::kBack, true, 4);
  std::unique_ptr<GpuCommandList> list;
  ASSERT_FALSE(GpuFailed(f.device->CreateCommandList(&list)));
  ASSERT_FALSE(GpuFailed(list->Reset()));
  RecordInstanced(list.get(), s, pipeline.get(), msaa.get(), depth.get(), 0, 1);
  list->Transition(msaa.get(), GpuState::kRenderTarget, GpuState::kResolveSource);
  list->Transition(single.get(), GpuState::kShaderResource, GpuState::kResolveDest);
  list->ResolveSubresource(single.get(), msaa.get());
  list->Transition(single.get(), GpuState::kResolveDest, GpuState::kShaderResource);
  RunList(f.device.get(), list.get());
  std::vector<std::uint8_t> px;
  ASSERT_FALSE(GpuFailed(f.device->ReadTexture(single.get(), GpuState::kShaderResource, &px)));
  EXPECT_EQ(PixelAt(px, 8, 0, 7), 0xFFFFFFFFu);  // inside
  EXPECT_EQ(PixelAt(px, 8, 7, 0), 0u);           // outside
  int blended = 0;
  for (std::uint32_t i = 0; i < 8; ++i) {
    const std::uint8_t a = px[(static_cast<std::size_t>(i) * 8 + i) * 4 + 3];
    if (a > 0 && a < 255) ++blended;
  }
  EXPECT_EQ(blended, 8) << "the edge halves every pixel of the diagonal";
  EXPECT_EQ(f.device->ValidationMessageCount(), 0u);
}

// Reads one level of a mipmapped texture and compares references against a
// depth texture, one output pixel per case.
constexpr const char* kSamplingShader = R"(
Texture2D gColour : register(t0);
Texture2D<float> gDepth : register(t1);
SamplerState gLinear : register(s0);
SamplerComparisonState gCompare : register(s1);
struct VSOut { float4 pos : SV_Position; float2 uv : TEXCOORD0; };
VSOut VSFull(uint id : SV_VertexID) {
  VSOut o;
  float2 uv = float2((id << 1) & 2, id & 2);
  o.pos = float4(uv.x * 2 - 1, 1 - uv.y * 2, 0, 1);
  o.uv = uv;
  return o;
}
float4 PSMain(VSOut v) : SV_Target {
  uint x = (uint)v.pos.x;
  if (x == 0) return gColour.SampleLevel(gLinear, float2(0.5, 0.5), 0);
  if (x == 1) return gColour.SampleLevel(gLinear, float2(0.5, 0.5), 2);
  float reference = x == 2 ? 0.4 : 0.6;
  float lit = gDepth.SampleCmpLevelZero(gCompare, float2(0.5, 0.5), reference);
  return float4(lit, lit, lit, 1);
}
)";

TEST(GpuDepthTest, MipLevelsAverageAndComparisonSamplesTestTheDepth) {
  GpuFixture f;
  if (!f.Open()) GTEST_SKIP() << "no Vulkan device";
  // 4 x 4: left half white, right half black, so level 2 (1 x 1) is grey.
  std::vector<std::uint8_t> pixels(4 * 4 * 4, 0);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 2; ++x) std::memset(&pixels[(y * 4 + x) * 4], 255, 4);
    for (int x = 2; x < 4; ++x) pixels[(y * 4 + x) * 4 + 3] = 255;
  }
  GpuTextureDesc td;
  td.width = td.height = 4;
  td.format = GpuFormat::kB8G8R8A8Unorm;
  td.initial_state = GpuState::kCopyDest;
  td.mip_levels = 8;  // more than a 4 x 4 texture has: three are made
  GpuTexturePtr colour;
  ASSERT_FALSE(GpuFailed(f.device->CreateTexture(td, &colour)));
  ASSERT_FALSE(GpuFailed(
      f.device->UploadTexture(colour.get(), GpuState::kCopyDest, pixels.data(), 16, GpuState::kShaderResource)));
  auto depth = Texture(f.device.get(), 2, 2, GpuFormat::kD32Float, GpuState::kDepthWrite);
  auto target = Texture(f.device.get(), 4, 1, GpuFormat::kB8G8R8A8Unorm, GpuState::kRenderTarget);

  GpuRootSignatureDesc root;
  root.params = {{GpuRootParamKind::kTextureTable, 0, 0, GpuVisibility::kPixel, 2},
                 {GpuRootParamKind::kSamplerTable, 0, 0, GpuVisibility::kPixel, 2}};
  std::unique_ptr<GpuRootSignature> sig;
  std::string error;
  ASSERT_FALSE(GpuFailed(f.device->CreateRootSignature(root, &sig, &error))) << error;
  std::unique_ptr<GpuDescriptorHeap> srv, samplers;
  ASSERT_FALSE(GpuFailed(f.device->CreateDescriptorHeap(GpuHeapKind::kTextures, 2, &srv)));
  ASSERT_FALSE(GpuFailed(f.device->CreateDescriptorHeap(GpuHeapKind::kSamplers, 2, &samplers)));
  ASSERT_TRUE(srv->SetTextureView(0, colour.get(), GpuFormat::kUnknown));
  ASSERT_TRUE(srv->SetTextureView(1, depth.get(), GpuFormat::kUnknown));
  GpuSamplerDesc linear;
  linear.mipmaps = true;
  GpuSamplerDesc compare;
  compare.comparison = true;
  compare.address = GpuAddress::kBorder;
  compare.border_transparent_black = false;
  ASSERT_TRUE(samplers->SetSampler(0, linear));
  ASSERT_TRUE(samplers->SetSampler(1, compare));
  const auto vs = Spirv(kSamplingShader, "VSFull", "vs_5_0");
  const auto ps = Spirv(kSamplingShader, "PSMain", "ps_5_0");
  GpuPipelineDesc d;
  d.root_signature = sig.get();
  d.vertex_spirv = &vs;
  d.vertex_entry = "VSFull";
  d.pixel_spirv = &ps;
  d.pixel_entry = "PSMain";
  d.target_format = GpuFormat::kB8G8R8A8Unorm;
  std::unique_ptr<GpuPipelineState> pipeline;
  ASSERT_FALSE(GpuFailed(f.device->CreatePipelineState(d, &pipeline)));

  std::unique_ptr<GpuCommandList> list;
  ASSERT_FALSE(GpuFailed(f.device->CreateCommandList(&list)));
  ASSERT_FALSE(GpuFailed(list->Reset()));
  list->SetRenderTargets(nullptr, depth.get());
  list->ClearDepthStencilView(depth.get(), 0.5f);
  list->Transition(depth.get(), GpuState::kDepthWrite, GpuState::kShaderResource);
  list->SetRenderTarget(target.get());
  list->SetViewport(GpuViewport{0, 0, 4, 1, 0, 1});
  list->SetScissor(GpuRect{0, 0, 4, 1});
  list->SetDescriptorHeaps(srv.get(), samplers.get());
  list->SetGraphicsRootSignature(sig.get());
  list->SetPipelineState(pipeline.get());
  list->SetGraphicsRootDescriptorTable(0, 0);
  list->SetGraphicsRootDescriptorTable(1, 0);
  list->Draw(3, 1);
  list->Transition(target.get(), GpuState::kRenderTarget, GpuState::kShaderResource);
  RunList(f.device.get(), list.get());
  std::vector<std::uint8_t> px;
  ASSERT_FALSE(GpuFailed(f.device->ReadTexture(target.get(), GpuState::kShaderResource, &px)));
  // Level 0 at the centre blends the two middle columns as well; level 2
  // holds the whole picture's mean. Both are mid grey, level 2 from the
  // filtered chain.
  EXPECT_NEAR(px[1 * 4 + 2], 128, 2);
  EXPECT_NEAR(px[0 * 4 + 2], 128, 2);
  EXPECT_EQ(PixelAt(px, 4, 2, 0), 0xFFFFFFFFu) << "0.4 <= 0.5 passes";
  EXPECT_EQ(PixelAt(px, 4, 3, 0), 0xFF000000u) << "0.6 > 0.5 fails";
  EXPECT_EQ(f.device->ValidationMessageCount(), 0u);
}

// A depth-only pipeline: the constant bias moves the written depth, and
// with depth clipping off a triangle in front of the near plane is clamped
// to it instead of vanishing.
TEST(GpuDepthTest, DepthOnlyPassAppliesBiasAndClamp) {
  GpuFixture f;
  if (!f.Open()) GTEST_SKIP() << "no Vulkan device";
  InstancedScene s;
  ASSERT_TRUE(MakeInstancedScene(f.device.get(), &s));
  const Vertex quad[4] = {{-1, -1, 0, {}}, {1, -1, 0, {}}, {1, 1, 0, {}}, {-1, 1, 0, {}}};
  std::memcpy(s.buffer->Data(), quad, sizeof(quad));
  struct Case {
    const char* what;
    float z;
    std::int32_t bias;
    bool clip;
    float low, high;  // the depth read back lies within
  };
  const Case cases[] = {
      {"no bias", 0.5f, 0, true, 0.5f, 0.5f},
      {"constant bias", 0.5f, 1000, true, 0.50005f, 0.5002f},
      {"in front of the near plane, clipped", -0.5f, 0, true, 0.7f, 0.7f},
      {"in front of the near plane, clamped", -0.5f, 0, false, 0.0f, 0.0f},
  };
  auto depth = Texture(f.device.get(), 4, 4, GpuFormat::kD32Float, GpuState::kDepthWrite);
  std::unique_ptr<GpuCommandList> list;
  ASSERT_FALSE(GpuFailed(f.device->CreateCommandList(&list)));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const float instance[8] = {0, 0, c.z, 0, 1, 1, 1, 1};
    std::memcpy(s.buffer->Data() + 512, instance, sizeof(instance));
    GpuPipelineDesc d;
    d.root_signature = s.root.get();
    d.vertex_spirv = &s.vs;
    d.vertex_entry = "VSMain";
    d.target_format = GpuFormat::kUnknown;
    d.input_layout = {{GpuVertexFormat::kFloat3, 0}, {GpuVertexFormat::kUnorm8x4, 12}};
    d.input_stride = 16;
    d.depth_format = GpuFormat::kD32Float;
    d.depth_test = d.depth_write = true;
    d.depth_func = GpuCompare::kAlways;
    d.depth_bias = c.bias;
    d.depth_clip = c.clip;
    std::unique_ptr<GpuPipelineState> pipeline;
    ASSERT_FALSE(GpuFailed(f.device->CreatePipelineState(d, &pipeline)));
    ASSERT_FALSE(GpuFailed(list->Reset()));
    list->SetRenderTargets(nullptr, depth.get());
    list->ClearDepthStencilView(depth.get(), 0.7f);
    list->SetViewport(GpuViewport{0, 0, 4, 4, 0, 1});
    list->SetScissor(GpuRect{0, 0, 4, 4});
    list->SetGraphicsRootSignature(s.root.get());
    list->SetPipelineState(pipeline.get());
    list->SetGraphicsRootConstantBufferView(0, s.buffer.get(), 768, 16);
    list->SetGraphicsRootShaderResourceView(1, s.buffer.get(), 512, 32);
    list->SetVertexBuffer(s.buffer.get(), 0, 16);
    list->SetIndexBuffer(s.buffer.get(), 256, false);
    list->DrawIndexedInstanced(6, 1, 0, 0, 0);
    list->Transition(depth.get(), GpuState::kDepthWrite, GpuState::kShaderResource);
    RunList(f.device.get(), list.get());
    std::vector<std::uint8_t> px;
    ASSERT_FALSE(GpuFailed(f.device->ReadTexture(depth.get(), GpuState::kShaderResource, &px)));
    float value = 0;
    std::memcpy(&value, &px[(1 * 4 + 1) * 4], 4);
    EXPECT_GE(value, c.low);
    EXPECT_LE(value, c.high);
    ASSERT_FALSE(GpuFailed(list->Reset()));
    list->Transition(depth.get(), GpuState::kShaderResource, GpuState::kDepthWrite);
    RunList(f.device.get(), list.get());
  }
  EXPECT_EQ(f.device->ValidationMessageCount(), 0u);
}

}  // namespace
}  // namespace torvex
