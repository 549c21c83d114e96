// Spawning and CPU drawing of particles, checked on the canvas pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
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
