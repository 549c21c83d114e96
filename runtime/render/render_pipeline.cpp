#include "runtime/render/render_pipeline.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/debug_output.h"
#include "runtime/render/render_device.h"
#include "runtime/render/shader_sources.h"

namespace torvex {
namespace {

constexpr const char* kTag = "[RenderCorePipeline]";

void LogCode(GpuResult hr) { DebugPrintf("%s hr=0x%08X\n", kTag, static_cast<unsigned>(hr)); }

GpuBlendDesc Blend(GpuBlend src, GpuBlend dst, GpuBlendOp op, GpuBlend src_a, GpuBlend dst_a,
                   GpuBlendOp op_a = GpuBlendOp::kAdd) {
  GpuBlendDesc b;
  b.enable = true;
  b.src = src;
  b.dst = dst;
  b.op = op;
  b.src_alpha = src_a;
  b.dst_alpha = dst_a;
  b.op_alpha = op_a;
  return b;
}

const GpuBlendDesc kBlendFactor = Blend(GpuBlend::kBlendFactor, GpuBlend::kInvBlendFactor, GpuBlendOp::kAdd,
                                        GpuBlend::kBlendFactor, GpuBlend::kInvBlendFactor);
const GpuBlendDesc kAlpha =
    Blend(GpuBlend::kSrcAlpha, GpuBlend::kInvSrcAlpha, GpuBlendOp::kAdd, GpuBlend::kOne, GpuBlend::kInvSrcAlpha);
const GpuBlendDesc kAdditive =
    Blend(GpuBlend::kSrcAlpha, GpuBlend::kOne, GpuBlendOp::kAdd, GpuBlend::kZero, GpuBlend::kOne);
const GpuBlendDesc kMultiply =
    Blend(GpuBlend::kDestColor, GpuBlend::kInvSrcAlpha, GpuBlendOp::kAdd, GpuBlend::kZero, GpuBlend::kOne);
const GpuBlendDesc kScreen =
    Blend(GpuBlend::kInvDestColor, GpuBlend::kOne, GpuBlendOp::kAdd, GpuBlend::kZero, GpuBlend::kOne);
const GpuBlendDesc kSubtract =
    Blend(GpuBlend::kSrcAlpha, GpuBlend::kOne, GpuBlendOp::kRevSubtract, GpuBlend::kZero, GpuBlend::kOne);
const GpuBlendDesc kReplace = Blend(GpuBlend::kOne, GpuBlend::kZero, GpuBlendOp::kAdd, GpuBlend::kZero, GpuBlend::kOne);
const GpuBlendDesc kPremulOver =
    Blend(GpuBlend::kOne, GpuBlend::kInvSrcAlpha, GpuBlendOp::kAdd, GpuBlend::kOne, GpuBlend::kInvSrcAlpha);
const GpuBlendDesc kCopy{};

const char* StateName(PipelineStateId id) {
  static const char* const kNames[] = {"Linear", "Lanczos", "Cubic", "SharpLinear", "Advanced", "AlphaBlend",
                                       "AlphaBlendFilter", "Additive", "Multiply", "Screen", "Subtract", "Replace",
                                       "Rule", "Mask", "ScreenFilter", "ScreenFilter", "EdgeClip"};
  return kNames[static_cast<int>(id)];
}

// The shader table: what every state is built from. Logged entries report
// their outcome; the rest are optional variants compiled quietly.
enum ShaderJob : std::size_t {
  kJobVertex, kJobLinear, kJobLinearPremul, kJobLanczos, kJobCubic, kJobSharp, kJobAdvanced, kJobRule, kJobMask,
  kJobScreenFilter, kJobEdgeClip, kJobLanczosPlain,
  kJobCubicPlain, kJobSharpPlain, kJobLinearPlain, kJobLinearPlainPremul, kJobLinearCopy, kJobLanczosFixed,
  kJobLanczosFixedPlain, kJobCount
};

struct ShaderSpec {
  const char* display;  // null: a quiet variant
  const char* file;
  const char* entry;
  const char* target;
};

constexpr ShaderSpec kShaders[kJobCount] = {
    {"FullScreenVS", "FullScreenVS_D3D12.hlsl", "main", "vs_5_0"},
    {"LinearFilter", "LinearFilter.hlsl", "main", "ps_5_0"},
    {"LinearFilter(premul)", "LinearFilter.hlsl", "mainPremul", "ps_5_0"},
    {"LanczosFilter", "LanczosFilter.hlsl", "main", "ps_5_0"},
    {"CubicFilter", "CubicFilter.hlsl", "main", "ps_5_0"},
    {"SharpLinearFilter", "SharpLinearFilter.hlsl", "main", "ps_5_0"},
    {"ScalingFilter_Advanced", "ScalingFilter_Advanced.hlsl", "main", "ps_5_0"},
    {"RuleTransition", "RuleTransition.hlsl", "main", "ps_5_0"},
    {"MaskClip", "MaskClip.hlsl", "main", "ps_5_0"},
    {"ScreenFilter", "ScreenFilter.hlsl", "main", "ps_5_0"},
    {"EdgeClip", "EdgeClip.hlsl", "main", "ps_5_0"},
    {nullptr, "LanczosFilter.hlsl", "mainPlain", "ps_5_0"},
    {nullptr, "CubicFilter.hlsl", "mainPlain", "ps_5_0"},
    {nullptr, "SharpLinearFilter.hlsl", "mainPlain", "ps_5_0"},
    {nullptr, "LinearFilter.hlsl", "mainPlain", "ps_5_0"},
    {nullptr, "LinearFilter.hlsl", "mainPlainPremul", "ps_5_0"},
    {nullptr, "LinearFilter.hlsl", "mainCopy", "ps_5_0"},
    {nullptr, "LanczosFilter.hlsl", "mainFixed", "ps_5_0"},
    {nullptr, "LanczosFilter.hlsl", "mainFixedPlain", "ps_5_0"},
};

// Logs the outcome of a logged entry the way a compile at this point would.
bool ReportShader(const PipelineShaderSet& set, ShaderJob job) {
  const ShaderSpec& spec = kShaders[job];
  const ShaderCompileResult& r = set.items[job].result;
  if (GpuFailed(r.hr)) {
    DebugOut(std::string(kTag) + " Shader compile failed: " + spec.entry + " (" + spec.target + ")\n");
    DebugOut(std::string(kTag) + " File: " + r.source + "\n");
    if (!r.output.empty()) {
      DebugOut(std::string(kTag) + " Compiler output:\n");
      DebugOut(r.output + "\n");
    }
    return false;
  }
  if (r.looseFailed) {
    DebugOut(std::string(kTag) + " Loose shader failed; used the embedded copy instead:\n");
    DebugOut(r.output + "\n");
  }
  DebugOut(std::string(kTag) + " Shader compile ok: " + spec.display + "\n");
  DebugOut(std::string(kTag) + " File: " + r.source + "\n");
  return true;
}

// Runs work(i) for every i < count on up to one thread per core (this one
// included); returns when all are done.
template <typename Work>
void RunOnWorkers(std::size_t count, const Work& work) {
  std::atomic<std::size_t> next{0};
  auto loop = [&work, &next, count] {
    for (std::size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) work(i);
  };
  const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t helpers = std::min(cores, std::max<std::size_t>(count, 1)) - 1;
  std::vector<std::thread> threads;
  threads.reserve(helpers);
  for (std::size_t i = 0; i < helpers; ++i) {
    try {
      threads.emplace_back(loop);
    } catch (const std::system_error&) {
      break;  // fewer threads; this one still does the rest
    }
  }
  loop();
  for (std::thread& t : threads) t.join();
}

bool SameBlend(const GpuBlendDesc& a, const GpuBlendDesc& b) {
  return a.enable == b.enable && a.src == b.src && a.dst == b.dst && a.op == b.op && a.src_alpha == b.src_alpha &&
         a.dst_alpha == b.dst_alpha && a.op_alpha == b.op_alpha;
}

// Code of a job; empty when it failed.
const std::vector<std::uint32_t>& Code(const PipelineShaderSet& set, ShaderJob job) { return set.items[job].code; }

}  // namespace

RenderCorePipeline::RenderCorePipeline() = default;
RenderCorePipeline::~RenderCorePipeline() { Shutdown(); }

bool RenderCorePipeline::BuildInto(std::unique_ptr<GpuPipelineState>* slot, const std::vector<std::uint32_t>& pixel,
                                   const char* entry, const GpuBlendDesc& blend) {
  slot->reset();
  if (pixel.empty()) return false;
  GpuPipelineDesc desc;
  desc.root_signature = m_root_signature.get();
  desc.vertex_spirv = &m_vertex;
  desc.vertex_entry = "main";
  desc.pixel_spirv = &pixel;
  desc.pixel_entry = entry;
  desc.blend = blend;
  desc.target_format = m_device->SwapChain() ? m_device->SwapChain()->Format() : GpuFormat::kR8G8B8A8Unorm;
  if (GpuFailed(CreateState(desc, slot))) {
    slot->reset();
    return false;
  }
  return true;
}

PipelineShaderSet RenderCorePipeline::CompileShaders() {
  PipelineShaderSet set;
  set.items.resize(kJobCount);
  RunOnWorkers(kJobCount, [&set](std::size_t job) {
    const ShaderSpec& spec = kShaders[job];
    PipelineShaderSet::Item& item = set.items[job];
    item.result = ShaderSourceLibrary::Instance().Compile(spec.file, spec.entry, spec.target, 0, &item.code);
    if (GpuFailed(item.result.hr)) item.code.clear();
  });
  return set;
}

GpuResult RenderCorePipeline::CreateState(const GpuPipelineDesc& desc, std::unique_ptr<GpuPipelineState>* slot) {
  for (Prebuilt& p : m_prebuilt) {
    if (!p.taken && p.pixel == desc.pixel_spirv && p.entry == desc.pixel_entry && SameBlend(p.blend, desc.blend)) {
      p.taken = true;
      *slot = std::move(p.state);
      return p.hr;
    }
  }
  return m_device->Device()->CreatePipelineState(desc, slot);
}

void RenderCorePipeline::Prebuild(const PipelineShaderSet& set) {
  m_prebuilt.clear();
  auto add = [this, &set](ShaderJob job, const char* entry, std::initializer_list<GpuBlendDesc> blends) {
    if (Code(set, job).empty()) return;
    for (const GpuBlendDesc& blend : blends) {
      Prebuilt p;
      p.pixel = &Code(set, job);
      p.entry = entry;
      p.blend = blend;
      m_prebuilt.push_back(std::move(p));
    }
  };
  // One entry per state that Initialize and BuildSpecialisedStates would make.
  add(kJobLinear, "main", {kBlendFactor, kAlpha, kAdditive, kSubtract, kReplace});
  add(kJobLanczos, "main", {kBlendFactor});
  add(kJobCubic, "main", {kBlendFactor});
  add(kJobSharp, "main", {kBlendFactor});
  add(kJobAdvanced, "main", {kBlendFactor, kAlpha});
  if (Code(set, kJobLinearPremul).empty()) {
    add(kJobLinear, "main", {kMultiply, kScreen});
  } else {
    add(kJobLinearPremul, "mainPremul", {kMultiply, kScreen});
  }
  add(kJobRule, "main", {kAlpha});
  add(kJobMask, "main", {kAlpha});
  add(kJobScreenFilter, "main", {kCopy, kPremulOver});
  add(kJobEdgeClip, "main", {kAlpha});
  for (ShaderJob job : {kJobLanczos, kJobCubic, kJobSharp, kJobLinear}) add(job, "main", {kBlendFactor, kAlpha});
  for (ShaderJob job : {kJobLanczosPlain, kJobCubicPlain, kJobSharpPlain}) {
    add(job, "mainPlain", {kBlendFactor, kAlpha});
  }
  add(kJobLinearPlain, "mainPlain", {kBlendFactor, kAlpha, kBlendFactor, kAlpha, kAdditive, kSubtract, kReplace});
  add(kJobLinearPlainPremul, "mainPlainPremul", {kMultiply, kScreen});
  add(kJobLinearCopy, "mainCopy", {kCopy, kAlpha, kBlendFactor});
  add(kJobLanczosFixed, "mainFixed", {kBlendFactor, kAlpha});
  add(kJobLanczosFixedPlain, "mainFixedPlain", {kBlendFactor, kAlpha});

  const GpuFormat format = m_device->SwapChain() ? m_device->SwapChain()->Format() : GpuFormat::kR8G8B8A8Unorm;
  GpuDevice* gpu = m_device->Device();
  RunOnWorkers(m_prebuilt.size(), [this, format, gpu](std::size_t i) {
    Prebuilt& p = m_prebuilt[i];
    GpuPipelineDesc desc;
    desc.root_signature = m_root_signature.get();
    desc.vertex_spirv = &m_vertex;
    desc.vertex_entry = "main";
    desc.pixel_spirv = p.pixel;
    desc.pixel_entry = p.entry;
    desc.blend = p.blend;
    desc.target_format = format;
    p.hr = gpu->CreatePipelineState(desc, &p.state);
    if (GpuFailed(p.hr)) p.state.reset();
  });
}

void RenderCorePipeline::BuildSpecialisedStates(const PipelineShaderSet& set) {
  const std::vector<std::uint32_t>* full[4] = {&Code(set, kJobLanczos), &Code(set, kJobCubic),
                                               &Code(set, kJobSharp), &Code(set, kJobLinear)};
  const std::vector<std::uint32_t>* plain[4] = {&Code(set, kJobLanczosPlain), &Code(set, kJobCubicPlain),
                                                &Code(set, kJobSharpPlain), &Code(set, kJobLinearPlain)};
  const std::vector<std::uint32_t>& plain_premul = Code(set, kJobLinearPlainPremul);
  for (int k = 0; k < 4; ++k) {
    BuildInto(&m_scaling_kind[0][static_cast<std::size_t>(k)], *full[k], "main", kBlendFactor);
    BuildInto(&m_scaling_kind[1][static_cast<std::size_t>(k)], *plain[k], "mainPlain", kBlendFactor);
    BuildInto(&m_alpha_kind[0][static_cast<std::size_t>(k)], *full[k], "main", kAlpha);
    BuildInto(&m_alpha_kind[1][static_cast<std::size_t>(k)], *plain[k], "mainPlain", kAlpha);
  }
  auto plain_of = [&](PipelineStateId id, const std::vector<std::uint32_t>& code, const char* entry,
                      const GpuBlendDesc& blend) {
    if (HasState(id)) BuildInto(&m_plain[static_cast<std::size_t>(id)], code, entry, blend);
  };
  plain_of(PipelineStateId::kLinear, *plain[3], "mainPlain", kBlendFactor);
  plain_of(PipelineStateId::kAlphaBlend, *plain[3], "mainPlain", kAlpha);
  plain_of(PipelineStateId::kAdditive, *plain[3], "mainPlain", kAdditive);
  plain_of(PipelineStateId::kSubtract, *plain[3], "mainPlain", kSubtract);
  plain_of(PipelineStateId::kReplace, *plain[3], "mainPlain", kReplace);
  plain_of(PipelineStateId::kMultiply, plain_premul, "mainPlainPremul", kMultiply);
  plain_of(PipelineStateId::kScreen, plain_premul, "mainPlainPremul", kScreen);
  BuildInto(&m_copy_over, Code(set, kJobLinearCopy), "mainCopy", kCopy);
  BuildInto(&m_copy_alpha, Code(set, kJobLinearCopy), "mainCopy", kAlpha);
  BuildInto(&m_copy_blend, Code(set, kJobLinearCopy), "mainCopy", kBlendFactor);
  const ShaderJob fixed_jobs[2] = {kJobLanczosFixed, kJobLanczosFixedPlain};
  const char* const fixed_entries[2] = {"mainFixed", "mainFixedPlain"};
  for (std::size_t p = 0; p < 2; ++p) {
    BuildInto(&m_lanczos_fixed[p][0], Code(set, fixed_jobs[p]), fixed_entries[p], kBlendFactor);
    BuildInto(&m_lanczos_fixed[p][1], Code(set, fixed_jobs[p]), fixed_entries[p], kAlpha);
  }
}

const GpuPipelineState* RenderCorePipeline::Specialised(PipelineStateId id, int filterKind, bool plain, bool whole,
                                                        bool alphaUnseen) const {
  const std::size_t kind = static_cast<std::size_t>(std::clamp(filterKind, 0, 3));
  const std::size_t p = plain ? 1 : 0;
  const GpuPipelineState* found = nullptr;
  if (plain && kind == 3) {
    // Linear filtering drawn over the target at full opacity (blend factor
    // one: the source itself), alpha-blended at full opacity, or mixed by
    // the blend factor where the target's alpha is never read.
    const bool scaling = id == PipelineStateId::kAdvanced || id == PipelineStateId::kLinear;
    if (whole && scaling && m_copy_over) return m_copy_over.get();
    if (whole && id == PipelineStateId::kAlphaBlend && m_copy_alpha) return m_copy_alpha.get();
    if (alphaUnseen && scaling && m_copy_blend) return m_copy_blend.get();
  }
  if (id == PipelineStateId::kAdvanced) {
    found = m_scaling_kind[p][kind].get();
    if (!found && plain) found = m_scaling_kind[0][kind].get();
  } else if (id == PipelineStateId::kAlphaBlendFilter) {
    found = m_alpha_kind[p][kind].get();
    if (!found && plain) found = m_alpha_kind[0][kind].get();
  } else if (plain && id < PipelineStateId::kCount) {
    found = m_plain[static_cast<std::size_t>(id)].get();
  }
  return found;
}

bool RenderCorePipeline::BuildState(PipelineStateId id, const std::vector<std::uint32_t>& pixel, const char* entry,
                                    const GpuBlendDesc& blend) {
  GpuPipelineDesc desc;
  desc.root_signature = m_root_signature.get();
  desc.vertex_spirv = &m_vertex;
  desc.vertex_entry = "main";
  desc.pixel_spirv = &pixel;
  desc.pixel_entry = entry;
  desc.blend = blend;
  desc.target_format = m_device->SwapChain() ? m_device->SwapChain()->Format() : GpuFormat::kR8G8B8A8Unorm;
  auto& slot = m_states[static_cast<std::size_t>(id)];
  const GpuResult hr = CreateState(desc, &slot);
  if (GpuFailed(hr)) {
    slot.reset();
    DebugOut(std::string(kTag) + " CreateGraphicsPipelineState failed (" + StateName(id) + ")\n");
    LogCode(hr);
    return false;
  }
  return true;
}

bool RenderCorePipeline::Initialize(RenderCoreDevice* device, PipelineShaderSet* shaders) {
  m_device = device;
  if (!device || !device->Device()) return false;
  PipelineShaderSet compiled_here;
  if (!shaders || shaders->items.size() != kJobCount) {
    compiled_here = CompileShaders();
    shaders = &compiled_here;
  }
  const PipelineShaderSet& set = *shaders;
  GpuDevice* gpu = device->Device();

  GpuRootSignatureDesc root;
  root.params = {
      {GpuRootParamKind::kConstants, 0, kPlacementConstantCount, GpuVisibility::kVertex},
      {GpuRootParamKind::kTextureTable, 0, 0, GpuVisibility::kPixel},
      {GpuRootParamKind::kSamplerTable, 0, 0, GpuVisibility::kPixel},
      {GpuRootParamKind::kConstants, 1, kFilterConstantCount, GpuVisibility::kPixel},
      {GpuRootParamKind::kTextureTable, 1, 0, GpuVisibility::kPixel},
  };
  std::string error;
  GpuResult hr = gpu->CreateRootSignature(root, &m_root_signature, &error);
  if (GpuFailed(hr)) {
    DebugOut(std::string(kTag) + " CreateRootSignature failed\n");
    LogCode(hr);
    if (!error.empty()) DebugOut(std::string(kTag) + " RootSignature error:\n" + error + "\n");
    return false;
  }

  // Every state is created up front on worker threads; the steps below
  // take them in their usual order (and log as they always did).
  m_vertex = Code(set, kJobVertex);
  if (!m_vertex.empty()) Prebuild(set);
  struct DropUnused {
    std::vector<Prebuilt>* list;
    ~DropUnused() { list->clear(); }
  } drop_unused{&m_prebuilt};

  if (!ReportShader(set, kJobVertex)) return false;
  if (!ReportShader(set, kJobLinear)) return false;
  const bool have_premul = ReportShader(set, kJobLinearPremul);
  if (!ReportShader(set, kJobLanczos)) return false;
  if (!ReportShader(set, kJobCubic)) return false;
  if (!ReportShader(set, kJobSharp)) return false;
  const bool have_advanced = ReportShader(set, kJobAdvanced);
  if (!have_advanced) {
    DebugOut(std::string(kTag) + " ScalingFilter_Advanced compile failed, continuing with individual filters\n");
  }
  const std::vector<std::uint32_t>& linear = Code(set, kJobLinear);
  const std::vector<std::uint32_t>& premul = Code(set, kJobLinearPremul);
  const std::vector<std::uint32_t>& lanczos = Code(set, kJobLanczos);
  const std::vector<std::uint32_t>& cubic = Code(set, kJobCubic);
  const std::vector<std::uint32_t>& sharp = Code(set, kJobSharp);
  const std::vector<std::uint32_t>& advanced = Code(set, kJobAdvanced);

  if (!BuildState(PipelineStateId::kLinear, linear, "main", kBlendFactor)) return false;
  BuildState(PipelineStateId::kLanczos, lanczos, "main", kBlendFactor);
  BuildState(PipelineStateId::kCubic, cubic, "main", kBlendFactor);
  BuildState(PipelineStateId::kSharpLinear, sharp, "main", kBlendFactor);
  if (have_advanced && BuildState(PipelineStateId::kAdvanced, advanced, "main", kBlendFactor)) {
    DebugOut(std::string(kTag) + " Advanced unified filter PSO created successfully\n");
  }
  auto report = [](bool ok, const char* name) {
    if (ok) DebugOut(std::string(kTag) + " " + name + " PSO created successfully\n");
  };
  report(BuildState(PipelineStateId::kAlphaBlend, linear, "main", kAlpha), "AlphaBlend");
  if (have_advanced) {
    report(BuildState(PipelineStateId::kAlphaBlendFilter, advanced, "main", kAlpha), "AlphaBlendFilter");
  }
  report(BuildState(PipelineStateId::kAdditive, linear, "main", kAdditive), "Additive");
  const auto& mul_shader = have_premul ? premul : linear;
  const char* mul_entry = have_premul ? "mainPremul" : "main";
  report(BuildState(PipelineStateId::kMultiply, mul_shader, mul_entry, kMultiply), "Multiply");
  report(BuildState(PipelineStateId::kScreen, mul_shader, mul_entry, kScreen), "Screen");
  report(BuildState(PipelineStateId::kSubtract, linear, "main", kSubtract), "Subtract");
  report(BuildState(PipelineStateId::kReplace, linear, "main", kReplace), "Replace");

  if (!ReportShader(set, kJobRule)) {
    DebugOut(std::string(kTag) + " RuleTransition compile failed; rule wipes fall back to crossfade\n");
  } else {
    report(BuildState(PipelineStateId::kRule, Code(set, kJobRule), "main", kAlpha), "Rule");
  }
  if (!ReportShader(set, kJobMask)) {
    DebugOut(std::string(kTag) + " MaskClip compile failed; masks are not clipped\n");
  } else {
    BuildState(PipelineStateId::kMask, Code(set, kJobMask), "main", kAlpha);
  }
  if (!ReportShader(set, kJobScreenFilter)) {
    DebugOut(std::string(kTag) + " ScreenFilter compile failed; screen filters are not drawn\n");
  } else {
    BuildState(PipelineStateId::kScreenFilterCopy, Code(set, kJobScreenFilter), "main", kCopy);
    BuildState(PipelineStateId::kScreenFilterOver, Code(set, kJobScreenFilter), "main", kPremulOver);
  }
  if (!ReportShader(set, kJobEdgeClip)) {
    DebugOut(std::string(kTag) + " EdgeClip compile failed; slanted cut-in edges are not clipped\n");
  } else {
    BuildState(PipelineStateId::kEdgeClip, Code(set, kJobEdgeClip), "main", kAlpha);
  }
  BuildSpecialisedStates(set);
  return true;
}

bool RenderCorePipeline::HasState(PipelineStateId id) const {
  return id < PipelineStateId::kCount && m_states[static_cast<std::size_t>(id)] != nullptr;
}

void RenderCorePipeline::DropStateForTest(PipelineStateId id) {
  if (id < PipelineStateId::kCount) {
    m_states[static_cast<std::size_t>(id)].reset();
    m_plain[static_cast<std::size_t>(id)].reset();
  }
}

PipelineStateId RenderCorePipeline::AlphaChain() const {
  for (PipelineStateId id : {PipelineStateId::kAlphaBlend, PipelineStateId::kAdvanced, PipelineStateId::kLinear}) {
    if (HasState(id)) return id;
  }
  return PipelineStateId::kNone;
}

PipelineStateId RenderCorePipeline::SelectForMode(int mode, int filterKind, bool* own) const {
  PipelineStateId wanted = PipelineStateId::kNone;
  PipelineStateId chosen = PipelineStateId::kNone;
  auto own_or_alpha = [&](PipelineStateId id) {
    wanted = id;
    chosen = HasState(id) ? id : AlphaChain();
  };
  switch (mode) {
    case kDrawScaling: {
      if (HasState(PipelineStateId::kAdvanced)) {
        chosen = PipelineStateId::kAdvanced;
      } else {
        PipelineStateId by_kind = filterKind == 0   ? PipelineStateId::kLanczos
                                  : filterKind == 1 ? PipelineStateId::kCubic
                                  : filterKind == 2 ? PipelineStateId::kSharpLinear
                                                    : PipelineStateId::kLinear;
        chosen = HasState(by_kind) ? by_kind : (HasState(PipelineStateId::kLinear) ? PipelineStateId::kLinear
                                                                                    : PipelineStateId::kNone);
      }
      wanted = chosen;
      break;
    }
    case kDrawAlphaBlend: chosen = wanted = AlphaChain(); break;
    case kDrawAdditive: own_or_alpha(PipelineStateId::kAdditive); break;
    case kDrawMultiply: own_or_alpha(PipelineStateId::kMultiply); break;
    case kDrawScreen: own_or_alpha(PipelineStateId::kScreen); break;
    case kDrawRule: own_or_alpha(PipelineStateId::kRule); break;
    case kDrawAlphaBlendFilter: own_or_alpha(PipelineStateId::kAlphaBlendFilter); break;
    case kDrawMask: own_or_alpha(PipelineStateId::kMask); break;
    case kDrawSubtract: own_or_alpha(PipelineStateId::kSubtract); break;
    case kDrawReplace: own_or_alpha(PipelineStateId::kReplace); break;
    case kDrawEdgeClip: own_or_alpha(PipelineStateId::kEdgeClip); break;
    default: chosen = wanted = AlphaChain(); break;
  }
  if (own) *own = chosen != PipelineStateId::kNone && chosen == wanted;
  return chosen;
}

bool RenderCorePipeline::BindForMode(GpuCommandList* list, int mode, int filterKind, bool plain, bool whole,
                                     bool alphaUnseen, bool fixedLanczos) const {
  bool own = false;
  const PipelineStateId id = SelectForMode(mode, filterKind, &own);
  if (id == PipelineStateId::kNone || !list) return false;
  if (fixedLanczos && filterKind == 0 && (mode == kDrawScaling || mode == kDrawAlphaBlendFilter)) {
    const auto& pair = m_lanczos_fixed[plain ? 1 : 0];
    const GpuPipelineState* fixed = (mode == kDrawScaling ? pair[0] : pair[1]).get();
    if (fixed) {
      list->SetPipelineState(fixed);
      return own;
    }
  }
  const GpuPipelineState* special = Specialised(id, filterKind, plain, whole, alphaUnseen);
  list->SetPipelineState(special ? special : m_states[static_cast<std::size_t>(id)].get());
  return own;
}

bool RenderCorePipeline::BindScreenFilter(GpuCommandList* list, bool over) const {
  const PipelineStateId id = over ? PipelineStateId::kScreenFilterOver : PipelineStateId::kScreenFilterCopy;
  if (!HasState(id) || !list) return false;
  list->SetPipelineState(m_states[static_cast<std::size_t>(id)].get());
  return true;
}

bool RenderCorePipeline::HasScreenFilter() const {
  return HasState(PipelineStateId::kScreenFilterCopy) && HasState(PipelineStateId::kScreenFilterOver);
}

void RenderCorePipeline::Shutdown() {
  for (auto& s : m_states) s.reset();
  for (auto& row : m_scaling_kind) for (auto& s : row) s.reset();
  for (auto& row : m_alpha_kind) for (auto& s : row) s.reset();
  for (auto& s : m_plain) s.reset();
  m_copy_over.reset();
  m_copy_alpha.reset();
  m_copy_blend.reset();
  for (auto& row : m_lanczos_fixed) for (auto& s : row) s.reset();
  m_prebuilt.clear();
  m_root_signature.reset();
  m_vertex.clear();
  m_device = nullptr;
}

}  // namespace torvex
