// The 3D renderer's root signatures and pipelines. Root parameters of the
// meshes: b0 frame, b1 lights, b2 object, t0..t3 material textures, b3
// bones, t4 shadow map, t5 instance matrices, s0..s1 samplers. Of the sky
// and post passes: b0 constants, t0..t1 sources, s0 sampler.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/debug_output.h"
#include "platform/heap.h"
#include "runtime/render/render_core.h"
#include "runtime/render/shader_sources.h"
#include "runtime/scene3d/gpu_renderer3d.h"

namespace vk3d {

using torvex::DebugOut;
using torvex::GpuBlend;
using torvex::GpuBlendOp;
using torvex::GpuFailed;
using torvex::GpuFormat;
using torvex::GpuRootParamKind;
using torvex::GpuVisibility;

// Builds the 3D renderer's root signatures and pipelines, on a warm-up thread ahead of the first
// frame or on demand. CreatePipelines makes the root signatures first, as each pipeline refers to
// one; CreateMeshPipelines then makes the mesh, shadow and sky sets for one sample count, and the
// variant methods add cheaper pixel shaders from the bytecode it keeps. Descriptions point at
// bytecode owned elsewhere, so those vectors must outlive the parallel build. While the warm-up
// thread runs it alone owns the pipeline members, and FinishPipelineWarmUp has to join it before
// they are used.
bool CompileShader3D(const std::string& file_name, const std::string& entry, const std::string& target,
                     std::vector<std::uint32_t>* bytecode) {
  const torvex::ShaderCompileResult r =
      torvex::ShaderSourceLibrary::Instance().Compile(file_name, entry, target, 0, bytecode);
  if (GpuFailed(r.hr)) {
    DebugOut("[Renderer3D] シェーダのコンパイルに失敗: " + entry + "\n");
    DebugOut("[Renderer3D] file: " + r.source + "\n");
    if (!r.output.empty()) DebugOut(r.output + "\n");
    return false;
  }
  // Falling back to the embedded source still counts as success: the bytecode is usable, and the
  // message only tells that the loose file was not the one compiled.
  if (r.looseFailed) DebugOut("[Renderer3D] ばらのシェーダが壊れていたので埋め込みを使った:\n" + r.output + "\n");
  return true;
}

namespace {

// The second number is a byte offset, each one the sum of the sizes before it: the tangent at 32
// takes 16 bytes, so the colour starts at 48, its 4 bytes put the joints at 52, and their 8 put
// the weights at 60. CreateMesh copies Vertex3D records into the vertex buffer byte for byte, so a
// change to that struct has to be repeated here.
const std::vector<torvex::GpuInputElement>& MeshInputLayout() {
  using torvex::GpuVertexFormat;
  // Position, normal, texture coordinate, tangent, colour, joint indices, joint weights: the shaders' inputs 0..6.
  static const std::vector<torvex::GpuInputElement> layout = {
      {GpuVertexFormat::kFloat3, 0},  {GpuVertexFormat::kFloat3, 12},   {GpuVertexFormat::kFloat2, 24},
      {GpuVertexFormat::kFloat4, 32}, {GpuVertexFormat::kUnorm8x4, 48}, {GpuVertexFormat::kUint16x4, 52},
      {GpuVertexFormat::kFloat4, 60},
  };
  return layout;
}

// The weights start at 60 and take 16 bytes, which gives 76. It has to equal sizeof(Vertex3D), or
// each vertex after the first is read from the wrong place.
constexpr std::uint32_t kVertexStride = 76;

}  // namespace

// Only the mesh root signature is essential here. A failure in the post passes is recorded in
// m_post_available and the method still returns true, so meshes can be drawn without them.
bool Dx12Renderer3D::CreatePipelines() {
  torvex::GpuRootSignatureDesc mesh;
  // A table's last number is how many registers it spans: the material table covers t0..t3, which
  // is why the shadow map's own table begins at 4 and the instance matrices at 5. The order of the
  // entries is the root parameter index, so inserting one in the middle shifts those behind it.
  mesh.params = {{GpuRootParamKind::kConstantBuffer, 0, 0, GpuVisibility::kAll},
                 {GpuRootParamKind::kConstantBuffer, 1, 0, GpuVisibility::kAll},
                 {GpuRootParamKind::kConstantBuffer, 2, 0, GpuVisibility::kAll},
                 {GpuRootParamKind::kTextureTable, 0, 0, GpuVisibility::kPixel, 4},
                 {GpuRootParamKind::kConstantBuffer, 3, 0, GpuVisibility::kVertex},
                 {GpuRootParamKind::kTextureTable, 4, 0, GpuVisibility::kPixel},
                 {GpuRootParamKind::kStructuredBuffer, 5, 0, GpuVisibility::kVertex},
                 {GpuRootParamKind::kSamplerTable, 0, 0, GpuVisibility::kPixel, 2}};
  std::string error;
  if (GpuFailed(m_device->CreateRootSignature(mesh, &m_mesh_root, &error))) {
    if (!error.empty()) DebugOut(error + "\n");
    return false;
  }
  m_post_available = CreatePostPipelines();
  if (!m_post_available) DebugOut("[Renderer3D] 後段（MSAA/ブルーム/空）は使えない。直描きで続ける\n");
  // The mesh pipelines come with the target, at its sample count: built
  // here too, a view that multisamples built every one of them twice.
  return true;
}

// Returns true only when the thread is running. A warm-up is tried once per m_warm_started: after
// a failed thread start the flag stays set, and the pipelines are left to be made later.
bool Dx12Renderer3D::StartPipelineWarmUp(torvex::RenderCore* core) {
  if (m_warm_started || m_ready || m_device != nullptr || core == nullptr) return false;
  torvex::GpuDevice* device = core->GetD3D12Device();
  if (device == nullptr) return false;
  m_warm_started = true;
  // A listener left on an earlier core would still call into this object, so it is taken off
  // before the new one is registered.
  if (m_listening != nullptr) m_listening->RemoveDeviceReleaseListener(this);
  core->AddDeviceReleaseListener(this, [this] { OnDeviceRelease(); });
  m_listening = core;
  // Set before the thread starts, since CreatePipelines reads m_device on that thread.
  m_device = device;
  try {
    m_warm_thread = std::thread([this] {
      const auto start = std::chrono::steady_clock::now();
      // The order matters: the mesh and sky descriptions take the root signatures that
      // CreatePipelines stores.
      bool ok = CreatePipelines() && CreateMeshPipelines(PickSampleCount(m_settings.msaaSamples));
      // The variants come last because they reuse the bytecode and sample count kept by
      // CreateMeshPipelines. One that cannot be built does not change ok, as the full shader can
      // draw in its place.
      if (ok) BuildMeshVariants(UsualMeshVariants());
      // A half-built set is dropped whole, so that a later attempt starts from nothing.
      if (!ok) ReleasePipelines();
      m_warmed = ok;
      // The shader compiler's and the driver's working memory on these
      // threads goes back to the system, as start-up's does.
      torvex::ReleaseFreeHeapPages();
      const auto count = [](const auto& set) {
        const auto is_made = [](const auto& p) { return p != nullptr; };
        return static_cast<std::size_t>(std::count_if(set.begin(), set.end(), is_made));
      };
      // With everything built this is 3 post, 6 mesh, 2 plain opaque, 2 shadow and 1 sky
      // pipelines, 14 in all, plus up to 8 from UsualMeshVariants.
      const std::size_t made = count(m_post_pipelines) + count(m_mesh_pipelines) + count(m_opaque_plain_pipelines) +
                               count(m_shadow_pipelines) + (m_sky ? 1 : 0) + MeshVariantPipelineCount();
      const double ms =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      char line[128];
      std::snprintf(line, sizeof line, "[Renderer3D] パイプラインを先に %zu 本作った（MSAA x%d / %.1fms）%s\n", made,
                    m_pipeline_samples, ms, ok ? "" : " 作れなかったので描く時に作る");
      DebugOut(line);
    });
  } catch (const std::system_error&) {
    // Without a thread nothing was built, and a device left set here would look like one in use to
    // the check at the top.
    m_device = nullptr;
    return false;
  }
  return true;
}

// Returns true when the warmed pipelines can be used with the given device. They belong to the
// device that made them, so a different or null device means they are released and have to be
// built anew. With no thread to join it returns false and releases nothing.
bool Dx12Renderer3D::FinishPipelineWarmUp(const torvex::GpuDevice* device) {
  if (!m_warm_thread.joinable()) return false;
  // The join comes before any look at m_warmed or the pipelines, because the thread writes them
  // without a lock.
  m_warm_thread.join();
  const bool kept = std::exchange(m_warmed, false) && device != nullptr && device == m_device;
  if (!kept) ReleasePipelines();
  return kept;
}

// Lists up to 8 variant and slot pairs: with and without the single sun, with and without
// textures, each one-sided and two-sided. All of them are shadowless, and the fog bit follows the
// current settings. Pairs already built or known to fail are left out by MeshVariantWanted.
std::vector<std::pair<unsigned, std::size_t>> Dx12Renderer3D::UsualMeshVariants() const {
  std::vector<std::pair<unsigned, std::size_t>> wanted;
  const unsigned frame = kMeshNoShadow3D | (m_settings.fog ? 0u : static_cast<unsigned>(kMeshNoFog3D));
  // Opaque items use slots 6 and 7 when both plain pipelines exist, and otherwise 0 and 1 of the
  // full shader, so the variants are made for the same slots.
  const std::size_t first = m_opaque_plain_pipelines[0] && m_opaque_plain_pipelines[1] ? 6 : 0;
  for (const unsigned sun : {0u, static_cast<unsigned>(kMeshOneSun3D)}) {
    for (const unsigned textures : {0u, static_cast<unsigned>(kMeshNoTextures3D)}) {
      for (std::size_t sides = 0; sides < 2; ++sides) {
        const unsigned variant = frame | sun | textures;
        if (MeshVariantWanted(variant, first + sides)) wanted.emplace_back(variant, first + sides);
      }
    }
  }
  return wanted;
}

// Calls work once for each index below count and returns when all calls are done, so work may
// refer to the caller's locals. The calls overlap and come in no fixed order, so each must keep to
// its own data or use atomics.
void RunSideBySide3D(std::size_t count, const std::function<void(std::size_t)>& work) {
  std::atomic<std::size_t> next{0};
  const auto take = [&] {
    // fetch_add hands each index to one thread only. A thread that gets a value at or past count
    // stops, so a count of 0 makes no call at all.
    for (std::size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) work(i);
  };
  std::vector<std::thread> helpers;
  const std::size_t wanted = std::min(count, kSideBySideThreads3D);
  // Starts at 1 because the calling thread is one of the workers: with a limit of 4 and 10 items,
  // 3 helpers are started.
  for (std::size_t t = 1; t < wanted; ++t) {
    try {
      helpers.emplace_back(take);
    } catch (const std::system_error&) {
      break;  // the calling thread takes what is left
    }
  }
  take();
  for (std::thread& helper : helpers) helper.join();
}

namespace {

// Builds each description into its slot side by side; false when one
// fails (its slot left empty).
bool BuildPipelines3D(torvex::GpuDevice* device, const std::vector<torvex::GpuPipelineDesc>& descs,
                      const std::vector<std::unique_ptr<torvex::GpuPipelineState>*>& slots) {
  std::atomic<bool> ok{true};
  RunSideBySide3D(descs.size(), [&](std::size_t i) {
    // Each worker writes only the slot of its own index, so the slots must be distinct; ok is the
    // one value they share, hence atomic.
    if (GpuFailed(device->CreatePipelineState(descs[i], slots[i]))) {
      slots[i]->reset();
      ok = false;
    }
  });
  return ok;
}

}  // namespace

// Makes the bright, blur and composite pipelines, all with the one full-screen vertex shader. The
// root signature is made first and stays if a shader then fails, so CreateMeshPipelines can still
// build the sky with it.
bool Dx12Renderer3D::CreatePostPipelines() {
  torvex::GpuRootSignatureDesc post;
  post.params = {{GpuRootParamKind::kConstantBuffer, 0, 0, GpuVisibility::kAll},
                 {GpuRootParamKind::kTextureTable, 0, 0, GpuVisibility::kPixel, 2},
                 {GpuRootParamKind::kSamplerTable, 0, 0, GpuVisibility::kPixel}};
  std::string error;
  if (GpuFailed(m_device->CreateRootSignature(post, &m_post_root, &error))) {
    if (!error.empty()) DebugOut(error + "\n");
    return false;
  }
  std::vector<std::uint32_t> vs, bright, blur, composite;
  if (!CompileShader3D("Post3D.hlsl", "VSFull", "vs_5_0", &vs) ||
      !CompileShader3D("Post3D.hlsl", "PSBright", "ps_5_0", &bright) ||
      !CompileShader3D("Post3D.hlsl", "PSBlur", "ps_5_0", &blur) ||
      !CompileShader3D("Post3D.hlsl", "PSComposite", "ps_5_0", &composite)) {
    return false;
  }
  const char* entries[3] = {"PSBright", "PSBlur", "PSComposite"};
  const std::vector<std::uint32_t>* code[3] = {&bright, &blur, &composite};
  std::vector<torvex::GpuPipelineDesc> descs;
  std::vector<std::unique_ptr<torvex::GpuPipelineState>*> slots;
  for (std::size_t i = 0; i < 3; ++i) {
    torvex::GpuPipelineDesc d;
    d.root_signature = m_post_root.get();
    d.vertex_spirv = &vs;
    d.vertex_entry = "VSFull";
    d.pixel_spirv = code[i];
    d.pixel_entry = entries[i];
    // Bright and blur write to float targets, which can hold values above 1; only the composite
    // pass writes the 8-bit format.
    d.target_format = i < 2 ? GpuFormat::kR16G16B16A16Float : GpuFormat::kB8G8R8A8Unorm;
    descs.push_back(d);
    slots.push_back(&m_post_pipelines[i]);
  }
  return BuildPipelines3D(m_device, descs, slots);
}

namespace {

// A mesh pipeline of a slot: pass x 2 + two-sided for the passes opaque,
// blended and premultiplied (0..5), then the cut-off-free opaque ones (6, 7).
torvex::GpuPipelineDesc MeshPipelineDesc(torvex::GpuRootSignature* root, const std::vector<std::uint32_t>* vs,
                                         int samples, std::size_t slot, const std::vector<std::uint32_t>* ps,
                                         const char* entry) {
  torvex::GpuPipelineDesc d;
  d.root_signature = root;
  d.vertex_spirv = vs;
  d.vertex_entry = "VSMain";
  d.pixel_spirv = ps;
  d.pixel_entry = entry;
  d.target_format = GpuFormat::kB8G8R8A8Unorm;
  d.input_layout = MeshInputLayout();
  d.input_stride = kVertexStride;
  d.front_counter_clockwise = true;
  d.depth_format = GpuFormat::kD32Float;
  d.depth_test = true;
  d.sample_count = static_cast<std::uint32_t>(samples);
  // Slot 5 gives pass 2, premultiplied, and being odd it is two-sided. Slots 6 and 7 are mapped
  // back to pass 0, where 7 / 2 would have given 3.
  const std::size_t pass = slot >= 6 ? 0 : slot / 2;
  d.cull = slot % 2 == 1 ? torvex::GpuCull::kNone : torvex::GpuCull::kBack;
  // Blended surfaces are tested against depth but do not write it, so one transparent item does
  // not hide another drawn after it.
  d.depth_write = pass == 0;
  if (pass == 1) {
    // Colour is weighted by source alpha, but alpha itself uses kOne: source 0.5 over destination
    // 0.5 gives 0.5 + 0.5 * 0.5 = 0.75, the true coverage.
    d.blend = {true, GpuBlend::kSrcAlpha, GpuBlend::kInvSrcAlpha, GpuBlendOp::kAdd,
               GpuBlend::kOne, GpuBlend::kInvSrcAlpha, GpuBlendOp::kAdd};
  } else if (pass == 2) {
    // The colour was already multiplied by alpha, so the source factor is kOne; weighting it again
    // would darken the edges.
    d.blend = {true, GpuBlend::kOne, GpuBlend::kInvSrcAlpha, GpuBlendOp::kAdd,
               GpuBlend::kOne, GpuBlend::kInvSrcAlpha, GpuBlendOp::kAdd};
  }
  return d;
}

}  // namespace

// Bit n of the variant selects name n, so 5, binary 0101, yields MESH_NO_TEXTURES and MESH_NO_FOG.
// The order of the names has to follow the kMesh...3D bit values, and 0 yields no names, the full
// shader.
std::vector<std::string> MeshVariantDefines3D(unsigned variant) {
  static const char* const kNames[4] = {"MESH_NO_TEXTURES", "MESH_NO_SHADOW", "MESH_NO_FOG", "MESH_ONE_SUN"};
  std::vector<std::string> names;
  for (unsigned bit = 0; bit < 4; ++bit) {
    if ((variant & (1u << bit)) != 0) names.emplace_back(kNames[bit]);
  }
  return names;
}

// Builds the whole set into locals and moves it into the members only once the required pipelines
// exist, so a failure leaves the earlier set and its sample count untouched. The plain opaque pair
// and the sky are optional.
bool Dx12Renderer3D::CreateMeshPipelines(int samples) {
  if (samples < 1) samples = 1;
  std::vector<std::uint32_t> vs, ps, vs_shadow;
  if (!CompileShader3D("Mesh3D.hlsl", "VSMain", "vs_5_0", &vs) ||
      !CompileShader3D("Mesh3D.hlsl", "PSMain", "ps_5_0", &ps) ||
      !CompileShader3D("Mesh3D.hlsl", "VSShadow", "vs_5_0", &vs_shadow)) {
    return false;
  }
  // The opaque entry without the cut-off's discard. A game's own Mesh3D.hlsl
  // that lacks it keeps the one pixel shader for every item, quietly.
  std::vector<std::uint32_t> ps_plain;
  const torvex::ShaderCompileResult plain =
      torvex::ShaderSourceLibrary::Instance().Compile("Mesh3D.hlsl", "PSMainOpaque", "ps_5_0", 0, &ps_plain);
  // With looseFailed set the code did not come from the game's loose file, so it might shade
  // differently from that file's PSMain. An empty vector stands for "no plain shader" from here
  // on.
  if (GpuFailed(plain.hr) || plain.looseFailed) ps_plain.clear();
  // Everything below is built side by side: slots 0..5 of the full shader,
  // the two cut-off-free opaque ones, the two shadow ones and the sky.
  std::vector<torvex::GpuPipelineDesc> descs;
  std::vector<std::unique_ptr<torvex::GpuPipelineState>*> slots;
  std::array<std::unique_ptr<torvex::GpuPipelineState>, 6> made;
  for (std::size_t slot = 0; slot < 6; ++slot) {
    descs.push_back(MeshPipelineDesc(m_mesh_root.get(), &vs, samples, slot, &ps, "PSMain"));
    slots.push_back(&made[slot]);
  }
  const torvex::GpuPipelineDesc base = MeshPipelineDesc(m_mesh_root.get(), &vs, samples, 0, &ps, "PSMain");
  std::array<std::unique_ptr<torvex::GpuPipelineState>, 2> shadows;
  for (std::size_t i = 0; i < 2; ++i) {
    // Copied from slot 0 to keep the same root signature, vertex layout and depth format, then cut
    // down to a depth-only pass: no pixel shader, no colour target and one sample, whatever the
    // view uses.
    torvex::GpuPipelineDesc d = base;
    d.vertex_spirv = &vs_shadow;
    d.vertex_entry = "VSShadow";
    d.pixel_spirv = nullptr;
    d.target_format = GpuFormat::kUnknown;
    d.sample_count = 1;
    d.cull = i == 0 ? torvex::GpuCull::kBack : torvex::GpuCull::kNone;
    d.depth_write = true;
    // The bias pushes the stored depth away from the light to keep a surface from shadowing
    // itself. The constant part applies to every triangle, and the slope part adds 1.5 times the
    // triangle's depth slope; a clamp of 0 sets no limit.
    d.depth_bias = 250;
    d.depth_bias_clamp = 0;
    d.slope_scaled_depth_bias = 1.5f;
    descs.push_back(d);
    slots.push_back(&shadows[i]);
  }
  // The 6 mesh and 2 shadow descriptions come first, so the first 8 are the required ones. An
  // optional pipeline has to be added after this line, or its failure would fail the set.
  const std::size_t required = descs.size();
  std::array<std::unique_ptr<torvex::GpuPipelineState>, 2> plain_made;
  if (!ps_plain.empty()) {
    for (std::size_t sides = 0; sides < 2; ++sides) {
      descs.push_back(MeshPipelineDesc(m_mesh_root.get(), &vs, samples, 6 + sides, &ps_plain, "PSMainOpaque"));
      slots.push_back(&plain_made[sides]);
    }
  }
  std::unique_ptr<torvex::GpuPipelineState> sky;
  std::vector<std::uint32_t> vs_sky, ps_sky;
  if (m_post_root && CompileShader3D("Sky3D.hlsl", "VSSky", "vs_5_0", &vs_sky) &&
      CompileShader3D("Sky3D.hlsl", "PSSky", "ps_5_0", &ps_sky)) {
    torvex::GpuPipelineDesc d;
    d.root_signature = m_post_root.get();
    d.vertex_spirv = &vs_sky;
    d.vertex_entry = "VSSky";
    d.pixel_spirv = &ps_sky;
    d.pixel_entry = "PSSky";
    d.target_format = GpuFormat::kB8G8R8A8Unorm;
    d.cull = torvex::GpuCull::kNone;
    d.depth_clip = false;
    d.depth_format = GpuFormat::kD32Float;
    d.depth_test = true;
    // Lets a sky drawn at exactly the cleared depth pass; a strict less-than would reject it.
    d.depth_func = torvex::GpuCompare::kLessEqual;
    d.sample_count = static_cast<std::uint32_t>(samples);
    descs.push_back(d);
    slots.push_back(&sky);
  }
  // The result is not used, since it is also false when only an optional pipeline failed; the loop
  // below looks at the required slots alone.
  BuildPipelines3D(m_device, descs, slots);
  for (std::size_t i = 0; i < required; ++i) {
    if (!*slots[i]) return false;
  }
  // The pair is kept whole or not at all, so one-sided and two-sided opaque items use the same
  // pixel shader.
  if (!plain_made[0] || !plain_made[1]) plain_made = {};
  m_mesh_pipelines = std::move(made);
  m_opaque_plain_pipelines = std::move(plain_made);
  m_shadow_pipelines = std::move(shadows);
  // Variants are made again before they are drawn, from the sources as they are now.
  m_variants = {};
  // The bytecode moves only now, after the build, because the descriptions pointed at these
  // locals. The members keep it for the variants, which need the vertex code and compare their own
  // code with the pixel code.
  m_mesh_vs = std::move(vs);
  m_mesh_ps = std::move(ps);
  m_mesh_ps_plain = std::move(ps_plain);
  m_sky = std::move(sky);
  if (!vs_sky.empty() && !ps_sky.empty() && !m_sky) DebugOut("[Renderer3D] 空の PSO を作れない（空は出ない）\n");
  m_pipeline_samples = samples;
  return true;
}

// Touches only its own entry of m_variants and reads the shared bytecode, so different variants
// may be compiled at the same time, but not the same one twice.
void Dx12Renderer3D::CompileMeshVariant(unsigned variant) {
  MeshVariantPipelines3D& v = m_variants[variant];
  if (v.compiled) return;
  // Set before compiling, so a failing variant is not tried again on each draw. Empty code then
  // marks it as not usable.
  v.compiled = true;
  const std::vector<std::string> defines = MeshVariantDefines3D(variant);
  // A variant that compiles to the full shader's code (a source that
  // ignores the names) or fails draws through the full shader's pipeline.
  const auto compile = [&](const char* entry, const std::vector<std::uint32_t>& full,
                           std::vector<std::uint32_t>* out) {
    const torvex::ShaderCompileResult r =
        torvex::ShaderSourceLibrary::Instance().Compile("Mesh3D.hlsl", entry, "ps_5_0", 0, out, defines);
    if (GpuFailed(r.hr) || r.looseFailed || full.empty() || *out == full) out->clear();
  };
  compile("PSMain", m_mesh_ps, &v.ps);
  compile("PSMainOpaque", m_mesh_ps_plain, &v.ps_plain);
}

// Tells whether building this pair could still give something new. Variant 0 is the full shader
// and never wanted, and an empty m_mesh_vs means the mesh pipelines are not there yet. A variant
// not compiled so far counts as wanted, since its code is still unknown.
bool Dx12Renderer3D::MeshVariantWanted(unsigned variant, std::size_t slot) const {
  if (variant == 0 || variant >= kMeshVariantCount3D || slot >= 8 || m_mesh_vs.empty()) return false;
  const MeshVariantPipelines3D& v = m_variants[variant];
  if (v.pipelines[slot] || v.failed[slot]) return false;
  return !v.compiled || !(slot >= 6 ? v.ps_plain : v.ps).empty();
}

// Compiles the missing sources, builds the pipelines, then marks those that failed. The pairs must
// be in range and distinct: a pair given twice would have two threads write one slot.
void Dx12Renderer3D::BuildMeshVariants(const std::vector<std::pair<unsigned, std::size_t>>& wanted) {
  std::vector<unsigned> sources;
  for (const auto& [variant, slot] : wanted) {
    // Several slots can share a variant, so each variant is listed once; otherwise two threads
    // would compile into the same entry.
    if (!m_variants[variant].compiled && std::find(sources.begin(), sources.end(), variant) == sources.end()) {
      sources.push_back(variant);
    }
  }
  RunSideBySide3D(sources.size(), [&](std::size_t i) { CompileMeshVariant(sources[i]); });
  std::vector<torvex::GpuPipelineDesc> descs;
  std::vector<std::unique_ptr<torvex::GpuPipelineState>*> slots;
  for (const auto& [variant, slot] : wanted) {
    MeshVariantPipelines3D& v = m_variants[variant];
    const bool plain = slot >= 6;
    const std::vector<std::uint32_t>& ps = plain ? v.ps_plain : v.ps;
    if (ps.empty() || v.failed[slot] || v.pipelines[slot]) continue;
    descs.push_back(MeshPipelineDesc(m_mesh_root.get(), &m_mesh_vs, m_pipeline_samples, slot, &ps,
                                     plain ? "PSMainOpaque" : "PSMain"));
    slots.push_back(&v.pipelines[slot]);
  }
  BuildPipelines3D(m_device, descs, slots);
  for (const auto& [variant, slot] : wanted) {
    MeshVariantPipelines3D& v = m_variants[variant];
    // Code without a pipeline means the build failed, and the mark keeps it from being tried again
    // each frame. Missing code needs no mark, as MeshVariantWanted already turns it down.
    if (!v.pipelines[slot] && !(slot >= 6 ? v.ps_plain : v.ps).empty()) v.failed[slot] = true;
  }
}

// Null tells the caller to draw with the full shader's pipeline. The first request for a pair
// compiles and builds it on the calling thread, which can take a while. The pointer stays owned by
// m_variants and is dead once CreateMeshPipelines replaces the set.
torvex::GpuPipelineState* Dx12Renderer3D::MeshVariantPipeline(unsigned variant, std::size_t slot) {
  if (variant == 0 || variant >= kMeshVariantCount3D || slot >= 8 || m_mesh_vs.empty()) return nullptr;
  if (MeshVariantWanted(variant, slot)) BuildMeshVariants({{variant, slot}});
  return m_variants[variant].pipelines[slot].get();
}

std::vector<unsigned> Dx12Renderer3D::MadeMeshVariants() const {
  std::vector<unsigned> made;
  for (unsigned k = 1; k < kMeshVariantCount3D; ++k) {
    for (const auto& p : m_variants[k].pipelines) {
      if (p) {
        made.push_back(k);
        // One pipeline is enough to list the variant, and stopping here keeps it from being listed
        // again for its other slots.
        break;
      }
    }
  }
  return made;
}

// Counts pipelines, not variants: one variant built for both sides adds 2.
std::size_t Dx12Renderer3D::MeshVariantPipelineCount() const {
  std::size_t count = 0;
  for (const MeshVariantPipelines3D& v : m_variants) {
    for (const auto& p : v.pipelines) count += p ? 1 : 0;
  }
  return count;
}

}  // namespace vk3d
