// The GPU layer while the device is still busy: objects released, and a
// list reset, while a long draw that uses them runs on the software
// rasteriser (validation layer on, which must stay silent). The draw's
// pixel shader loops long enough that the device is still at work when the
// test goes on; each case checks that it was.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/gpu.h"
#include "platform/shader_compiler.h"

namespace torvex {
namespace {

// A full-screen triangle whose pixels each run a long loop over a texture
// texel and a structured-buffer value, tinted by root constants.
constexpr const char* kLongShader = R"(
cbuffer Loop : register(b0) { float4 gLoop; };
StructuredBuffer<float4> gValues : register(t1);
Texture2D gTexture : register(t0);
SamplerState gSampler : register(s0);
float4 VSFull(uint id : SV_VertexID) : SV_Position {
  float2 p = float2((id << 1) & 2, id & 2);
  return float4(p * 2 - 1, 0, 1);
}
float4 PSMain(float4 pos : SV_Position) : SV_Target {
  float v = 0;
  for (int i = 0; i < (int)gLoop.x; ++i) v = frac(v * 1.37 + sin(pos.x * 0.01 + i) + gValues[0].x);
  return gTexture.Sample(gSampler, float2(0.5, 0.5)) * gLoop.y + v * gLoop.z;
}
)";

struct BusyScene {
  std::unique_ptr<GpuFactory> factory;
  std::unique_ptr<GpuDevice> device;
  std::unique_ptr<GpuRootSignature> root;
  std::unique_ptr<GpuPipelineState> pipeline;
  std::unique_ptr<GpuDescriptorHeap> srv, samplers;
  GpuTexturePtr texture, target;
  GpuBufferPtr values;
  std::unique_ptr<GpuCommandList> list;
  std::unique_ptr<GpuFence> fence;
};

// Everything for the long draw into a 512 x 512 target; false without a device.
bool MakeBusyScene(BusyScene* s) {
  if (GpuFailed(CreateGpuFactory(true, &s->factory))) return false;
  GpuAdapterDesc adapter;
  if (GpuFailed(s->factory->EnumWarpAdapter(&adapter)) || GpuFailed(s->factory->CreateDevice(adapter, &s->device))) {
    return false;
  }
  GpuDevice* d = s->device.get();
  GpuRootSignatureDesc root;
  root.params = {{GpuRootParamKind::kConstants, 0, 4, GpuVisibility::kPixel},
                 {GpuRootParamKind::kStructuredBuffer, 1, 0, GpuVisibility::kPixel},
                 {GpuRootParamKind::kTextureTable, 0, 0, GpuVisibility::kPixel, 1},
                 {GpuRootParamKind::kSamplerTable, 0, 0, GpuVisibility::kPixel, 1}};
  std::string error;
  EXPECT_FALSE(GpuFailed(d->CreateRootSignature(root, &s->root, &error))) << error;
  const HlslCompileResult vs = CompileHlsl(kLongShader, "long.hlsl", "VSFull", "vs_5_0", 0, nullptr);
  const HlslCompileResult ps = CompileHlsl(kLongShader, "long.hlsl", "PSMain", "ps_5_0", 0, nullptr);
  EXPECT_TRUE(vs.ok && ps.ok) << vs.messages << ps.messages;
  GpuPipelineDesc pd;
  pd.root_signature = s->root.get();
  pd.vertex_spirv = &vs.spirv;
  pd.vertex_entry = "VSFull";
  pd.pixel_spirv = &ps.spirv;
  pd.pixel_entry = "PSMain";
  pd.target_format = GpuFormat::kB8G8R8A8Unorm;
  EXPECT_FALSE(GpuFailed(d->CreatePipelineState(pd, &s->pipeline)));
  GpuTextureDesc td;
  td.width = td.height = 1;
  td.format = GpuFormat::kB8G8R8A8Unorm;
  td.initial_state = GpuState::kCopyDest;
  const std::uint8_t white[4] = {255, 255, 255, 255};
  EXPECT_FALSE(GpuFailed(d->CreateTexture(td, &s->texture)));
  EXPECT_FALSE(GpuFailed(d->UploadTexture(s->texture.get(), GpuState::kCopyDest, white, 4, GpuState::kShaderResource)));
  td.width = td.height = 512;
  td.render_target = true;
  td.initial_state = GpuState::kRenderTarget;
  EXPECT_FALSE(GpuFailed(d->CreateTexture(td, &s->target)));
  EXPECT_FALSE(GpuFailed(d->CreateBuffer(GpuBufferKind::kUpload, 256, &s->values)));
  if (s->values) std::memset(s->values->Data(), 0, 256);
  EXPECT_FALSE(GpuFailed(d->CreateDescriptorHeap(GpuHeapKind::kTextures, 1, &s->srv)));
  EXPECT_FALSE(GpuFailed(d->CreateDescriptorHeap(GpuHeapKind::kSamplers, 1, &s->samplers)));
  if (s->srv) s->srv->SetTextureView(0, s->texture.get(), GpuFormat::kUnknown);
  if (s->samplers) s->samplers->SetSampler(0, GpuSamplerDesc{});
  EXPECT_FALSE(GpuFailed(d->CreateCommandList(&s->list)));
  EXPECT_FALSE(GpuFailed(d->CreateFence(0, &s->fence)));
  return s->root && s->pipeline && s->texture && s->target && s->values && s->srv && s->samplers && s->list &&
         s->fence;
}

// Records the draw: `iterations` rounds a pixel, then the texture's white
// times `weight` (the loop's value adds almost nothing).
void RecordLongDraw(BusyScene* s, float iterations, float weight) {
  GpuCommandList* list = s->list.get();
  list->SetRenderTarget(s->target.get());
  list->SetViewport(GpuViewport{0, 0, 512, 512, 0, 1});
  list->SetScissor(GpuRect{0, 0, 512, 512});
  list->SetDescriptorHeaps(s->srv.get(), s->samplers.get());
  list->SetGraphicsRootSignature(s->root.get());
  list->SetPipelineState(s->pipeline.get());
  const float loop[4] = {iterations, weight, 1.0f / 4096, 0};
  list->SetGraphicsRoot32BitConstants(0, 4, loop, 0);
  list->SetGraphicsRootShaderResourceView(1, s->values.get(), 0, 256);
  list->SetGraphicsRootDescriptorTable(2, 0);
  list->SetGraphicsRootDescriptorTable(3, 0);
  list->Draw(3, 1);
}

// Submits the list and signals the fence to `value`.
void Submit(BusyScene* s, std::uint64_t value) {
  ASSERT_FALSE(GpuFailed(s->list->Close()));
  GpuCommandList* lists[] = {s->list.get()};
  ASSERT_FALSE(GpuFailed(s->device->ExecuteCommandLists(lists, 1)));
  ASSERT_FALSE(GpuFailed(s->device->Signal(s->fence.get(), value)));
}

constexpr float kLongLoop = 1000;  // a tenth of a second and more of the software device's work

// Records and submits the long draw (fence value 1) from a reset list; the
// device must still be at it when this returns.
void StartLongDraw(BusyScene* s, float weight) {
  ASSERT_FALSE(GpuFailed(s->list->Reset()));
  RecordLongDraw(s, kLongLoop, weight);
  ASSERT_NO_FATAL_FAILURE(Submit(s, 1));
  ASSERT_LT(s->fence->GetCompletedValue(), 1u) << "the long draw must still run when the test goes on";
}

// Dropping every object the running draw reads (its target, texture,
// buffer, heaps, root signature, pipeline, list and the fence it will
// signal) keeps them for the device: no validation message, no crash, and
// the device finishes the draw.
TEST(GpuBusyDeviceTest, ObjectsReleasedWhileADrawUsesThemStayUntilItHasRun) {
  BusyScene s;
  if (!MakeBusyScene(&s)) GTEST_SKIP() << "no Vulkan device";
  ASSERT_NO_FATAL_FAILURE(StartLongDraw(&s, 1));
  s.list.reset();
  s.pipeline.reset();
  s.root.reset();
  s.srv.reset();
  s.samplers.reset();
  s.texture.reset();
  s.values.reset();
  s.target.reset();
  s.fence.reset();
  s.device->WaitIdle();
  EXPECT_EQ(s.device->ValidationMessageCount(), 0u);
  // The device goes last, with anything still held for it.
  s.device.reset();
}

// A list whose submission still runs is reset only once it has run: the
// second recording cannot overwrite the commands or constants the device
// still reads, and the picture is the second draw's.
TEST(GpuBusyDeviceTest, ResettingAListThatStillRunsWaitsForIt) {
  BusyScene s;
  if (!MakeBusyScene(&s)) GTEST_SKIP() << "no Vulkan device";
  ASSERT_NO_FATAL_FAILURE(StartLongDraw(&s, 0));
  ASSERT_FALSE(GpuFailed(s.list->Reset()));
  EXPECT_GE(s.fence->GetCompletedValue(), 1u) << "the reset waited for the first submission";
  RecordLongDraw(&s, 1, 1);
  s.list->Transition(s.target.get(), GpuState::kRenderTarget, GpuState::kShaderResource);
  ASSERT_NO_FATAL_FAILURE(Submit(&s, 2));
  std::vector<std::uint8_t> px;
  ASSERT_FALSE(GpuFailed(s.device->ReadTexture(s.target.get(), GpuState::kShaderResource, &px)));
  ASSERT_EQ(px.size(), 512u * 512u * 4u);
  EXPECT_EQ(px[(256 * 512 + 256) * 4 + 1], 255) << "the second draw's white";
  EXPECT_EQ(s.device->ValidationMessageCount(), 0u);
}

// A wait that outlasts its patience says so once and goes on to the end; a
// bounded wait on the same fence only times out.
TEST(GpuBusyDeviceTest, WaitingUntilReachedOutlastsItsPatience) {
  BusyScene s;
  if (!MakeBusyScene(&s)) GTEST_SKIP() << "no Vulkan device";
  ASSERT_NO_FATAL_FAILURE(StartLongDraw(&s, 1));
  EXPECT_EQ(s.fence->WaitFor(1, 1), GpuWaitResult::kTimedOut);
  int slow = 0;
  EXPECT_TRUE(WaitForFenceUntilReached(s.fence.get(), 1, 1, [&slow] { ++slow; }));
  EXPECT_EQ(slow, 1);
  EXPECT_GE(s.fence->GetCompletedValue(), 1u);
  EXPECT_EQ(s.fence->WaitFor(1, 0), GpuWaitResult::kReached);
  EXPECT_EQ(s.device->ValidationMessageCount(), 0u);
}

}  // namespace
}  // namespace torvex
