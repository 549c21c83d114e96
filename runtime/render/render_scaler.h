// The scaler: draws an ordered list of textured quads into the current
// frame buffer with the chosen filter, fit and aspect, on one thread or
// split over several recording threads. Every DrawSprites call is one
// complete submission that leaves the frame buffer ready to present.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/gpu.h"
#include "runtime/render/screen_effect_math.h"
#include "vkframework/include/ScreenFilterFx.h"

namespace torvex {

class RenderCoreDevice;
class RenderCorePipeline;

/// kind 0 Lanczos, 1 Cubic, 2 SharpLinear, 3 Linear.
struct ScalingFilterSettings {
  std::int32_t kind = 0;
  float cubicStrength = 0.8f;
  std::int32_t lanczosLobes = 3;
  bool operator==(const ScalingFilterSettings&) const = default;
};

struct MultiCoreOptions {
  std::uint8_t enabled = 0;
  std::int32_t coreCount = 2;
};

struct ColorAdjustSettings {
  float brightness = 0, contrast = 1, saturation = 1, sepia = 0, gamma = 1, sharpen = 0;
  std::int32_t colorVisionMode = 0;
  bool operator==(const ColorAdjustSettings&) const = default;
};

/// One quad of a frame, in frame-buffer pixels.
struct ScalerSprite {
  GpuTexture* texture = nullptr;  ///< borrowed; null draws nothing (clears, commands)
  std::int32_t x = 0, y = 0, width = 0, height = 0;  ///< width or height 0: no rectangle
  std::uint8_t clearFirst = 0;    ///< on the first quad: clear to opaque black first
  std::uint8_t allowUpscale = 1;
  float opacity = 1.0f;
  std::uint8_t alphaBlend = 0;    ///< 0: drawn through the scaling filter, alpha ignored
  std::int32_t blend = 0;         ///< 2 additive, 3 multiply, 4 screen, 5 subtract, 6 replace
  std::uint8_t colorAdjust = 0;
  std::uint8_t skipColorVision = 0;
  std::uint8_t opaqueTexture = 0;     ///< every texel of `texture` has full alpha
  std::uint8_t oneColourTexture = 0;  ///< every texel of `texture` is the same
  std::uint8_t fullScreen = 0;
  std::int32_t sampler = -1;      ///< 0 nearest, 2 anisotropic, else linear
  float rotation = 0, offsetX = 0, offsetY = 0;  ///< radians; sub-pixel offset
  GpuTexture* texture2 = nullptr; ///< rule image, or mask image when maskMode > 0
  float ruleProgress = 0, ruleVague = 0;
  std::uint8_t ruleInvert = 0;
  std::int32_t maskMode = 0;      ///< 1 luma, 2 alpha, 3 inverted luma, 4 inverted alpha
  float mask[6] = {};             ///< frame-buffer pixel to mask UV, row 0 then row 1
  float colorScale = 1.0f;
  std::int32_t clipLeft = 0, clipTop = 0, clipRight = 0, clipBottom = 0;
  std::int32_t command = 0;       ///< 0 draw, 1 begin screen-filter stage, 2 end it
  std::int32_t commandArg = 0;
  std::int32_t edgeCount = 0;
  float edges[6] = {};
  /// Texels of `texture` outside shownLeft..shownBottom (may be empty) have
  /// alpha 0: a quad that blends by alpha leaves the target as it is there.
  std::uint8_t shownKnown = 0;
  std::int32_t shownLeft = 0, shownTop = 0, shownRight = 0, shownBottom = 0;

  bool operator==(const ScalerSprite&) const = default;
};

/// An opacity in the 1/255 steps a frame can show.
int OpacityStep(float opacity);

/// The parts of a frame that differ from the frame before it, in frame-buffer pixels.
struct FrameDamage {
  bool full = true;            ///< not known, or everything
  std::vector<GpuRect> rects;  ///< when not full; none: nothing changed
  /// Adds a rectangle; one it overlaps is merged into it, and past a few
  /// rectangles their bounding box is kept.
  void Add(const GpuRect& rect);
  void Add(const FrameDamage& other);
};

/// The pixels a quad may write in a width x height target; false when it
/// writes none. A fitted or full-screen quad counts as the whole target.
bool QuadBounds(const ScalerSprite& sprite, std::uint32_t width, std::uint32_t height, GpuRect* out);

/// What differs between two lists drawn into one width x height target: the
/// old and new bounds of every quad whose drawing changed (opacity in 1/255
/// steps) or whose texture `rewritten` names. Full when the lists differ in
/// length, clears or commands.
FrameDamage CompareQuadLists(const ScalerSprite* before, int beforeCount, const ScalerSprite* after, int afterCount,
                             std::uint32_t width, std::uint32_t height,
                             const std::function<bool(const GpuTexture*)>& rewritten);

/// A screen-filter slot as the scaler draws it (slots 1..4).
struct ScreenFilterSlotState {
  std::uint8_t enabled = 0;
  FilterParams params = NeutralFilterParams();  ///< already sanitised
  double timeMs = 0;                            ///< since the slot's time origin
  std::int32_t argument = 1;                    ///< seed of glitch and noise
};

/// The ScreenFilter shader's constants for a parameter set; all 0 when the
/// design scale or the size is not positive.
vkfx::ScreenFilterGpu BuildScreenFilterConstants(const FilterParams& params, double timeMs, std::int32_t argument,
                                                 float designScale, int width, int height);

/// Where a fitted picture lands; false when it is left out.
bool ComputeFitRect(int aspect_mode, int scale_mode, bool allow_upscale, std::uint32_t texture_width,
                    std::uint32_t texture_height, std::uint32_t area_width, std::uint32_t area_height, int* x, int* y,
                    int* w, int* h);
/// Recording threads for a list: min(coreCount, count) when enabled, no end
/// command, coreCount > 1 and at least 16 quads; else 1.
int ScalerThreadCount(const MultiCoreOptions& options, int count, int stage_ends);

class RenderCoreScaler final {
 public:
  RenderCoreScaler();
  ~RenderCoreScaler();
  RenderCoreScaler(const RenderCoreScaler&) = delete;
  RenderCoreScaler& operator=(const RenderCoreScaler&) = delete;

  void Initialize(RenderCoreDevice* device, RenderCorePipeline* pipeline);
  void Shutdown();
  void SetScalingFilter(const ScalingFilterSettings& settings) { m_filter = settings; }
  void SetMultiCoreOptions(const MultiCoreOptions& options) { m_multi_core = options; }
  void SetAspectMode(int mode);
  void SetScaleMode(int mode);
  void SetColorAdjust(const ColorAdjustSettings& settings) { m_color = settings; }
  /// The four slots, index 0 = slot 1 (written every frame by the render core).
  void SetScreenFilterSlots(const ScreenFilterSlotState (&states)[4]) {
    for (int i = 0; i < 4; ++i) m_filter_slots[i] = states[i];
  }
  /// Draws the list into the current frame buffer. With `damage` (what
  /// changed since the previous call), a buffer that keeps its pixels
  /// between frames gets only the changed parts drawn again; with
  /// `skipUnchanged` as well, a frame where nothing changed draws nothing
  /// (LastCall().unchanged).
  void DrawSprites(const ScalerSprite* sprites, int count, const FrameDamage* damage = nullptr,
                   bool skipUnchanged = false);
  /// The next frame into every buffer is drawn whole (buffers replaced, or
  /// a frame not drawn).
  void ForgetFrames();
  /// Partial frames on or off (on by default; tests compare with whole ones).
  void SetPartialFrames(bool on) { m_partial_frames = on; }

  /// Waits (at most 2000 ms) until the GPU has finished this scaler's work.
  bool WaitForIdle();
  /// What the last DrawSprites call did (tests and diagnostics).
  struct CallInfo {
    int thread_count = 0;
    int drawn = 0;        ///< valid quads recorded
    /// Valid quads left out, in a pass, under a later one that writes every
    /// pixel of the pass (counted once per pass).
    int hidden = 0;
    bool submitted = false;
    int stages_applied = 0;  ///< screen-filter stages drawn through an offscreen target
    std::uint32_t fit_width = 0, fit_height = 0;  ///< area the fitted quads were placed in
    bool unchanged = false;  ///< nothing differed from the shown frame: nothing drawn
    bool partial = false;    ///< only the changed parts were drawn
    /// Where the drawn frame differs from the one the call before drew (full when not known).
    FrameDamage changed;
  };
  CallInfo LastCall() const { return m_last_call; }

  /// Size the fitted pictures are placed in when it is not the frame
  /// buffer (full screen over a monitor with a menu bar); process-wide.
  using FitAreaProvider = std::function<bool(std::uint32_t* width, std::uint32_t* height)>;
  static void SetFitAreaProvider(FitAreaProvider provider);

 private:
  struct DrawRecord;
  struct Recording;
  friend struct Recording;
  void BeginRecordingState(GpuCommandList* list, GpuTexture* target) const;
  /// The quad writes every pixel of `rect` without reading the target.
  static bool CoversRect(const DrawRecord& r, const GpuRect& rect);
  /// The last of records [begin, end) after `begin` that covers `rect`, else `begin`.
  static int LastCovering(const std::vector<DrawRecord>& records, int begin, int end, const GpuRect& rect);
  /// `intoBack`: the quads land in the back buffer, whose alpha is never read.
  /// `only`: the quads are drawn within these rectangles alone, one pass each.
  /// Answers how many quads it left out because a later one covers them
  /// (counted in every pass).
  int RecordDraws(GpuCommandList* list, const std::vector<DrawRecord>& records, int begin, int end, bool intoBack,
                  const std::vector<GpuRect>* only = nullptr) const;
  void ComputeColorAdjustConstants(bool colorAdjust, float colorScale, float out[6]) const;
  struct Stage {
    int target = -1;
    int slot = 0;
  };
  /// Draws a closed stage onto the enclosing stage or the frame buffer.
  void ApplyScreenFilter(GpuCommandList* list, GpuTexture* back, const std::vector<Stage>& stack, int index, int slot,
                         std::uint32_t* next_view, std::uint32_t view_end) const;
  /// The adjustment chain would return its input unchanged for this quad.
  bool IsNeutralAdjust(bool colorAdjust, float colorScale, bool skipColorVision) const;

  RenderCoreDevice* m_device = nullptr;
  RenderCorePipeline* m_pipeline = nullptr;
  ScalingFilterSettings m_filter;
  MultiCoreOptions m_multi_core;
  ColorAdjustSettings m_color;
  ScreenFilterSlotState m_filter_slots[4];
  int m_aspect_mode = 0;
  int m_scale_mode = 0;
  float m_cubic_for_call = 0.8f;
  std::unique_ptr<GpuFence> m_fence;
  std::uint64_t m_fence_value = 0;
  CallInfo m_last_call;
  /// The whole of the frame buffer being drawn (the target of a pass without rectangles).
  GpuRect m_target_rect;
  /// The frame buffer being drawn.
  GpuTexture* m_target_buffer = nullptr;

  /// Everything besides the list that decides the drawn pixels.
  struct Look {
    ScalingFilterSettings filter;
    ColorAdjustSettings color;
    int aspectMode = 0, scaleMode = 0;
    std::uint32_t areaWidth = 0, areaHeight = 0;
    bool operator==(const Look&) const = default;
  };
  /// What a frame buffer holds: the frame drawn last into `buffer`, and
  /// what changed since.
  struct BufferFrame {
    const GpuTexture* buffer = nullptr;
    bool valid = false;
    FrameDamage since;
  };
  bool m_partial_frames = true;
  bool m_look_valid = false;
  Look m_look;
  std::vector<BufferFrame> m_buffer_frames;
};

}  // namespace torvex
