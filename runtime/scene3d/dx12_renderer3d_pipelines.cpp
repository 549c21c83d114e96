// The 3D renderer's root signatures and pipelines. Root parameters of the
// meshes: b0 frame, b1 lights, b2 object, t0..t3 material textures, b3
// bones, t4 shadow map, t5 instance matrices, s0..s1 samplers. Of the sky
// and post passes: b0 constants, t0..t1 sources, s0 sampler.
#include <string>

#include "platform/debug_output.h"
#include "runtime/render/shader_sources.h"
#include "runtime/scene3d/dx12_renderer3d.h"

namespace vk3d {

using torvex::DebugOut;
using torvex::GpuBlend;
using torvex::GpuBlendOp;
using torvex::GpuFailed;
using torvex::GpuFormat;
using torvex::GpuRootParamKind;
using torvex::GpuVisibility;

// Compiles the HLSL shaders and turns them into the root signatures and pipeline states for
// meshes, shadows, post passes and sky. CreatePipelines makes the mesh root signature first, then
// tries the optional post set, then calls CreateMeshPipelines for one sample. The sky borrows the
// post root signature, so the post step has to run before the mesh step. CreateMeshPipelines
// builds into locals and moves them into the members once the required ones exist, so a failed
// call leaves the former mesh and shadow pipelines in place.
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
  // This still counts as success: bytecode was produced, so the caller gets true and only the log
  // tells of the fallback.
  if (r.looseFailed) DebugOut("[Renderer3D] ばらのシェーダが壊れていたので埋め込みを使った:\n" + r.output + "\n");
  return true;
}

namespace {

const std::vector<torvex::GpuInputElement>& MeshInputLayout() {
  using torvex::GpuVertexFormat;
  // Offsets are in bytes and run without gaps: the tangent starts at 32 and takes 16, so the
  // colour sits at 48, the four 16-bit joints at 52 and the weights at 60. They have to match the
  // vertex data in memory; a changed field there needs a change here and in kVertexStride.
  static const std::vector<torvex::GpuInputElement> layout = {
      {"POSITION", 0, GpuVertexFormat::kFloat3, 0},     {"NORMAL", 0, GpuVertexFormat::kFloat3, 12},
      {"TEXCOORD", 0, GpuVertexFormat::kFloat2, 24},    {"TANGENT", 0, GpuVertexFormat::kFloat4, 32},
      {"COLOR", 0, GpuVertexFormat::kUnorm8x4, 48},     {"BLENDINDICES", 0, GpuVertexFormat::kUint16x4, 52},
      {"BLENDWEIGHT", 0, GpuVertexFormat::kFloat4, 60},
  };
  return layout;
}

// The last element starts at 60 and holds four floats, so 60 + 16 = 76.
constexpr std::uint32_t kVertexStride = 76;

}  // namespace

bool Dx12Renderer3D::CreatePipelines() {
  torvex::GpuRootSignatureDesc mesh;
  // A D3D12 root parameter is bound by its place in the list, not by its register: the bones are
  // register b3 but parameter 4. Reordering the entries changes what each bind call in the drawing
  // code reaches.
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
  // Failure here is not fatal; the flag records it and mesh drawing goes on without the post
  // passes.
  m_post_available = CreatePostPipelines();
  if (!m_post_available) DebugOut("[Renderer3D] 後段（MSAA/ブルーム/空）は使えない。直描きで続ける\n");
  return CreateMeshPipelines(1);
}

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
  // All four shaders compile before the first pipeline is made. On failure m_post_root stays set,
  // so CreateMeshPipelines can still build a sky while m_post_available is false.
  if (!CompileShader3D("Post3D.hlsl", "VSFull", "vs_5_0", &vs) ||
      !CompileShader3D("Post3D.hlsl", "PSBright", "ps_5_0", &bright) ||
      !CompileShader3D("Post3D.hlsl", "PSBlur", "ps_5_0", &blur) ||
      !CompileShader3D("Post3D.hlsl", "PSComposite", "ps_5_0", &composite)) {
    return false;
  }
  const char* entries[3] = {"PSBright", "PSBlur", "PSComposite"};
  const std::vector<std::uint32_t>* code[3] = {&bright, &blur, &composite};
  for (int i = 0; i < 3; ++i) {
    torvex::GpuPipelineDesc d;
    d.root_signature = m_post_root.get();
    d.vertex_spirv = &vs;
    d.vertex_entry = "VSFull";
    d.pixel_spirv = code[i];
    d.pixel_entry = entries[i];
    // The bright and blur passes write half floats, so values above 1 survive until the composite
    // pass writes the 8-bit target.
    d.target_format = i < 2 ? GpuFormat::kR16G16B16A16Float : GpuFormat::kB8G8R8A8Unorm;
    if (GpuFailed(m_device->CreatePipelineState(d, &m_post_pipelines[static_cast<std::size_t>(i)]))) return false;
  }
  return true;
}

bool Dx12Renderer3D::CreateMeshPipelines(int samples) {
  if (samples < 1) samples = 1;
  std::vector<std::uint32_t> vs, ps, vs_shadow;
  // These three are required; without one of them the call ends before touching a member.
  if (!CompileShader3D("Mesh3D.hlsl", "VSMain", "vs_5_0", &vs) ||
      !CompileShader3D("Mesh3D.hlsl", "PSMain", "ps_5_0", &ps) ||
      !CompileShader3D("Mesh3D.hlsl", "VSShadow", "vs_5_0", &vs_shadow)) {
    return false;
  }
  // The opaque entry without the cut-off's discard. A game's own Mesh3D.hlsl
  // that lacks it keeps the one pixel shader for every item, quietly.
  std::vector<std::uint32_t> ps_plain;
  // Calls the library directly instead of CompileShader3D, because a missing entry is expected
  // here and should not be logged.
  const torvex::ShaderCompileResult plain =
      torvex::ShaderSourceLibrary::Instance().Compile("Mesh3D.hlsl", "PSMainOpaque", "ps_5_0", 0, &ps_plain);
  // With looseFailed the bytecode comes from the embedded source, which need not match a game's
  // own PSMain, so it is thrown away too. An empty ps_plain means no plain pipelines.
  if (GpuFailed(plain.hr) || plain.looseFailed) ps_plain.clear();
  // The description holds pointers to the local bytecode vectors, so it and its copies are usable
  // only while those vectors live and stay unchanged.
  torvex::GpuPipelineDesc base;
  base.root_signature = m_mesh_root.get();
  base.vertex_spirv = &vs;
  base.vertex_entry = "VSMain";
  base.pixel_spirv = &ps;
  base.pixel_entry = "PSMain";
  base.target_format = GpuFormat::kB8G8R8A8Unorm;
  base.input_layout = MeshInputLayout();
  base.input_stride = kVertexStride;
  base.front_counter_clockwise = true;
  base.depth_format = GpuFormat::kD32Float;
  base.depth_test = true;
  base.sample_count = static_cast<std::uint32_t>(samples);
  // Straight alpha: a source of 0.8 with alpha 0.25 over 0.4 gives 0.8 x 0.25 + 0.4 x 0.75 = 0.5.
  const torvex::GpuBlendDesc blended{true, GpuBlend::kSrcAlpha, GpuBlend::kInvSrcAlpha, GpuBlendOp::kAdd,
                                     GpuBlend::kOne, GpuBlend::kInvSrcAlpha, GpuBlendOp::kAdd};
  // The source colour already carries its alpha: 0.2 with alpha 0.25 over 0.4 gives the same 0.5
  // without a second multiplication.
  const torvex::GpuBlendDesc premultiplied{true, GpuBlend::kOne, GpuBlend::kInvSrcAlpha, GpuBlendOp::kAdd,
                                           GpuBlend::kOne, GpuBlend::kInvSrcAlpha, GpuBlendOp::kAdd};
  struct Variant {
    std::size_t slot;
    bool two_sided, write;
    torvex::GpuBlendDesc blend;
  };
  // Made in the order opaque, opaque two-sided, blended two-sided, blended,
  // premultiplied, premultiplied two-sided; kept by slot (pass x 2 + two-sided).
  const Variant variants[6] = {{0, false, true, {}},       {1, true, true, {}},
                               {3, true, false, blended},  {2, false, false, blended},
                               {4, false, false, premultiplied}, {5, true, false, premultiplied}};
  std::array<std::unique_ptr<torvex::GpuPipelineState>, 6> made;
  for (const Variant& v : variants) {
    torvex::GpuPipelineDesc d = base;
    d.cull = v.two_sided ? torvex::GpuCull::kNone : torvex::GpuCull::kBack;
    // Blended variants test depth but do not write it, so one transparent surface does not hide
    // another drawn later behind it.
    d.depth_write = v.write;
    d.blend = v.blend;
    if (GpuFailed(m_device->CreatePipelineState(d, &made[v.slot]))) return false;
  }
  std::array<std::unique_ptr<torvex::GpuPipelineState>, 2> plain_made;
  // Optional pair for opaque items: index 0 culls back faces, index 1 draws both sides. If either
  // fails, both are dropped, so the pair is complete or empty.
  if (!ps_plain.empty()) {
    for (std::size_t sides = 0; sides < 2; ++sides) {
      torvex::GpuPipelineDesc d = base;
      d.pixel_spirv = &ps_plain;
      d.pixel_entry = "PSMainOpaque";
      d.cull = sides == 1 ? torvex::GpuCull::kNone : torvex::GpuCull::kBack;
      d.depth_write = true;
      if (GpuFailed(m_device->CreatePipelineState(d, &plain_made[sides]))) {
        plain_made = {};
        break;
      }
    }
  }
  std::array<std::unique_ptr<torvex::GpuPipelineState>, 2> shadows;
  for (std::size_t i = 0; i < 2; ++i) {
    torvex::GpuPipelineDesc d = base;
    d.vertex_spirv = &vs_shadow;
    d.vertex_entry = "VSShadow";
    // Depth-only pass: no pixel shader and no colour target. The sample count is fixed at 1 below,
    // whatever the mesh pipelines use.
    d.pixel_spirv = nullptr;
    d.target_format = GpuFormat::kUnknown;
    d.sample_count = 1;
    d.cull = i == 0 ? torvex::GpuCull::kBack : torvex::GpuCull::kNone;
    d.depth_write = true;
    // The constant and slope-scaled offsets push the stored depth away from the light, so a
    // surface does not shadow itself through rounding. Steeper surfaces get more; a clamp of 0
    // sets no limit.
    d.depth_bias = 250;
    d.depth_bias_clamp = 0;
    d.slope_scaled_depth_bias = 1.5f;
    if (GpuFailed(m_device->CreatePipelineState(d, &shadows[i]))) return false;
  }
  // The commit point: nothing after it returns false.
  m_mesh_pipelines = std::move(made);
  m_opaque_plain_pipelines = std::move(plain_made);
  m_shadow_pipelines = std::move(shadows);
  // A sky made for another sample count would not fit the new target, so it goes even if no new
  // one can be made.
  m_sky.reset();
  if (m_post_root) {
    std::vector<std::uint32_t> vs_sky, ps_sky;
    if (CompileShader3D("Sky3D.hlsl", "VSSky", "vs_5_0", &vs_sky) &&
        CompileShader3D("Sky3D.hlsl", "PSSky", "ps_5_0", &ps_sky)) {
      torvex::GpuPipelineDesc d;
      d.root_signature = m_post_root.get();
      d.vertex_spirv = &vs_sky;
      d.vertex_entry = "VSSky";
      d.pixel_spirv = &ps_sky;
      d.pixel_entry = "PSSky";
      d.target_format = GpuFormat::kB8G8R8A8Unorm;
      d.cull = torvex::GpuCull::kNone;
      // With depth clipping off and less-equal as the test, sky geometry at the far depth is kept
      // and passes against a buffer cleared to 1, where a strict less would reject it.
      d.depth_clip = false;
      d.depth_format = GpuFormat::kD32Float;
      d.depth_test = true;
      d.depth_func = torvex::GpuCompare::kLessEqual;
      d.sample_count = static_cast<std::uint32_t>(samples);
      if (GpuFailed(m_device->CreatePipelineState(d, &m_sky))) {
        m_sky.reset();
        DebugOut("[Renderer3D] 空の PSO を作れない（空は出ない）\n");
      }
    }
  }
  // Set only on success, so it states the sample count of the pipelines held in the members.
  m_pipeline_samples = samples;
  return true;
}

}  // namespace vk3d
