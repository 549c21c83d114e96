/*
 * Compiles a fixed table of shaders, records what each pipeline state is built from, and binds one
 * state per draw by mode, with fallbacks. Initialize takes the compiled code into m_code, fills
 * the slots through Define, and has Prebuild create the eager ones; Get creates the rest at their
 * first bind. BindForMode asks SelectForMode for a state id, then prefers a cheaper specialised
 * state for that id over the general one. Slots point into m_code, so the code must outlive them
 * and the slots are reset before it is replaced or cleared. A slot whose build fails is marked,
 * and later selections pass over it.
 */
#include "runtime/render/render_pipeline.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/debug_output.h"
#include "platform/side_by_side.h"
#include "runtime/render/render_device.h"
#include "runtime/render/render_scaler.h"
#include "runtime/render/shader_sources.h"

namespace torvex {
namespace {

constexpr const char* kTag = "[RenderCorePipeline]";

// Taken from the settings' default so that the states built up front follow it when that default
// changes. It is compared with the kind index 0 to 3 in DefineSpecialisedStates.
constexpr std::size_t kDefaultFilterKind = static_cast<std::size_t>(ScalingFilterSettings{}.kind);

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

// Mixes by a constant set on the command list, not by source alpha: result = src * f + dst * (1 -
// f). With f = 0.25, a source of 0.8 over 0.4 gives 0.2 + 0.3 = 0.5.
const GpuBlendDesc kBlendFactor = Blend(GpuBlend::kBlendFactor, GpuBlend::kInvBlendFactor, GpuBlendOp::kAdd,
                                        GpuBlend::kBlendFactor, GpuBlend::kInvBlendFactor);
// Colour is weighted by source alpha, while the alpha channel accumulates coverage: source alpha
// 0.5 over target alpha 0.5 gives 0.5 + 0.5 * 0.5 = 0.75.
const GpuBlendDesc kAlpha =
    Blend(GpuBlend::kSrcAlpha, GpuBlend::kInvSrcAlpha, GpuBlendOp::kAdd, GpuBlend::kOne, GpuBlend::kInvSrcAlpha);
// The alpha factors zero and one keep the target's alpha as it was; multiply, screen, subtract and
// replace below do the same.
const GpuBlendDesc kAdditive =
    Blend(GpuBlend::kSrcAlpha, GpuBlend::kOne, GpuBlendOp::kAdd, GpuBlend::kZero, GpuBlend::kOne);
// Gives dst * (src + 1 - a). This leaves the target unchanged at alpha 0 only if the source colour
// is 0 there too, which is why the states using it prefer the premultiplied shader entries.
const GpuBlendDesc kMultiply =
    Blend(GpuBlend::kDestColor, GpuBlend::kInvSrcAlpha, GpuBlendOp::kAdd, GpuBlend::kZero, GpuBlend::kOne);
// Gives src * (1 - dst) + dst, so the sum cannot pass 1 for inputs within 0 to 1: 0.5 on 0.5 gives
// 0.75.
const GpuBlendDesc kScreen =
    Blend(GpuBlend::kInvDestColor, GpuBlend::kOne, GpuBlendOp::kAdd, GpuBlend::kZero, GpuBlend::kOne);
const GpuBlendDesc kSubtract =
    Blend(GpuBlend::kSrcAlpha, GpuBlend::kOne, GpuBlendOp::kRevSubtract, GpuBlend::kZero, GpuBlend::kOne);
const GpuBlendDesc kReplace = Blend(GpuBlend::kOne, GpuBlend::kZero, GpuBlendOp::kAdd, GpuBlend::kZero, GpuBlend::kOne);
// The source colour is not multiplied by its alpha here, so the shader's output must already carry
// that factor.
const GpuBlendDesc kPremulOver =
    Blend(GpuBlend::kOne, GpuBlend::kInvSrcAlpha, GpuBlendOp::kAdd, GpuBlend::kOne, GpuBlend::kInvSrcAlpha);
const GpuBlendDesc kCopy{};

const char* StateName(PipelineStateId id) {
  // Indexed by the enum value, so the order must follow PipelineStateId, with one entry for each
  // id below kCount. The id is not range-checked: kCount and kNone must not be passed. The two
  // screen-filter states share one name in the log.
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

// One compile job. An entry with a null display must not be passed to ReportShader, which appends
// that text to a string on success.
struct ShaderSpec {
  const char* display;  // null: a quiet variant
  const char* file;
  const char* entry;
  const char* target;
};

// Position is the ShaderJob value, so a new job needs its enumerator and its row at the same
// place. A missing row would still compile as C++, but would leave null file and entry names at
// the end of the table.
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
  // The compile succeeded, but with the embedded copy; r.output then holds the messages of the
  // loose file that failed.
  if (r.looseFailed) {
    DebugOut(std::string(kTag) + " Loose shader failed; used the embedded copy instead:\n");
    DebugOut(r.output + "\n");
  }
  DebugOut(std::string(kTag) + " Shader compile ok: " + spec.display + "\n");
  DebugOut(std::string(kTag) + " File: " + r.source + "\n");
  return true;
}

}  // namespace

RenderCorePipeline::RenderCorePipeline() = default;
RenderCorePipeline::~RenderCorePipeline() { Shutdown(); }

PipelineShaderSet RenderCorePipeline::CompileShaders() {
  PipelineShaderSet set;
  // Sized before the jobs start, so the vector does not move while they run and each job writes
  // just its own element without a lock.
  set.items.resize(kJobCount);
  RunSideBySide(kJobCount, [&set](std::size_t job) {
    const ShaderSpec& spec = kShaders[job];
    PipelineShaderSet::Item& item = set.items[job];
    item.result = ShaderSourceLibrary::Instance().Compile(spec.file, spec.entry, spec.target, 0, &item.code);
    // Empty code is the sign of a missing shader: Define turns it into a null pixel pointer, and
    // the state then counts as absent.
    if (GpuFailed(item.result.hr)) item.code.clear();
  });
  return set;
}

// Describes a state without building it. The slot keeps a pointer into m_code and the raw entry
// and name pointers, so m_code must not be resized while slots are defined, and the strings must
// outlive the slot (they are literals here). Clearing `failed` gives a redefined slot a new
// attempt.
void RenderCorePipeline::Define(LazyState* slot, std::size_t job, const char* entry, const GpuBlendDesc& blend,
                                const char* name, bool eager) {
  slot->state.reset();
  slot->failed = false;
  slot->pixel = m_code[job].empty() ? nullptr : &m_code[job];
  slot->entry = entry;
  slot->blend = blend;
  slot->name = name;
  slot->eager = eager;
}

// Creates the state from the slot's recipe and takes no lock itself. Get calls it under
// m_build_lock, and Prebuild calls it from several jobs that each own a different slot. It writes
// through the slot's mutable members, which is why it can be const.
bool RenderCorePipeline::Build(const LazyState& slot) const {
  GpuPipelineDesc desc;
  desc.root_signature = m_root_signature.get();
  desc.vertex_spirv = &m_code[kJobVertex];
  desc.vertex_entry = "main";
  desc.pixel_spirv = slot.pixel;
  desc.pixel_entry = slot.entry;
  desc.blend = slot.blend;
  desc.target_format = m_format;
  const GpuResult hr = m_device->Device()->CreatePipelineState(desc, &slot.state);
  if (!GpuFailed(hr) && slot.state) return true;
  slot.state.reset();
  // Remembered so that a failing state is tried once, not on each draw, and so that HasState
  // reports it absent from now on.
  slot.failed = true;
  // Specialised states are defined without a name, so their failure is not logged; the general
  // state of the same id is tried in their place.
  if (slot.name) {
    DebugOut(std::string(kTag) + " CreateGraphicsPipelineState failed (" + slot.name + ")\n");
    LogCode(hr);
  }
  return false;
}

const GpuPipelineState* RenderCorePipeline::Get(const LazyState& slot) const {
  // Held during the build as well, so two threads asking for the same unbuilt slot create it once
  // and the second gets the finished state. The returned pointer stays owned by the slot and is
  // valid until the slot is reset.
  std::lock_guard<std::mutex> guard(m_build_lock);
  if (!slot.state && Usable(slot)) {
    if (!m_device || !m_device->Device()) {
      slot.failed = true;
    } else {
      Build(slot);
    }
  }
  return slot.state.get();
}

// The one list of all slots, used to reset, count and prebuild them. A new LazyState member must
// be added here, or it would keep a pointer into m_code after Shutdown clears it. Self is a
// template parameter so that const and non-const callers share the list.
template <typename Self, typename Visit>
void RenderCorePipeline::ForEachSlot(Self& self, const Visit& visit) {
  for (auto& s : self.m_states) visit(s);
  for (auto& row : self.m_scaling_kind) for (auto& s : row) visit(s);
  for (auto& row : self.m_alpha_kind) for (auto& s : row) visit(s);
  for (auto& s : self.m_plain) visit(s);
  visit(self.m_copy_over);
  visit(self.m_copy_alpha);
  visit(self.m_copy_blend);
  for (auto& row : self.m_lanczos_fixed) for (auto& s : row) visit(s);
}

std::size_t RenderCorePipeline::BuiltStateCount() const {
  std::lock_guard<std::mutex> guard(m_build_lock);
  std::size_t count = 0;
  ForEachSlot(*this, [&count](const LazyState& s) { count += s.state ? 1 : 0; });
  return count;
}

void RenderCorePipeline::Prebuild() {
  // Gathered first, so that the jobs work on distinct slots and need no lock; going through Get
  // would build them one after another. Nothing may bind states while this runs. With default
  // filter kind 0 and all shaders compiled, seven slots are gathered.
  std::vector<LazyState*> eager;
  ForEachSlot(*this, [&eager](LazyState& s) {
    if (s.eager && Usable(s) && !s.state) eager.push_back(&s);
  });
  RunSideBySide(eager.size(), [this, &eager](std::size_t i) { Build(*eager[i]); });
}

void RenderCorePipeline::DefineSpecialisedStates() {
  // Both arrays are indexed by filter kind: 0 Lanczos, 1 Cubic, 2 SharpLinear, 3 Linear. The order
  // must match the kinds tested in SelectForMode.
  const std::size_t full[4] = {kJobLanczos, kJobCubic, kJobSharp, kJobLinear};
  const std::size_t plain[4] = {kJobLanczosPlain, kJobCubicPlain, kJobSharpPlain, kJobLinearPlain};
  // The default filter's scaling state is bound from the first frame on:
  // built up front with the others, not on the frame that first needs it.
  // Each state built holds its compiled code, so the rest wait for a use.
  for (std::size_t k = 0; k < 4; ++k) {
    Define(&m_scaling_kind[0][k], full[k], "main", kBlendFactor, nullptr, k == kDefaultFilterKind);
    Define(&m_scaling_kind[1][k], plain[k], "mainPlain", kBlendFactor);
    Define(&m_alpha_kind[0][k], full[k], "main", kAlpha);
    Define(&m_alpha_kind[1][k], plain[k], "mainPlain", kAlpha);
  }
  // Adds a plain variant only where the general state is usable, so the general states must be
  // defined first. Ids left out keep an empty slot, for which Get returns null and the general
  // state is bound.
  auto plain_of = [&](PipelineStateId id, std::size_t job, const char* entry, const GpuBlendDesc& blend,
                      bool eager = false) {
    if (HasState(id)) Define(&m_plain[static_cast<std::size_t>(id)], job, entry, blend, nullptr, eager);
  };
  plain_of(PipelineStateId::kLinear, kJobLinearPlain, "mainPlain", kBlendFactor);
  plain_of(PipelineStateId::kAlphaBlend, kJobLinearPlain, "mainPlain", kAlpha, true);
  plain_of(PipelineStateId::kAdditive, kJobLinearPlain, "mainPlain", kAdditive);
  plain_of(PipelineStateId::kSubtract, kJobLinearPlain, "mainPlain", kSubtract);
  plain_of(PipelineStateId::kReplace, kJobLinearPlain, "mainPlain", kReplace);
  plain_of(PipelineStateId::kMultiply, kJobLinearPlainPremul, "mainPlainPremul", kMultiply);
  plain_of(PipelineStateId::kScreen, kJobLinearPlainPremul, "mainPlainPremul", kScreen);
  // Texel copies draw most quads of an ordinary frame: built up front.
  Define(&m_copy_over, kJobLinearCopy, "mainCopy", kCopy, nullptr, true);
  Define(&m_copy_alpha, kJobLinearCopy, "mainCopy", kAlpha, nullptr, true);
  Define(&m_copy_blend, kJobLinearCopy, "mainCopy", kBlendFactor, nullptr, true);
  // Index 0 runs the colour adjustment and index 1 is plain, matching the first index of
  // m_lanczos_fixed; the second index is 0 for scaling and 1 for alpha blending.
  const ShaderJob fixed_jobs[2] = {kJobLanczosFixed, kJobLanczosFixedPlain};
  const char* const fixed_entries[2] = {"mainFixed", "mainFixedPlain"};
  for (std::size_t p = 0; p < 2; ++p) {
    Define(&m_lanczos_fixed[p][0], fixed_jobs[p], fixed_entries[p], kBlendFactor);
    // The title's pictures at their own size with the default filter.
    Define(&m_lanczos_fixed[p][1], fixed_jobs[p], fixed_entries[p], kAlpha, nullptr,
           p == 1 && kDefaultFilterKind == 0);
  }
}

// Looks for a cheaper state with the same picture, from the most to the least special, and returns
// null when the caller should use m_states[id]. For kAdvanced, plain, kind 3: a whole quad gets
// m_copy_over, a partly transparent one with alphaUnseen gets m_copy_blend, and otherwise
// m_scaling_kind[1][3] is used.
const GpuPipelineState* RenderCorePipeline::Specialised(PipelineStateId id, int filterKind, bool plain, bool whole,
                                                        bool alphaUnseen) const {
  // Keeps the array index in range: 7 becomes 3 and -1 becomes 0.
  const std::size_t kind = static_cast<std::size_t>(std::clamp(filterKind, 0, 3));
  const std::size_t p = plain ? 1 : 0;
  const GpuPipelineState* found = nullptr;
  if (plain && kind == 3) {
    // Linear filtering drawn over the target at full opacity (blend factor
    // one: the source itself), alpha-blended at full opacity, or mixed by
    // the blend factor where the target's alpha is never read.
    const bool scaling = id == PipelineStateId::kAdvanced || id == PipelineStateId::kLinear;
    if (whole && scaling && (found = Get(m_copy_over))) return found;
    if (whole && id == PipelineStateId::kAlphaBlend && (found = Get(m_copy_alpha))) return found;
    if (alphaUnseen && scaling && (found = Get(m_copy_blend))) return found;
  }
  if (id == PipelineStateId::kAdvanced) {
    found = Get(m_scaling_kind[p][kind]);
    // The full variant gives the same picture with more work, so it stands in when the plain one
    // is missing or failed to build.
    if (!found && plain) found = Get(m_scaling_kind[0][kind]);
  } else if (id == PipelineStateId::kAlphaBlendFilter) {
    found = Get(m_alpha_kind[p][kind]);
    if (!found && plain) found = Get(m_alpha_kind[0][kind]);
  } else if (plain && id < PipelineStateId::kCount) {
    found = Get(m_plain[static_cast<std::size_t>(id)]);
  }
  return found;
}

bool RenderCorePipeline::Initialize(RenderCoreDevice* device, PipelineShaderSet* shaders) {
  m_device = device;
  if (!device || !device->Device()) return false;
  PipelineShaderSet compiled_here;
  // A set whose size does not match the table is ignored and everything is compiled here.
  // compiled_here lives to the end of the function because `shaders` and `set` may refer to it.
  if (!shaders || shaders->items.size() != kJobCount) {
    compiled_here = CompileShaders();
    shaders = &compiled_here;
  }
  const PipelineShaderSet& set = *shaders;
  GpuDevice* gpu = device->Device();

  GpuRootSignatureDesc root;
  // A parameter's position is its root index, so this order must match RootParam. The second
  // number is the register: t0 and t1 are separate tables, so the rule or mask image can be set
  // apart from the picture.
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
  // Built into each state as its target format. It is read only here, so a target of another
  // format needs a new Initialize. Without a swap chain the offscreen default applies.
  m_format = device->SwapChain() ? device->SwapChain()->Format() : GpuFormat::kR8G8B8A8Unorm;
  // Must come before m_code is replaced, because slots of an earlier Initialize still point into
  // it.
  ForEachSlot(*this, [](LazyState& s) { s = LazyState{}; });
  m_code.assign(kJobCount, {});
  // Only the code is moved; the results stay in the set for the ReportShader calls below. The
  // caller's set is used up afterwards and must not be passed in again.
  for (std::size_t job = 0; job < kJobCount; ++job) m_code[job] = std::move(shaders->items[job].code);

  // The vertex, linear, Lanczos, cubic and sharp shaders are required; the others only cost a
  // feature or a faster path. No slot is defined until these have passed, so a false return here
  // leaves HasState false for each id.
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
  // Only the states that ordinary frames bind are built now (several at a
  // time); each other one is built the first time it is bound, so states
  // a game never draws with cost no memory.
  auto define = [this](PipelineStateId id, std::size_t job, const char* entry, const GpuBlendDesc& blend,
                       bool eager = false) {
    Define(&m_states[static_cast<std::size_t>(id)], job, entry, blend, StateName(id), eager);
  };
  // Built up front because the return value of Initialize depends on it.
  define(PipelineStateId::kLinear, kJobLinear, "main", kBlendFactor, true);
  define(PipelineStateId::kLanczos, kJobLanczos, "main", kBlendFactor);
  define(PipelineStateId::kCubic, kJobCubic, "main", kBlendFactor);
  define(PipelineStateId::kSharpLinear, kJobSharp, "main", kBlendFactor);
  // Left undefined without the shader: scaling then picks a single-kernel state by filter kind,
  // and the alpha-blended filter mode goes to AlphaChain.
  if (have_advanced) {
    define(PipelineStateId::kAdvanced, kJobAdvanced, "main", kBlendFactor);
    define(PipelineStateId::kAlphaBlendFilter, kJobAdvanced, "main", kAlpha);
  }
  define(PipelineStateId::kAlphaBlend, kJobLinear, "main", kAlpha);
  define(PipelineStateId::kAdditive, kJobLinear, "main", kAdditive);
  // Multiply and screen take the premultiplied entry when it compiled, and the ordinary linear
  // entry otherwise.
  const std::size_t mul_job = have_premul ? kJobLinearPremul : kJobLinear;
  const char* mul_entry = have_premul ? "mainPremul" : "main";
  define(PipelineStateId::kMultiply, mul_job, mul_entry, kMultiply);
  define(PipelineStateId::kScreen, mul_job, mul_entry, kScreen);
  define(PipelineStateId::kSubtract, kJobLinear, "main", kSubtract);
  define(PipelineStateId::kReplace, kJobLinear, "main", kReplace);

  if (!ReportShader(set, kJobRule)) {
    DebugOut(std::string(kTag) + " RuleTransition compile failed; rule wipes fall back to crossfade\n");
  } else {
    // If this is not defined, kDrawRule binds an alpha state with `own` false, which tells the
    // caller that the wipe was not applied. Mask and edge clip work the same way.
    define(PipelineStateId::kRule, kJobRule, "main", kAlpha);
  }
  if (!ReportShader(set, kJobMask)) {
    DebugOut(std::string(kTag) + " MaskClip compile failed; masks are not clipped\n");
  } else {
    define(PipelineStateId::kMask, kJobMask, "main", kAlpha);
  }
  if (!ReportShader(set, kJobScreenFilter)) {
    DebugOut(std::string(kTag) + " ScreenFilter compile failed; screen filters are not drawn\n");
  } else {
    define(PipelineStateId::kScreenFilterCopy, kJobScreenFilter, "main", kCopy);
    define(PipelineStateId::kScreenFilterOver, kJobScreenFilter, "main", kPremulOver);
  }
  if (!ReportShader(set, kJobEdgeClip)) {
    DebugOut(std::string(kTag) + " EdgeClip compile failed; slanted cut-in edges are not clipped\n");
  } else {
    define(PipelineStateId::kEdgeClip, kJobEdgeClip, "main", kAlpha);
  }
  // The order matters: the plain variants ask HasState about the general states defined above, and
  // Prebuild sees only slots that are already defined.
  DefineSpecialisedStates();
  Prebuild();
  // Prebuild reports no outcome, so the linear state is checked itself. It is the last resort of
  // both scaling and AlphaChain; failures of other eager states are left to the fallbacks.
  return m_states[static_cast<std::size_t>(PipelineStateId::kLinear)].state != nullptr;
}

bool RenderCorePipeline::HasState(PipelineStateId id) const {
  // True means that the state can be tried, not that it is built; it may turn false after a failed
  // first bind. The range check comes first, so kNone (0xFF) does not reach the array.
  return id < PipelineStateId::kCount && Usable(m_states[static_cast<std::size_t>(id)]);
}

void RenderCorePipeline::DropStateForTest(PipelineStateId id) {
  if (id < PipelineStateId::kCount) {
    // The plain variant is dropped too, or it could be bound in place of the dropped state.
    // Setting `failed` matters, since Get would otherwise rebuild the state at the next bind.
    for (LazyState* s : {&m_states[static_cast<std::size_t>(id)], &m_plain[static_cast<std::size_t>(id)]}) {
      s->state.reset();
      s->failed = true;
    }
  }
}

PipelineStateId RenderCorePipeline::AlphaChain() const {
  // Only the first of these blends by source alpha; the other two mix by the blend factor and are
  // used so that something can still be drawn.
  for (PipelineStateId id : {PipelineStateId::kAlphaBlend, PipelineStateId::kAdvanced, PipelineStateId::kLinear}) {
    if (HasState(id)) return id;
  }
  return PipelineStateId::kNone;
}

// `wanted` is the mode's own state and `chosen` the one to bind. For kDrawRule without a rule
// state, wanted is kRule and chosen is normally kAlphaBlend, so `own` is false. Scaling, alpha
// blending and unknown modes set both alike, so any state found for them counts as their own.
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
  if (!list) return false;
  // Ends because each pass that binds nothing has just marked the state of `id` as failed, so the
  // next SelectForMode cannot return it. If kRule fails to build, the second pass takes the alpha
  // chain; when that is used up too, kNone leaves the loop.
  for (;;) {
    bool own = false;
    const PipelineStateId id = SelectForMode(mode, filterKind, &own);
    if (id == PipelineStateId::kNone) return false;
    if (fixedLanczos && filterKind == 0 && (mode == kDrawScaling || mode == kDrawAlphaBlendFilter)) {
      const auto& pair = m_lanczos_fixed[plain ? 1 : 0];
      // If this state is missing, the draw goes on to the ordinary Lanczos states below.
      if (const GpuPipelineState* fixed = Get(mode == kDrawScaling ? pair[0] : pair[1])) {
        list->SetPipelineState(fixed);
        return own;
      }
    }
    const GpuPipelineState* state = Specialised(id, filterKind, plain, whole, alphaUnseen);
    // Asked for only after the specialised lookup, so a general state is not built while a
    // specialised one serves the draw.
    if (!state) state = Get(m_states[static_cast<std::size_t>(id)]);
    if (state) {
      list->SetPipelineState(state);
      // False can also mean that a fallback state was bound, not just that nothing was.
      return own;
    }
    // The state could not be built and is absent now: the chain goes on.
  }
}

bool RenderCorePipeline::BindScreenFilter(GpuCommandList* list, bool over) const {
  const PipelineStateId id = over ? PipelineStateId::kScreenFilterOver : PipelineStateId::kScreenFilterCopy;
  if (!list) return false;
  // There is no fallback chain here: on false the list keeps its earlier state, and the caller
  // should skip the pass.
  const GpuPipelineState* state = Get(m_states[static_cast<std::size_t>(id)]);
  if (!state) return false;
  list->SetPipelineState(state);
  return true;
}

bool RenderCorePipeline::HasScreenFilter() const {
  return HasState(PipelineStateId::kScreenFilterCopy) && HasState(PipelineStateId::kScreenFilterOver);
}

void RenderCorePipeline::Shutdown() {
  // Slots go first, as they hold states made with the root signature and pointers into m_code. A
  // second call finds everything empty, so the destructor may follow an explicit Shutdown. The
  // device is not owned, only forgotten.
  ForEachSlot(*this, [](LazyState& s) { s = LazyState{}; });
  m_code.clear();
  m_root_signature.reset();
  m_device = nullptr;
}

}  // namespace torvex
