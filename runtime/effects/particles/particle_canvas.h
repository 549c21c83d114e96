// The CPU picture of a particle slot: a 1280x720 BGRA canvas, allocated
// once, of which only the rectangles drawn in the previous frame are
// cleared, and the painters of the built-in shapes and of sprite pictures.
// Painters visit only the pixels inside the canvas, and one frame's
// painting has a budget of visited pixels, so that a definition of many
// huge particles (every value within its clamps) cannot stall the game.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "runtime/effects/particles/particle_emitter.h"

namespace torvex {

inline constexpr int kParticleCanvasWidth = 1280;
inline constexpr int kParticleCanvasHeight = 720;
/// More dirty rectangles than this in one frame clear the whole canvas next time.
inline constexpr std::size_t kMaxDirtyRects = 4096;
/// Pixels the particle painting of one frame may visit, all slots together:
/// one full canvas (about 10 ms of petals on one core). Ordinary definitions
/// use a part of it: 500 sakura petals of size 6 visit at most 264,500.
inline constexpr std::int64_t kParticleFramePixelBudget =
    static_cast<std::int64_t>(kParticleCanvasWidth) * kParticleCanvasHeight;

/// What is left of one frame's painting budget. A particle whose pixels no
/// longer fit is not drawn in that frame (smaller ones after it still are).
struct ParticlePaintBudget {
  std::int64_t left = kParticleFramePixelBudget;
  int skipped = 0;  ///< particles not drawn for want of budget
};

struct DirtyRect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  ///< half-open
};

/// A vector's allocator that leaves the bytes it grows by unwritten: the
/// canvas's first clear writes them, in bands side by side, its pages being
/// fresh.
template <typename T>
struct UnwrittenOnGrowth : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = UnwrittenOnGrowth<U>;
  };
  UnwrittenOnGrowth() = default;
  template <typename U>
  UnwrittenOnGrowth(const UnwrittenOnGrowth<U>&) noexcept {}
  template <typename U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

struct ParticleCanvas {
  int width = 0, height = 0;
  std::vector<std::uint8_t, UnwrittenOnGrowth<std::uint8_t>> pixels;  ///< BGRA, stride width x 4
  std::vector<DirtyRect> dirty;
  bool fullRedraw = true;
  int blend = 0;  ///< 0 normal, 1 add, 2 screen: how particles combine
  std::uint32_t clearColour = 0;  ///< ARGB of the last clearing
  int lastBlend = -1;
};

/// A sprite picture a slot draws its particles with.
struct ParticleSprite {
  std::vector<std::uint8_t> pixels;  ///< BGRA
  int width = 0, height = 0, stride = 0;
  bool ready = false;
};

/// Makes the canvas 1280x720 (zeroed, full redraw) when it is not.
void EnsureParticleCanvas(ParticleCanvas& c);
/// Sets the clear colour for `blend` and `emitter_rgb`, then clears the whole
/// canvas or only the dirty rectangles.
void PrepareParticleCanvas(ParticleCanvas& c, int blend, int r, int g, int b);
/// Paints every visible particle of the emitter (sprite when `sprite` is
/// ready) that fits into `budget` (a fresh full budget when null), and
/// takes what it visits from it.
void PaintParticles(ParticleCanvas& c, const ParticleEmitter& e, const ParticleSprite* sprite,
                    ParticlePaintBudget* budget = nullptr);

void ClearCanvasRect(ParticleCanvas& c, int x0, int y0, int x1, int y1);
void MarkCanvasDirty(ParticleCanvas& c, int cx, int cy, int hw, int hh);
void BlendCanvasPixel(ParticleCanvas& c, int x, int y, int r, int g, int b, int alpha);
void DrawBuiltinParticle(ParticleCanvas& c, const ParticleState& p, int shape, float scale, int r, int g, int b,
                         int alpha, float global_scale = 1.0f);
void DrawTexturedParticle(ParticleCanvas& c, const ParticleSprite& sprite, const ParticleState& p, float scale,
                          bool rotate, int r, int g, int b, int alpha, float global_scale = 1.0f);

}  // namespace torvex
