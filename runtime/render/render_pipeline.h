// The full-screen pass of the 2D compositor: one root signature and the
// pipeline states of every scaling filter, blend mode, rule wipe, mask,
// edge clip and screen-filter pass, bound by draw mode with fallbacks.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gpu.h"
#include "runtime/render/shader_sources.h"

namespace torvex {

class RenderCoreDevice;

/// Every shader the pipeline states are built from, compiled (several at a
/// time) before the device needs them.
struct PipelineShaderSet {
  struct Item {
    ShaderCompileResult result;
    std::vector<std::uint32_t> code;
  };
  std::vector<Item> items;  ///< in the order of the pipeline's shader table
};

/// Root parameters of the full-screen pass.
enum RootParam : std::uint32_t {
  kRootPlacement = 0,  ///< 12 constants, b0, vertex: scale/offset, rotation, drawn rectangle
  kRootTexture = 1,    ///< table: t0
  kRootSampler = 2,    ///< table: s0
  kRootFilter = 3,     ///< 28 constants, b1, pixel
  kRootTexture2 = 4,   ///< table: t1 (rule or mask image)
};
inline constexpr std::uint32_t kFilterConstantCount = 28;
inline constexpr std::uint32_t kPlacementConstantCount = 12;

/// The pipeline states, in the order of creation.
enum class PipelineStateId : std::uint8_t {
  kLinear, kLanczos, kCubic, kSharpLinear, kAdvanced, kAlphaBlend, kAlphaBlendFilter, kAdditive, kMultiply,
  kScreen, kSubtract, kReplace, kRule, kMask, kScreenFilterCopy, kScreenFilterOver, kEdgeClip, kCount,
  kNone = 0xFF
};

/// Draw modes the scaler asks for.
enum DrawMode : int {
  kDrawScaling = 0, kDrawAlphaBlend = 1, kDrawAdditive = 2, kDrawMultiply = 3, kDrawScreen = 4, kDrawRule = 5,
  kDrawAlphaBlendFilter = 6, kDrawMask = 7, kDrawSubtract = 8, kDrawReplace = 9, kDrawEdgeClip = 10
};

class RenderCorePipeline final {
 public:
  RenderCorePipeline();
  ~RenderCorePipeline();
  RenderCorePipeline(const RenderCorePipeline&) = delete;
  RenderCorePipeline& operator=(const RenderCorePipeline&) = delete;

  /// Compiles the shader set on worker threads; needs no device.
  static PipelineShaderSet CompileShaders();
  /// Builds the root signature and every state from `shaders` (compiled here
  /// when null); false when a required part failed.
  bool Initialize(RenderCoreDevice* device, PipelineShaderSet* shaders = nullptr);
  /// Binds the state of the draw mode (with its fallback chain); false when
  /// the mode's own state was not the one bound. `plain`: the quad's colour
  /// adjustment is neutral, so a state without the adjustment chain may be
  /// bound (same picture, far less work on a software rasteriser).
  /// `whole`: a plain quad drawn at full opacity, so a state that only
  /// copies the texel (unblended for the scaling mode) may be bound.
  /// `alphaUnseen`: the target's alpha channel is never read (the back
  /// buffer), so a plain scaling quad at any opacity may copy the texel and
  /// leave the opacity to the blend factor: the same colour, only the
  /// target's alpha differs. `fixedLanczos`: a Lanczos quad whose weights
  /// come with the draw (the filter constants from index 13 on).
  bool BindForMode(GpuCommandList* list, int mode, int filterKind, bool plain = false, bool whole = false,
                   bool alphaUnseen = false, bool fixedLanczos = false) const;
  /// Binds ScreenFilter over (true) or copy (false); false when missing.
  bool BindScreenFilter(GpuCommandList* list, bool over) const;
  /// Both screen-filter states exist.
  bool HasScreenFilter() const;
  const GpuRootSignature* RootSignature() const { return m_root_signature.get(); }
  void Shutdown();

  /// The state the mode would bind, kNone when none exists; `own` tells
  /// whether it is the mode's own state.
  PipelineStateId SelectForMode(int mode, int filterKind, bool* own = nullptr) const;
  bool HasState(PipelineStateId id) const;
  /// Drops one state, as if it could not be built (tests).
  void DropStateForTest(PipelineStateId id);

 private:
  bool BuildState(PipelineStateId id, const std::vector<std::uint32_t>& pixel, const char* entry,
                  const GpuBlendDesc& blend);
  bool BuildInto(std::unique_ptr<GpuPipelineState>* slot, const std::vector<std::uint32_t>& pixel, const char* entry,
                 const GpuBlendDesc& blend);
  void BuildSpecialisedStates(const PipelineShaderSet& set);
  /// The state actually bound for `id`: the unified filter shader is
  /// replaced by the single-kernel shader of the kind (a software rasteriser
  /// would run every kernel), and `plain` picks the variant without the
  /// adjustment chain; null keeps m_states[id].
  const GpuPipelineState* Specialised(PipelineStateId id, int filterKind, bool plain, bool whole,
                                      bool alphaUnseen) const;
  PipelineStateId AlphaChain() const;
  /// A state made ahead of time by Prebuild.
  struct Prebuilt {
    const std::vector<std::uint32_t>* pixel = nullptr;
    std::string entry;
    GpuBlendDesc blend;
    GpuResult hr = kGpuFail;
    std::unique_ptr<GpuPipelineState> state;
    bool taken = false;
  };
  /// Creates every state of the shader set on worker threads.
  void Prebuild(const PipelineShaderSet& set);
  /// The matching prebuilt state when there is one, else a new one.
  GpuResult CreateState(const GpuPipelineDesc& desc, std::unique_ptr<GpuPipelineState>* slot);

  RenderCoreDevice* m_device = nullptr;
  std::unique_ptr<GpuRootSignature> m_root_signature;
  std::array<std::unique_ptr<GpuPipelineState>, static_cast<std::size_t>(PipelineStateId::kCount)> m_states;
  std::vector<std::uint32_t> m_vertex;
  // Specialised states: [plain][kind] for scaling and alpha-blended
  // filtering (kind 0 Lanczos, 1 Cubic, 2 SharpLinear, 3 Linear), and the
  // plain variant of every state built from the linear shader.
  std::array<std::array<std::unique_ptr<GpuPipelineState>, 4>, 2> m_scaling_kind;
  std::array<std::array<std::unique_ptr<GpuPipelineState>, 4>, 2> m_alpha_kind;
  std::array<std::unique_ptr<GpuPipelineState>, static_cast<std::size_t>(PipelineStateId::kCount)> m_plain;
  // Texel copies for plain quads with linear filtering: written over the
  // target (scaling at full opacity), alpha-blended (full opacity) and
  // mixed by the blend factor (scaling into the back buffer).
  std::unique_ptr<GpuPipelineState> m_copy_over;
  std::unique_ptr<GpuPipelineState> m_copy_alpha;
  std::unique_ptr<GpuPipelineState> m_copy_blend;
  // Lanczos with the weights given by the draw: [plain][scaling, alpha-blended].
  std::array<std::array<std::unique_ptr<GpuPipelineState>, 2>, 2> m_lanczos_fixed;
  std::vector<Prebuilt> m_prebuilt;
};

}  // namespace torvex
