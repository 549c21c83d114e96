#include "runtime/scene3d/gpu_renderer3d.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/debug_output.h"
#include "runtime/render/render_core.h"

namespace vk3d {

using torvex::DebugOut;
using torvex::GpuFailed;
using torvex::GpuFormat;
using torvex::GpuState;

Dx12Renderer3D::~Dx12Renderer3D() {
  Shutdown();
  ReleaseGpuObjects();
  if (m_listening != nullptr) m_listening->RemoveDeviceReleaseListener(this);
}

torvex::GpuTexturePtr Dx12Renderer3D::MakeTexture(int width, int height, GpuFormat format, int samples,
                                                  GpuState state, bool target) {
  torvex::GpuTextureDesc d;
  d.width = static_cast<std::uint32_t>(width);
  d.height = static_cast<std::uint32_t>(height);
  d.format = format;
  d.render_target = target;
  d.sample_count = static_cast<std::uint32_t>(std::max(samples, 1));
  d.initial_state = state;
  torvex::GpuTexturePtr texture;
  if (m_device == nullptr || GpuFailed(m_device->CreateTexture(d, &texture))) return nullptr;
  return texture;
}

bool Dx12Renderer3D::Initialize(torvex::RenderCore* core) {
  // Pipelines made ahead on this device are all the renderer holds yet.
  const bool warmed = FinishPipelineWarmUp(core != nullptr ? core->GetD3D12Device() : nullptr);
  if (!warmed) Shutdown();
  m_core = core;
  if (core == nullptr) return false;
  m_device = core->GetD3D12Device();
  if (m_device == nullptr) {
    DebugOut("[Renderer3D] デバイスがまだ無い（3D は待機）\n");
    m_core = nullptr;
    return false;
  }
  // Nothing made on the device may outlive it: a recovery drops the GPU
  // objects here, and the view abandons the rest when it sees the new
  // device generation.
  if (m_listening != nullptr) m_listening->RemoveDeviceReleaseListener(this);
  core->AddDeviceReleaseListener(this, [this] { OnDeviceRelease(); });
  m_listening = core;
  m_gpu_lost = false;
  m_slow_logged = false;
  if (CreateDeviceObjects() && (warmed || CreatePipelines())) {
    m_ready = true;
    DebugOut("[Renderer3D] 準備できた（DirectX 12）\n");
    return true;
  }
  Shutdown();
  return false;
}

bool Dx12Renderer3D::CreateDeviceObjects() {
  for (auto& list : m_lists) {
    list.reset();
    if (GpuFailed(m_device->CreateCommandList(&list))) return false;
  }
  m_frame_fence = {};
  m_frame_index = 0;
  m_fence_value = 0;
  if (GpuFailed(m_device->CreateFence(0, &m_fence))) return false;
  m_upload.reset();
  m_upload_per_frame = kUploadPerFrame;
  m_descriptors_per_frame = kDescriptorsPerFrame;
  if (GpuFailed(m_device->CreateBuffer(torvex::GpuBufferKind::kUpload, 3 * m_upload_per_frame, &m_upload))) {
    return false;
  }
  m_upload_cursor = m_upload_limit = 0;
  if (GpuFailed(m_device->CreateDescriptorHeap(torvex::GpuHeapKind::kTextures, 3 * m_descriptors_per_frame,
                                               &m_srv_heap))) {
    return false;
  }
  m_descriptor_cursor = m_descriptor_limit = 0;
  // The samplers the shaders name: s0 anisotropic and wrapping over every
  // level, s1 the shadow map's comparison with an opaque white border; the
  // post passes' s0 linear and clamped.
  if (GpuFailed(m_device->CreateDescriptorHeap(torvex::GpuHeapKind::kSamplers, 2, &m_mesh_samplers)) ||
      GpuFailed(m_device->CreateDescriptorHeap(torvex::GpuHeapKind::kSamplers, 1, &m_post_samplers))) {
    return false;
  }
  torvex::GpuSamplerDesc material;
  material.filter = torvex::GpuFilter::kAnisotropic;
  material.max_anisotropy = 8;
  material.address = torvex::GpuAddress::kWrap;
  material.mipmaps = true;
  torvex::GpuSamplerDesc shadow;
  shadow.comparison = true;
  shadow.address = torvex::GpuAddress::kBorder;
  shadow.border_transparent_black = false;
  torvex::GpuSamplerDesc post;
  post.mipmaps = true;
  if (!m_mesh_samplers->SetSampler(0, material) || !m_mesh_samplers->SetSampler(1, shadow) ||
      !m_post_samplers->SetSampler(0, post)) {
    return false;
  }
  return CreateWhiteTexture();
}

bool Dx12Renderer3D::CreateWhiteTexture() {
  // The shadow slot reads a depth texture through a comparison sampler: a
  // frame without shadows gets one at the far plane, which lights everything.
  m_far_depth = MakeTexture(1, 1, GpuFormat::kD32Float, 1, GpuState::kShaderResource, false);
  if (!m_far_depth) return false;
  m_white = MakeTexture(1, 1, GpuFormat::kB8G8R8A8Unorm, 1, GpuState::kCopyDest, false);
  const std::uint8_t white[4] = {255, 255, 255, 255};
  return m_white != nullptr &&
         !GpuFailed(m_device->UploadTexture(m_white.get(), GpuState::kCopyDest, white, 4, GpuState::kShaderResource));
}

bool Dx12Renderer3D::CreateTarget(int width, int height) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (!m_ready) return false;
  if (width == m_width && height == m_height && m_output) return true;
  // Only targets a frame may still draw into are waited for: a first target
  // replaces nothing.
  const bool replaces = m_output || m_output_id != 0 || m_msaa_color || m_scene_color || m_bloom_a || m_bloom_b ||
                        m_depth;
  if (replaces && !WaitForGpuIdle()) return false;
  if (m_gpu_lost) return false;
  ReleaseRenderTargets();
  if (m_device == nullptr || width < 1 || height < 1) return false;
  auto output = MakeTexture(width, height, GpuFormat::kB8G8R8A8Unorm, 1, GpuState::kShaderResource, true);
  if (!output) return false;
  if (m_core == nullptr) return false;
  const int id = m_core->RegisterTexture(output, width, height);
  if (id == 0) return false;
  m_output = std::move(output);
  m_output_id = id;
  m_width = width;
  m_height = height;
  if (!CreateRenderTargets()) {
    ReleaseRenderTargets();
    return false;
  }
  return true;
}

int Dx12Renderer3D::PickSampleCount(int requested) const {
  if (m_device == nullptr) return 1;
  int count = requested >= 8 ? 8 : requested >= 4 ? 4 : requested >= 2 ? 2 : 1;
  // Multisampling comes only together with the post chain, which resolves it.
  if (!m_post_available || count == 1) return 1;
  auto levels = [&](GpuFormat format, int samples) {
    const auto n = static_cast<std::uint32_t>(samples);
    return m_quality_query ? m_quality_query(format, n) : m_device->CheckMultisampleQualityLevels(format, n);
  };
  for (; count > 1; count /= 2) {
    if (levels(GpuFormat::kB8G8R8A8Unorm, count) >= 1 && levels(GpuFormat::kD32Float, count) >= 1) return count;
  }
  return 1;
}

bool Dx12Renderer3D::CreateRenderTargets() {
  if (m_device == nullptr || !m_output || m_width < 1 || m_height < 1) return false;
  m_msaa_color.reset();
  m_scene_color.reset();
  m_bloom_a.reset();
  m_bloom_b.reset();
  m_depth.reset();
  m_sample_count = PickSampleCount(m_settings.msaaSamples);
  if (m_sample_count > 1) {
    m_msaa_color =
        MakeTexture(m_width, m_height, GpuFormat::kB8G8R8A8Unorm, m_sample_count, GpuState::kResolveSource, true);
    if (!m_msaa_color) m_sample_count = 1;
  }
  m_depth = MakeTexture(m_width, m_height, GpuFormat::kD32Float, m_sample_count, GpuState::kDepthWrite, false);
  if (!m_depth) return false;
  if (m_post_available) {
    m_scene_color = MakeTexture(m_width, m_height, GpuFormat::kB8G8R8A8Unorm, 1, GpuState::kShaderResource, true);
    m_bloom_width = std::max(1, (m_width + 3) / 4);
    m_bloom_height = std::max(1, (m_height + 3) / 4);
    m_bloom_a = MakeTexture(m_bloom_width, m_bloom_height, GpuFormat::kR16G16B16A16Float, 1,
                            GpuState::kShaderResource, true);
    m_bloom_b = MakeTexture(m_bloom_width, m_bloom_height, GpuFormat::kR16G16B16A16Float, 1,
                            GpuState::kShaderResource, true);
    if (!m_bloom_a || !m_bloom_b) {
      m_bloom_a.reset();
      m_bloom_b.reset();
    }
  }
  if (m_sample_count != m_pipeline_samples && !CreateMeshPipelines(m_sample_count)) return false;
  char line[128];
  std::snprintf(line, sizeof line, "[Renderer3D] 描画先 %dx%d / MSAA x%d / 後段=%s\n", m_width, m_height,
                m_sample_count, m_post_available && m_scene_color ? "あり" : "なし");
  DebugOut(line);
  return true;
}

void Dx12Renderer3D::ReleaseRenderTargets() {
  if (m_output_id != 0 && m_core != nullptr) m_core->ReleaseTexture(m_output_id);
  m_output_id = 0;
  ReleaseTargetTextures();
  m_width = m_height = m_bloom_width = m_bloom_height = 0;
  m_sample_count = 1;
}

bool Dx12Renderer3D::EnsureShadowMap(int size) {
  size = std::clamp(size, 256, 8192);
  if (m_shadow_map && m_shadow_size == size) return true;
  if (m_device == nullptr || !WaitForGpuIdle()) return false;
  m_shadow_map.reset();
  m_shadow_size = 0;
  m_shadow_map = MakeTexture(size, size, GpuFormat::kD32Float, 1, GpuState::kDepthWrite, false);
  if (!m_shadow_map) {
    char line[128];
    std::snprintf(line, sizeof line, "[Renderer3D] 影の深度を作れない hr=0x%08lX（影なしで続ける）\n",
                  static_cast<unsigned long>(static_cast<std::uint32_t>(torvex::kGpuFail)));
    DebugOut(line);
    return false;
  }
  m_shadow_readable = false;
  m_shadow_size = size;
  char line[96];
  std::snprintf(line, sizeof line, "[Renderer3D] 影の深度 %dx%d\n", size, size);
  DebugOut(line);
  return true;
}

bool Dx12Renderer3D::EnsureFrameSlots(std::uint64_t upload, std::uint32_t descriptors) {
  if (upload <= m_upload_per_frame && descriptors <= m_descriptors_per_frame) return true;
  // A slot that grows takes at least twice its size (in whole MiB and
  // 1024 views), so a scene that grows item by item makes new slots only
  // now and then.
  const auto grow = [](std::uint64_t need, std::uint64_t have, std::uint64_t step, std::uint64_t most) {
    if (need <= have) return have;
    return std::min(most, std::max(2 * have, (need + step - 1) / step * step));
  };
  const std::uint64_t want_upload = grow(upload, m_upload_per_frame, 0x100000, kMaxUploadPerFrame);
  const auto want_descriptors =
      static_cast<std::uint32_t>(grow(descriptors, m_descriptors_per_frame, 1024, kMaxDescriptorsPerFrame));
  // Slots at their most make the frame wait for nothing.
  if (want_upload == m_upload_per_frame && want_descriptors == m_descriptors_per_frame) return false;
  if (m_device == nullptr || !WaitForGpuIdle()) return false;
  if (want_upload != m_upload_per_frame) {
    torvex::GpuBufferPtr grown;
    if (GpuFailed(m_device->CreateBuffer(torvex::GpuBufferKind::kUpload, 3 * want_upload, &grown)) || !grown ||
        grown->Data() == nullptr) {
      return false;
    }
    m_upload = std::move(grown);
    m_upload_per_frame = want_upload;
  }
  if (want_descriptors != m_descriptors_per_frame) {
    std::unique_ptr<torvex::GpuDescriptorHeap> grown;
    if (GpuFailed(m_device->CreateDescriptorHeap(torvex::GpuHeapKind::kTextures, 3 * want_descriptors, &grown))) {
      return false;
    }
    m_srv_heap = std::move(grown);
    m_descriptors_per_frame = want_descriptors;
  }
  DebugOut("[Renderer3D] 1 フレームの枠を広げた: 定数 " + std::to_string(m_upload_per_frame >> 20) + " MiB / 絵の参照 " +
           std::to_string(m_descriptors_per_frame) + "\n");
  return upload <= m_upload_per_frame && descriptors <= m_descriptors_per_frame;
}

bool Dx12Renderer3D::WaitForFence(std::uint64_t value) {
  if (m_fence->GetCompletedValue() >= value) return true;
  // However long a heavy frame keeps the device: whatever the wait guards
  // is released or rewritten only after it, and only the device itself
  // tells that it is lost.
  const bool reached = torvex::WaitForFenceUntilReached(m_fence.get(), value, kGpuWaitMs, [this] {
    if (m_slow_logged) return;
    m_slow_logged = true;
    DebugOut("[Renderer3D] GPU の仕事が " + std::to_string(kGpuWaitMs) +
             " ms を過ぎても終わらない。遅いだけなので終わるまで待つ（描くのはそのあと）\n");
  });
  if (!reached) m_gpu_lost = true;
  return reached;
}

bool Dx12Renderer3D::WaitForGpuIdle() {
  if (m_device == nullptr || !m_fence) return !m_gpu_lost;
  if (m_gpu_lost) return false;
  ++m_fence_value;
  if (GpuFailed(m_device->Signal(m_fence.get(), m_fence_value))) {
    m_gpu_lost = true;
    return false;
  }
  if (!WaitForFence(m_fence_value)) return false;
  m_frame_fence = {};
  return true;
}

void Dx12Renderer3D::ReleasePipelines() {
  m_mesh_root.reset();
  for (auto& p : m_mesh_pipelines) p.reset();
  for (auto& p : m_opaque_plain_pipelines) p.reset();
  m_variants = {};
  m_mesh_vs.clear();
  m_mesh_ps.clear();
  m_mesh_ps_plain.clear();
  for (auto& p : m_shadow_pipelines) p.reset();
  m_sky.reset();
  m_pipeline_samples = 0;
  m_post_root.reset();
  for (auto& p : m_post_pipelines) p.reset();
  m_post_available = false;
}

void Dx12Renderer3D::ReleaseTargetTextures() {
  m_output.reset();
  m_msaa_color.reset();
  m_scene_color.reset();
  m_bloom_a.reset();
  m_bloom_b.reset();
  m_depth.reset();
}

void Dx12Renderer3D::ReleaseGpuObjects() {
  ReleaseTargetTextures();
  m_shadow_map.reset();
  m_white.reset();
  m_far_depth.reset();
  m_srv_heap.reset();
  m_mesh_samplers.reset();
  m_post_samplers.reset();
  m_upload.reset();
  m_uploads_in_flight.clear();
  for (auto& list : m_lists) list.reset();
  m_fence.reset();
  // The pass timing's query heaps go with the device too.
  m_pass_times.reset();
  m_pass_stats.reset();
  m_pass_samples.reset();
  m_pass_written = {};
  m_last_passes_read = false;
  ReleasePipelines();
}

void Dx12Renderer3D::Shutdown() {
  FinishPipelineWarmUp(nullptr);
  // Waits for the device however long it takes; a lost device keeps what
  // its work still uses until it goes (the GPU layer holds it).
  WaitForGpuIdle();
  ReleaseRenderTargets();
  m_shadow_size = 0;
  m_shadow_readable = false;
  m_meshes.clear();
  m_materials.clear();
  for (const auto& entry : m_textures) {
    if (entry.first > 0 && m_core != nullptr) m_core->ReleaseTexture(entry.first);
  }
  m_textures.clear();
  m_opaque.clear();
  m_transparent.clear();
  // Everything made on the device goes with the binding (the white texture
  // and the descriptor heap too): nothing may outlive a device the renderer
  // no longer hears about.
  ReleaseGpuObjects();
  if (m_listening != nullptr) m_listening->RemoveDeviceReleaseListener(this);
  m_listening = nullptr;
  m_upload_cursor = m_upload_limit = 0;
  m_frame_fence = {};
  m_frame_index = 0;
  m_core = nullptr;
  m_device = nullptr;
  m_ready = false;
  m_frame_open = false;
}

void Dx12Renderer3D::OnDeviceRelease() {
  FinishPipelineWarmUp(nullptr);
  std::lock_guard<std::mutex> lock(m_mutex);
  WaitForGpuIdle();
  ReleaseGpuObjects();
  m_meshes.clear();
  for (auto& entry : m_textures) entry.second.reset();
  m_device = nullptr;
}

void Dx12Renderer3D::AbandonDevice() {
  // The ids died with the old device: none is handed back to the render
  // core, where a new texture may hold the same number by now.
  m_output_id = 0;
  m_textures.clear();
  m_core = nullptr;
  m_device = nullptr;
  m_gpu_lost = false;
  Shutdown();
  ReleaseGpuObjects();
}


bool Dx12Renderer3D::ReadOutputForTest(std::vector<std::uint8_t>* pixels) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (!m_output || m_device == nullptr || !WaitForGpuIdle()) return false;
  return !GpuFailed(m_device->ReadTexture(m_output.get(), GpuState::kShaderResource, pixels));
}

}  // namespace vk3d
