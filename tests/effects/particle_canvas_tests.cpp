// Spawning and CPU drawing of particles, checked on the canvas pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "runtime/effects/particles/particle_canvas.h"

namespace torvex::testing {
namespace {

struct Box {
  int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;  ///< painted extent, inclusive
  int Width() const { return x1 < 0 ? 0 : x1 - x0 + 1; }
  int Height() const { return y1 < 0 ? 0 : y1 - y0 + 1; }
};

// Pixels whose alpha byte is not 0.
Box PaintedBox(const ParticleCanvas& c) {
  Box b;
  for (int y = 0; y < c.height; ++y) {
    for (int x = 0; x < c.width; ++x) {
      if (c.pixels[(static_cast<std::size_t>(y) * c.width + x) * 4 + 3] == 0) continue;
      b.x0 = std::min(b.x0, x), b.y0 = std::min(b.y0, y), b.x1 = std::max(b.x1, x), b.y1 = std::max(b.y1, y);
    }
  }
  return b;
}

const std::uint8_t* Pixel(const ParticleCanvas& c, int x, int y) {
  return c.pixels.data() + (static_cast<std::size_t>(y) * c.width + x) * 4;
}

ParticleCanvas ClearCanvas(int blend = 0) {
  ParticleCanvas c;
  PrepareParticleCanvas(c, blend, 255, 255, 255);
  return c;
}

ParticleState At(float x, float y, float size) {
  ParticleState p;
  p.x = x, p.y = y, p.size = size;
  return p;
}

TEST(ParticleCanvas, BuiltinShapes) {
  {
    // A snow particle of size 0 is drawn with radius 1: a plus-shaped disc.
    ParticleCanvas c = ClearCanvas();
    DrawBuiltinParticle(c, At(100, 100, 0), 0, 1.0f, 255, 255, 255, 200);
    const Box b = PaintedBox(c);
    EXPECT_EQ(b.Width(), 3);
    EXPECT_EQ(b.Height(), 3);
    EXPECT_EQ(Pixel(c, 100, 100)[3], 200);
    EXPECT_EQ(Pixel(c, 99, 99)[3], 0);
  }
  {
    // A standing rain particle is a vertical streak, fading along its length.
    ParticleCanvas c = ClearCanvas();
    DrawBuiltinParticle(c, At(200, 100, 2), 1, 1.0f, 255, 255, 255, 255);
    const Box b = PaintedBox(c);
    EXPECT_EQ(b.Width(), 4);  // columns -1..2
    EXPECT_EQ(b.Height(), 14);  // 5h + 4
    EXPECT_EQ(b.y0, 100);
    EXPECT_GT(Pixel(c, 200, 100)[3], Pixel(c, 200, 113)[3]);
    EXPECT_EQ(Pixel(c, 199, 100)[3], Pixel(c, 200, 100)[3] / 3);
  }
  {
    ParticleCanvas c = ClearCanvas();
    DrawBuiltinParticle(c, At(10, 10, 4), 7, 1.0f, 255, 255, 255, 255);
    const Box b = PaintedBox(c);
    EXPECT_EQ(b.x0, 10);
    EXPECT_EQ(b.Width(), 4);
    EXPECT_EQ(b.Height(), 4);
  }
}

TEST(ParticleCanvas, ShapesAtTheEdgesPaintTheirVisiblePartOnly) {
  // A shape cut by an edge paints exactly the pixels the same shape paints,
  // shifted, in the middle of the canvas.
  struct Case {
    int shape;
    float x, y, size, rotation;
  } cases[] = {
      {0, -7, 5, 12, 0},       {0, 1275, 718, 9, 0},   {0, 640, -30, 40, 0},
      {2, 3, 2, 10, 0.7f},     {2, 1279, 360, 25, 2.1f}, {2, -20, 719, 30, 4.0f},
      {7, -5, -3, 9, 0},       {7, 1276, 716, 9, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << "shape " << k.shape << " at " << k.x << "," << k.y);
    ParticleState edge = At(k.x, k.y, k.size), middle = At(640, 360, k.size);  // whole-pixel centres
    edge.rotation = middle.rotation = k.rotation;
    ParticleCanvas at_edge = ClearCanvas(), in_middle = ClearCanvas();
    DrawBuiltinParticle(at_edge, edge, k.shape, 1.0f, 255, 255, 255, 255);
    DrawBuiltinParticle(in_middle, middle, k.shape, 1.0f, 255, 255, 255, 255);
    const int dx = 640 - static_cast<int>(k.x), dy = 360 - static_cast<int>(k.y);
    int painted = 0;
    for (int y = 0; y < at_edge.height; ++y) {
      for (int x = 0; x < at_edge.width; ++x) {
        const int mx = x + dx, my = y + dy;
        const bool inside = mx >= 0 && my >= 0 && mx < in_middle.width && my < in_middle.height;
        const int expected = inside ? Pixel(in_middle, mx, my)[3] : 0;
        ASSERT_EQ(Pixel(at_edge, x, y)[3], expected) << x << "," << y;
        painted += expected > 0;
      }
    }
    EXPECT_GT(painted, 0);
  }
}

TEST(ParticleCanvas, OneFramesPaintingStopsAtItsBudget) {
  // A snow disc of the largest radius covers the whole canvas: it costs the
  // whole budget, so nothing after it is drawn in that frame.
  ParticleEmitter e;
  e.a = 255;
  const ParticleState huge = At(640, 360, 2048), small = At(100, 100, 3);
  e.particles = {huge, small};
  ParticleCanvas c = ClearCanvas();
  ParticlePaintBudget budget;
  PaintParticles(c, e, nullptr, &budget);
  EXPECT_EQ(budget.left, 0);
  EXPECT_EQ(budget.skipped, 1);
  // A huge one that no longer fits is passed over; smaller ones still draw.
  e.particles = {small, huge, huge, small};
  c = ClearCanvas();
  budget = ParticlePaintBudget{};
  PaintParticles(c, e, nullptr, &budget);
  EXPECT_EQ(budget.skipped, 2);
  EXPECT_EQ(budget.left, kParticleFramePixelBudget - 2 * 7 * 7);
  EXPECT_EQ(Pixel(c, 100, 100)[3], 255);
  EXPECT_EQ(Pixel(c, 640, 360)[3], 0);
  // The budget is the frame's: a second slot painting with what is left of
  // it draws no huge particle either.
  e.particles = {huge};
  PaintParticles(c, e, nullptr, &budget);
  EXPECT_EQ(budget.skipped, 3);
  // Sprites count the pixels of their clipped rectangle.
  ParticleSprite sprite;
  sprite.width = sprite.height = 4, sprite.stride = 16;
  sprite.pixels.assign(64u, 255);
  sprite.ready = true;
  e.particles = {At(0, 0, 5), huge};
  c = ClearCanvas();
  budget = ParticlePaintBudget{};
  PaintParticles(c, e, &sprite, &budget);
  EXPECT_EQ(budget.left, kParticleFramePixelBudget - 5 * 5);
  EXPECT_EQ(budget.skipped, 1);
}

TEST(ParticleCanvas, PositionsFarOffTheCanvasDrawNothing) {
  ParticleSprite sprite;
  sprite.width = sprite.height = 2, sprite.stride = 8;
  sprite.pixels.assign(16u, 255);
  sprite.ready = true;
  for (const float x : {3.0e9f, -3.0e9f, std::nanf(""), std::numeric_limits<float>::infinity()}) {
    ParticleCanvas c = ClearCanvas();
    for (const int shape : {0, 1, 2, 7}) DrawBuiltinParticle(c, At(x, 10, 4), shape, 1.0f, 255, 255, 255, 255);
    DrawTexturedParticle(c, sprite, At(10, x, 4), 1.0f, true, 255, 255, 255, 255);
    EXPECT_TRUE(c.dirty.empty()) << x;
  }
}

TEST(ParticleCanvas, AddBlendBrightensOverlapsUpTo255) {
  ParticleCanvas c = ClearCanvas(1);
  EXPECT_EQ(Pixel(c, 0, 0)[3], 255);  // opaque black
  EXPECT_EQ(Pixel(c, 0, 0)[2], 0);
  DrawBuiltinParticle(c, At(50, 50, 3), 0, 1.0f, 100, 100, 100, 255);
  EXPECT_EQ(Pixel(c, 50, 50)[2], 100);
  DrawBuiltinParticle(c, At(50, 50, 3), 0, 1.0f, 100, 100, 100, 255);
  EXPECT_EQ(Pixel(c, 50, 50)[2], 200);
  DrawBuiltinParticle(c, At(50, 50, 3), 0, 1.0f, 100, 100, 100, 255);
  EXPECT_EQ(Pixel(c, 50, 50)[2], 255);
  EXPECT_EQ(Pixel(c, 50, 50)[3], 255);
}

TEST(ParticleCanvas, SpriteScalesItsLongerSideToTheDiameter) {
  ParticleSprite sprite;
  sprite.width = 64, sprite.height = 32, sprite.stride = 256;
  sprite.pixels.assign(64u * 32u * 4u, 255);
  sprite.ready = true;
  ParticleCanvas c = ClearCanvas();
  DrawTexturedParticle(c, sprite, At(300, 200, 8), 1.0f, false, 255, 255, 255, 255);
  Box b = PaintedBox(c);
  EXPECT_EQ(b.Width(), 16);
  EXPECT_EQ(b.Height(), 8);
  // With size 0 it is drawn at 1 pixel on its longer side.
  c = ClearCanvas();
  DrawTexturedParticle(c, sprite, At(300.5f, 200.5f, 0), 1.0f, false, 255, 255, 255, 255);
  b = PaintedBox(c);
  EXPECT_LE(b.Width(), 1);
  // The sprite's colours are multiplied by the particle colour.
  c = ClearCanvas();
  DrawTexturedParticle(c, sprite, At(300, 200, 8), 1.0f, false, 255, 128, 0, 255);
  EXPECT_EQ(Pixel(c, 300, 200)[2], 255);
  EXPECT_EQ(Pixel(c, 300, 200)[1], 128);
  EXPECT_EQ(Pixel(c, 300, 200)[0], 0);
}

TEST(ParticleCanvas, ManyDirtyRectanglesClearTheWholeCanvasNextFrame) {
  ParticleCanvas c = ClearCanvas();
  for (int i = 0; i < 4096; ++i) MarkCanvasDirty(c, i % 1280, 10, 1, 1);
  EXPECT_FALSE(c.fullRedraw);
  MarkCanvasDirty(c, 5, 5, 1, 1);
  EXPECT_TRUE(c.fullRedraw);
  // A pixel outside every rectangle still goes at the next clearing.
  BlendCanvasPixel(c, 600, 600, 255, 255, 255, 255);
  PrepareParticleCanvas(c, 0, 255, 255, 255);
  EXPECT_EQ(Pixel(c, 600, 600)[3], 0);
  EXPECT_TRUE(c.dirty.empty());

  // Otherwise only the dirty rectangles are cleared.
  BlendCanvasPixel(c, 600, 600, 255, 255, 255, 255);
  DrawBuiltinParticle(c, At(100, 100, 2), 0, 1.0f, 255, 255, 255, 255);
  PrepareParticleCanvas(c, 0, 255, 255, 255);
  EXPECT_EQ(Pixel(c, 100, 100)[3], 0);
  EXPECT_EQ(Pixel(c, 600, 600)[3], 255);
}

TEST(ParticleCanvas, InvisibleParticlesLeaveNoDirtyRectangle) {
  ParticleEmitter e;
  e.a = 200;
  e.settings.alphaCurve.count = 2;
  e.settings.alphaCurve.keys[0] = e.settings.alphaCurve.keys[1] = e.settings.alphaCurve.keys[2] = 0;
  e.particles.push_back(At(100, 100, 4));
  ParticleCanvas c = ClearCanvas();
  PaintParticles(c, e, nullptr);
  EXPECT_TRUE(c.dirty.empty());
  e.settings.alphaCurve.count = 0;
  PaintParticles(c, e, nullptr);
  EXPECT_EQ(c.dirty.size(), 1u);
}

TEST(ParticleSpawn, StartPositions) {
  ParticleEmitter e;
  e.random = 12345;
  e.windY = -200;  // every particle rises
  for (int i = 0; i < 200; ++i) {
    ParticleState p;
    SpawnParticle(e, p);
    ASSERT_LT(p.vy, 0);
    EXPECT_GE(p.y, 720.0f);
    EXPECT_LT(p.y, 828.0f);
  }
  ParticleEmitter ring;
  ring.random = 99;
  ring.settings.hasOrigin = true;
  ring.settings.originX = 321;
  ring.settings.originY = 123;
  for (int i = 0; i < 50; ++i) {
    ParticleState p;
    SpawnParticle(ring, p);
    EXPECT_EQ(p.x, 321.0f);
    EXPECT_EQ(p.y, 123.0f);
  }
}

TEST(ParticleSpawn, WeatherComesInFromBeyondTheEdge) {
  // Flakes start above the screen and keep falling until they are past the
  // bottom; rising ones start below and go on until they are past the top.
  for (const float wind_y : {0.0f, -300.0f}) {
    ParticleEmitter e;
    e.windY = wind_y;
    StartParticleEmitter(e, 0, 50, 7);
    const std::vector<ParticleState> start = e.particles;
    ASSERT_TRUE(StepParticleEmitter(e, 16));
    for (std::size_t i = 0; i < start.size(); ++i) {
      EXPECT_NEAR(e.particles[i].y, start[i].y + start[i].vy * 0.016f, 0.01f) << i << " wind " << wind_y;
    }
  }
  ParticleEmitter e;
  StartParticleEmitter(e, 0, 1, 7);
  e.particles[0].y = 745;
  e.particles[0].vy = 50;
  ASSERT_TRUE(StepParticleEmitter(e, 16));
  EXPECT_LT(e.particles[0].y, 0);  // respawned above the top
}

TEST(ParticleSpawn, BurstEndsWhenItsParticlesAreGone) {
  ParticleEmitter e;
  e.settings.burst = true;
  e.settings.hasOrigin = true;
  e.settings.hasLife = true;
  e.settings.lifeMin = e.settings.lifeMax = 200;
  StartParticleEmitter(e, 0, 20, 3);
  EXPECT_TRUE(StepParticleEmitter(e, 100));
  EXPECT_FALSE(StepParticleEmitter(e, 100));
  EXPECT_FALSE(e.running);
}

}  // namespace
}  // namespace torvex::testing
