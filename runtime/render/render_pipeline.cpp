#include "runtime/render/render_pipeline.h"

#include <algorithm>
#include <string>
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

// Compiles through the shader-source library and logs the outcome.
bool CompileShader(const char* display, const std::string& file, const char* entry, const char* target,
                   std::vector<std::uint32_t>* code) {
  const ShaderCompileResult r = ShaderSourceLibrary::Instance().Compile(file, entry, target, 0, code);
  if (GpuFailed(r.hr)) {
    DebugOut(std::string(kTag) + " Shader compile failed: " + entry + " (" + target + ")\n");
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
  DebugOut(std::string(kTag) + " Shader compile ok: " + display + "\n");
  DebugOut(std::string(kTag) + " File: " + r.source + "\n");
  return true;
}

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
  if (GpuFailed(m_device->Device()->CreatePipelineState(desc, slot))) {
    slot->reset();
    return false;
  }
  return true;
}

// Quiet compile of an optional variant; an empty result means "not built".
static std::vector<std::uint32_t> CompileVariant(const char* file, const char* entry) {
  std::vector<std::uint32_t> code;
  if (GpuFailed(ShaderSourceLibrary::Instance().Compile(file, entry, "ps_5_0", 0, &code).hr)) code.clear();
  return code;
}

void RenderCorePipeline::BuildSpecialisedStates() {
  const std::vector<std::uint32_t> full[4] = {CompileVariant("LanczosFilter.hlsl", "main"),
                                              CompileVariant("CubicFilter.hlsl", "main"),
                                              CompileVariant("SharpLinearFilter.hlsl", "main"),
                                              CompileVariant("LinearFilter.hlsl", "main")};
  const std::vector<std::uint32_t> plain[4] = {CompileVariant("LanczosFilter.hlsl", "mainPlain"),
                                               CompileVariant("CubicFilter.hlsl", "mainPlain"),
                                               CompileVariant("SharpLinearFilter.hlsl", "mainPlain"),
                                               CompileVariant("LinearFilter.hlsl", "mainPlain")};
  const std::vector<std::uint32_t> plain_premul = CompileVariant("LinearFilter.hlsl", "mainPlainPremul");
  for (int k = 0; k < 4; ++k) {
    BuildInto(&m_scaling_kind[0][static_cast<std::size_t>(k)], full[k], "main", kBlendFactor);
    BuildInto(&m_scaling_kind[1][static_cast<std::size_t>(k)], plain[k], "mainPlain", kBlendFactor);
    BuildInto(&m_alpha_kind[0][static_cast<std::size_t>(k)], full[k], "main", kAlpha);
    BuildInto(&m_alpha_kind[1][static_cast<std::size_t>(k)], plain[k], "mainPlain", kAlpha);
  }
  auto plain_of = [&](PipelineStateId id, const std::vector<std::uint32_t>& code, const char* entry,
                      const GpuBlendDesc& blend) {
    if (HasState(id)) BuildInto(&m_plain[static_cast<std::size_t>(id)], code, entry, blend);
  };
  plain_of(PipelineStateId::kLinear, plain[3], "mainPlain", kBlendFactor);
  plain_of(PipelineStateId::kAlphaBlend, plain[3], "mainPlain", kAlpha);
  plain_of(PipelineStateId::kAdditive, plain[3], "mainPlain", kAdditive);
  plain_of(PipelineStateId::kSubtract, plain[3], "mainPlain", kSubtract);
  plain_of(PipelineStateId::kReplace, plain[3], "mainPlain", kReplace);
  plain_of(PipelineStateId::kMultiply, plain_premul, "mainPlainPremul", kMultiply);
  plain_of(PipelineStateId::kScreen, plain_premul, "mainPlainPremul", kScreen);
}

const GpuPipelineState* RenderCorePipeline::Specialised(PipelineStateId id, int filterKind, bool plain) const {
  const std::size_t kind = static_cast<std::size_t>(std::clamp(filterKind, 0, 3));
  const std::size_t p = plain ? 1 : 0;
  const GpuPipelineState* found = nullptr;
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
  const GpuResult hr = m_device->Device()->CreatePipelineState(desc, &slot);
  if (GpuFailed(hr)) {
    slot.reset();
    DebugOut(std::string(kTag) + " CreateGraphicsPipelineState failed (" + StateName(id) + ")\n");
    LogCode(hr);
    return false;
  }
  return true;
}

bool RenderCorePipeline::Initialize(RenderCoreDevice* device) {
  m_device = device;
  if (!device || !device->Device()) return false;
  GpuDevice* gpu = device->Device();

  GpuRootSignatureDesc root;
  root.params = {
      {GpuRootParamKind::kConstants, 0, 8, GpuVisibility::kVertex},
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

  std::vector<std::uint32_t> linear, premul, lanczos, cubic, sharp, advanced;
  if (!CompileShader("FullScreenVS", "FullScreenVS_D3D12.hlsl", "main", "vs_5_0", &m_vertex)) return false;
  if (!CompileShader("LinearFilter", "LinearFilter.hlsl", "main", "ps_5_0", &linear)) return false;
  const bool have_premul = CompileShader("LinearFilter(premul)", "LinearFilter.hlsl", "mainPremul", "ps_5_0", &premul);
  if (!CompileShader("LanczosFilter", "LanczosFilter.hlsl", "main", "ps_5_0", &lanczos)) return false;
  if (!CompileShader("CubicFilter", "CubicFilter.hlsl", "main", "ps_5_0", &cubic)) return false;
  if (!CompileShader("SharpLinearFilter", "SharpLinearFilter.hlsl", "main", "ps_5_0", &sharp)) return false;
  const bool have_advanced =
      CompileShader("ScalingFilter_Advanced", "ScalingFilter_Advanced.hlsl", "main", "ps_5_0", &advanced);
  if (!have_advanced) {
    DebugOut(std::string(kTag) + " ScalingFilter_Advanced compile failed, continuing with individual filters\n");
  }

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

  std::vector<std::uint32_t> code;
  if (!CompileShader("RuleTransition", "RuleTransition.hlsl", "main", "ps_5_0", &code)) {
    DebugOut(std::string(kTag) + " RuleTransition compile failed; rule wipes fall back to crossfade\n");
  } else {
    report(BuildState(PipelineStateId::kRule, code, "main", kAlpha), "Rule");
  }
  if (!CompileShader("MaskClip", "MaskClip.hlsl", "main", "ps_5_0", &code)) {
    DebugOut(std::string(kTag) + " MaskClip compile failed; masks are not clipped\n");
  } else {
    BuildState(PipelineStateId::kMask, code, "main", kAlpha);
  }
  if (!CompileShader("ScreenFilter", "ScreenFilter.hlsl", "main", "ps_5_0", &code)) {
    DebugOut(std::string(kTag) + " ScreenFilter compile failed; screen filters are not drawn\n");
  } else {
    BuildState(PipelineStateId::kScreenFilterCopy, code, "main", kCopy);
    BuildState(PipelineStateId::kScreenFilterOver, code, "main", kPremulOver);
  }
  if (!CompileShader("EdgeClip", "EdgeClip.hlsl", "main", "ps_5_0", &code)) {
    DebugOut(std::string(kTag) + " EdgeClip compile failed; slanted cut-in edges are not clipped\n");
  } else {
    BuildState(PipelineStateId::kEdgeClip, code, "main", kAlpha);
  }
  BuildSpecialisedStates();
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

bool RenderCorePipeline::BindForMode(GpuCommandList* list, int mode, int filterKind, bool plain) const {
  bool own = false;
  const PipelineStateId id = SelectForMode(mode, filterKind, &own);
  if (id == PipelineStateId::kNone || !list) return false;
  const GpuPipelineState* special = Specialised(id, filterKind, plain);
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
  m_root_signature.reset();
  m_vertex.clear();
  m_device = nullptr;
}

}  // namespace torvex
