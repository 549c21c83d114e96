// The full-screen pass of the 2D compositor: one root signature and the
// pipeline states of every scaling filter, blend mode, rule wipe, mask,
// edge clip and screen-filter pass, bound by draw mode with fallbacks.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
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
  /// Builds the root signature and the states that ordinary frames bind from
  /// `shaders` (compiled here when null), taking their code over; the other
  /// states are built the first time they are bound. False when a required
  /// part failed.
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
  /// How many states are built now (the others are built when first bound).
  std::size_t BuiltStateCount() const;
  /// Drops one state, as if it could not be built (tests).
  void DropStateForTest(PipelineStateId id);

 private:
  /// One pipeline state: what it is built from, built up front by Prebuild
  /// or the first time it is bound. A state whose build failed stays absent.
  struct LazyState {
    const std::vector<std::uint32_t>* pixel = nullptr;  ///< null: the state does not exist
    const char* entry = "";
    GpuBlendDesc blend;
    const char* name = nullptr;  ///< named in the log when its build fails
    bool eager = false;          ///< built by Prebuild
    mutable std::unique_ptr<GpuPipelineState> state;
    mutable bool failed = false;
  };
  void Define(LazyState* slot, std::size_t job, const char* entry, const GpuBlendDesc& blend,
              const char* name = nullptr, bool eager = false);
  /// The built state, building it now when needed; null when it does not
  /// exist or cannot be built.
  const GpuPipelineState* Get(const LazyState& slot) const;
  bool Build(const LazyState& slot) const;
  static bool Usable(const LazyState& slot) { return slot.pixel != nullptr && !slot.failed; }
  template <typename Self, typename Visit>
  static void ForEachSlot(Self& self, const Visit& visit);
  void DefineSpecialisedStates();
  /// The state actually bound for `id`: the unified filter shader is
  /// replaced by the single-kernel shader of the kind (a software rasteriser
  /// would run every kernel), and `plain` picks the variant without the
  /// adjustment chain; null keeps m_states[id].
  const GpuPipelineState* Specialised(PipelineStateId id, int filterKind, bool plain, bool whole,
                                      bool alphaUnseen) const;
  PipelineStateId AlphaChain() const;
  /// Builds the eager states on worker threads.
  void Prebuild();

  RenderCoreDevice* m_device = nullptr;
  std::unique_ptr<GpuRootSignature> m_root_signature;
  /// SPIR-V of the shader table, kept for states built later.
  std::vector<std::vector<std::uint32_t>> m_code;
  std::array<LazyState, static_cast<std::size_t>(PipelineStateId::kCount)> m_states;
  // Specialised states: [plain][kind] for scaling and alpha-blended
  // filtering (kind 0 Lanczos, 1 Cubic, 2 SharpLinear, 3 Linear), and the
  // plain variant of every state built from the linear shader.
  std::array<std::array<LazyState, 4>, 2> m_scaling_kind;
  std::array<std::array<LazyState, 4>, 2> m_alpha_kind;
  std::array<LazyState, static_cast<std::size_t>(PipelineStateId::kCount)> m_plain;
  // Texel copies for plain quads with linear filtering: written over the
  // target (scaling at full opacity), alpha-blended (full opacity) and
  // mixed by the blend factor (scaling into the back buffer).
  LazyState m_copy_over;
  LazyState m_copy_alpha;
  LazyState m_copy_blend;
  // Lanczos with the weights given by the draw: [plain][scaling, alpha-blended].
  std::array<std::array<LazyState, 2>, 2> m_lanczos_fixed;
  GpuFormat m_format = GpuFormat::kR8G8B8A8Unorm;
  mutable std::mutex m_build_lock;
};

}  // namespace torvex
