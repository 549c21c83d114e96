/*
 * Paints a frame of particles into a BGRA canvas in memory, clearing no more than it must.
 * PrepareParticleCanvas has to run first: it sizes the canvas, sets the blend and clears what the
 * last frame drew. PaintParticles then works out opacity, scale and pixel cost per particle and
 * hands those that fit the budget to the built-in or the sprite painter, both of which write
 * through BlendCanvasPixel. The painters also record the rectangles they touch in the dirty list,
 * which the next preparation uses up, so a pixel written without a record would stay until a full
 * clear.
 */
#include "runtime/effects/particles/particle_canvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/side_by_side.h"

namespace torvex {
namespace {

struct SpriteSample {
  float weight = 0, r = 0, g = 0, b = 0;
};

// Bilinear sample weighted by alpha: the summed alpha weight and the
// alpha-weighted channel sums.
SpriteSample SampleSpriteBilinear(const ParticleSprite& s, float u, float v) {
  SpriteSample out;
  const float fx0 = std::floor(u), fy0 = std::floor(v);
  // Whole numbers are texel centres here: u = 2.25 and v = 3 give weight 0.75 to texel 2, 0.25 to
  // texel 3 and 0 to the next row.
  const int x0 = static_cast<int>(fx0), y0 = static_cast<int>(fy0);
  const float fx = u - fx0, fy = v - fy0;
  const float weights[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
  const int xs[4] = {x0, x0 + 1, x0, x0 + 1};
  const int ys[4] = {y0, y0, y0 + 1, y0 + 1};
  for (int i = 0; i < 4; ++i) {
    // A neighbour outside the picture adds no weight, so the sprite's edges fade out instead of
    // repeating the border texel.
    if (weights[i] <= 0 || xs[i] < 0 || ys[i] < 0 || xs[i] >= s.width || ys[i] >= s.height) continue;
    const std::uint8_t* px = s.pixels.data() + static_cast<std::size_t>(ys[i]) * static_cast<std::size_t>(s.stride) +
                             static_cast<std::size_t>(xs[i]) * 4u;
    const float wa = weights[i] * px[3];
    out.weight += wa;
    out.b += wa * px[0];
    out.g += wa * px[1];
    out.r += wa * px[2];
  }
  return out;
}

// Share of the life used up, 0 to 1, at which the over-life curves are read. The clamp matters
// because the emitter can set lifeLeft above lifeTotal when it spreads weather again after a
// stall.
float LifeT(const ParticleState& p) {
  if (p.lifeTotal <= 0) return 0;
  return std::clamp(1.0f - p.lifeLeft / p.lifeTotal, 0.0f, 1.0f);
}

// Positions farther out than this are off every canvas; they are tested as
// reals before they become integers (NaN fails the test too).
constexpr float kFarOffCanvas = 1.0e7f;
bool NearCanvas(float x, float y) { return std::fabs(x) < kFarOffCanvas && std::fabs(y) < kFarOffCanvas; }

// Pixels of the half-open rectangle that lie inside the canvas.
std::int64_t AreaInCanvas(const ParticleCanvas& c, int x0, int y0, int x1, int y1) {
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, c.width);
  y1 = std::min(y1, c.height);
  if (x0 >= x1 || y0 >= y1) return 0;
  return static_cast<std::int64_t>(x1 - x0) * (y1 - y0);
}

// Centre and radius of a built-in shape; false when it reaches no pixel.
struct BuiltinPlace {
  int cx = 0, cy = 0, h = 1;
};
bool PlaceBuiltin(const ParticleCanvas& c, const ParticleState& p, float scale, float global_scale,
                  BuiltinPlace* out) {
  const float fx = global_scale * p.x, fy = global_scale * p.y;
  if (!NearCanvas(fx, fy)) return false;
  const float radius = scale * p.size * global_scale + 0.5f;
  out->cx = static_cast<int>(fx);
  out->cy = static_cast<int>(fy);
  // The negated test also sends a NaN radius to 1, and the cap keeps h * h within int. Size 6 at
  // scale 1 gives 6.5, so h is 6.
  out->h = !(radius >= 1.0f) ? 1 : radius >= 2048.0f ? 2048 : static_cast<int>(radius);
  // Wide enough for the longest shape, the streak of 5h + 4 steps, so one test serves all shapes.
  const int reach = 5 * out->h + 8;
  return !(out->cx + reach < 0 || out->cy + reach < 0 || out->cx - reach >= c.width || out->cy - reach >= c.height);
}

// Half the side of the square searched for a petal: its long half axis of 1.6h, rounded up with
// some room. h = 6 gives 11, thus 23 x 23 = 529 pixels.
int PetalReach(int h) { return static_cast<int>(1.6f * static_cast<float>(h) + 1.5f); }

// Pixels a built-in shape visits.
std::int64_t BuiltinCost(const ParticleCanvas& c, const ParticleState& p, int shape, float scale) {
  BuiltinPlace at;
  if (!PlaceBuiltin(c, p, scale, 1.0f, &at)) return 0;
  if (shape == 0) return AreaInCanvas(c, at.cx - at.h, at.cy - at.h, at.cx + at.h + 1, at.cy + at.h + 1);
  // Four pixels for each step of the streak, counted even where they fall outside the canvas; h =
  // 2 costs 56.
  if (shape == 1) return 4 * static_cast<std::int64_t>(5 * at.h + 4);
  if (shape == 2) {
    const int n = PetalReach(at.h);
    return AreaInCanvas(c, at.cx - n, at.cy - n, at.cx + n + 1, at.cy + n + 1);
  }
  return AreaInCanvas(c, at.cx, at.cy, at.cx + at.h, at.cy + at.h);
}

// Where a sprite particle lands: its scale, centre, rotation and the
// rectangle of canvas pixels it covers; false when that is empty.
struct SpritePlace {
  float k = 1, mx = 0, my = 0, cs = 1, sn = 0;
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
bool PlaceSprite(const ParticleCanvas& c, const ParticleSprite& sprite, const ParticleState& p, float scale,
                 bool rotate, float global_scale, SpritePlace* out) {
  const float sw = static_cast<float>(sprite.width), sh = static_cast<float>(sprite.height);
  // The longer side becomes 2 * scale * size pixels, at least 1 before global_scale. A 64 x 32
  // picture at size 6 and scale 1 gets k = 0.1875 and covers 12 x 6.
  out->k = std::max(1.0f, 2.0f * scale * p.size) * global_scale / std::max(sw, sh);
  float w = sw * out->k, h = sh * out->k;
  out->mx = global_scale * p.x;
  out->my = global_scale * p.y;
  out->cs = rotate ? std::cos(p.rotation) : 1.0f;
  out->sn = rotate ? std::sin(p.rotation) : 0.0f;
  // A square with the diagonal as its side holds the picture at any angle: 12 x 6 needs about
  // 13.4.
  if (rotate) w = h = std::sqrt(w * w + h * h);
  if (!NearCanvas(out->mx, out->my) || !(w < kFarOffCanvas) || !std::isfinite(out->cs + out->sn)) return false;
  out->x0 = std::max(0, static_cast<int>(std::floor(out->mx - w / 2)));
  out->x1 = std::min(c.width, static_cast<int>(std::ceil(out->mx + w / 2)));
  out->y0 = std::max(0, static_cast<int>(std::floor(out->my - h / 2)));
  out->y1 = std::min(c.height, static_cast<int>(std::ceil(out->my + h / 2)));
  return out->x0 < out->x1 && out->y0 < out->y1;
}

std::int64_t SpriteCost(const ParticleCanvas& c, const ParticleSprite& sprite, const ParticleState& p, float scale,
                        bool rotate) {
  SpritePlace at;
  // The global scale of 1 matches the default PaintParticles draws with; if they differed, the
  // budget would count other pixels than those visited.
  if (!PlaceSprite(c, sprite, p, scale, rotate, 1.0f, &at)) return 0;
  return static_cast<std::int64_t>(at.x1 - at.x0) * (at.y1 - at.y0);
}

}  // namespace

void EnsureParticleCanvas(ParticleCanvas& c) {
  // A canvas already of this size keeps its pixels and dirty list, which the partial clear depends
  // on.
  if (c.width == kParticleCanvasWidth && c.height == kParticleCanvasHeight && !c.pixels.empty()) return;
  c.width = kParticleCanvasWidth;
  c.height = kParticleCanvasHeight;
  // Unwritten here: the full clear that follows writes every byte.
  c.pixels.clear();
  c.pixels.resize(static_cast<std::size_t>(c.width) * static_cast<std::size_t>(c.height) * 4u);
  c.dirty.clear();
  c.fullRedraw = true;
}

void PrepareParticleCanvas(ParticleCanvas& c, int blend, int r, int g, int b) {
  EnsureParticleCanvas(c);
  // Add and screen start from opaque black, which changes nothing under either formula. Normal
  // blending starts from alpha 0 with the given colour, so 255, 180, 200 becomes 0x00FFB4C8.
  const std::uint32_t clear = (blend == 1 || blend == 2)
                                  ? 0xFF000000u
                                  : (static_cast<std::uint32_t>(r & 0xFF) << 16) |
                                        (static_cast<std::uint32_t>(g & 0xFF) << 8) | static_cast<std::uint32_t>(b & 0xFF);
  // Pixels outside the dirty rectangles still hold the old clear colour, so a new one needs the
  // whole canvas cleared.
  if (blend != c.lastBlend || clear != c.clearColour) {
    c.lastBlend = blend;
    c.clearColour = clear;
    c.fullRedraw = true;
  }
  c.blend = blend;
  if (c.fullRedraw) {
    // Each call writes only its own rows and just reads the shared fields, so the bands do not
    // disturb each other.
    WriteFreshRows(c.height, c.pixels.size(), [&c](int first, int end) { ClearCanvasRect(c, 0, first, c.width, end); });
  } else {
    for (const DirtyRect& d : c.dirty) ClearCanvasRect(c, d.x0, d.y0, d.x1, d.y1);
  }
  // Emptied before painting, so that afterwards the list holds this frame's rectangles only. The
  // painters may set fullRedraw again.
  c.dirty.clear();
  c.fullRedraw = false;
}

void PaintParticles(ParticleCanvas& c, const ParticleEmitter& e, const ParticleSprite* sprite,
                    ParticlePaintBudget* budget) {
  ParticlePaintBudget whole;
  if (budget == nullptr) budget = &whole;
  // The fade scales the emitter's alpha: 200 at a factor of 0.5 gives 100.
  const int base = static_cast<int>(static_cast<float>(e.a) * e.fadeFactor + 0.5f);
  if (base <= 0) return;
  const ParticleSettings& s = e.settings;
  const bool textured = sprite != nullptr && sprite->ready;
  const bool rotate = s.hasRotation || s.hasSpin;
  for (const ParticleState& p : e.particles) {
    const float t = LifeT(p);
    const float curve = s.alphaCurve.count > 0 ? EvalOverLifeCurve(s.alphaCurve, t) : 1.0f;
    const int opacity = static_cast<int>(static_cast<float>(base) * p.alpha * curve);
    // Invisible particles are dropped before the cost is taken and so use up no budget.
    if (opacity <= 0) continue;
    const float scale = s.scaleCurve.count > 0 ? EvalOverLifeCurve(s.scaleCurve, t) : 1.0f;
    // The cost comes from the same placement the painter uses, so it is known before anything is
    // drawn.
    const std::int64_t cost = textured ? SpriteCost(c, *sprite, p, scale, rotate) : BuiltinCost(c, p, e.preset, scale);
    if (cost > budget->left) {
      ++budget->skipped;
      continue;
    }
    budget->left -= cost;
    if (textured) {
      DrawTexturedParticle(c, *sprite, p, scale, rotate, e.r, e.g, e.b, opacity);
    } else {
      DrawBuiltinParticle(c, p, e.preset, scale, e.r, e.g, e.b, opacity);
    }
  }
}

void ClearCanvasRect(ParticleCanvas& c, int x0, int y0, int x1, int y1) {
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, c.width);
  y1 = std::min(y1, c.height);
  if (x0 >= x1 || y0 >= y1) return;
  // clearColour is ARGB, so reading it from the low byte up gives the canvas's B, G, R, A order.
  const std::uint8_t px[4] = {static_cast<std::uint8_t>(c.clearColour), static_cast<std::uint8_t>(c.clearColour >> 8),
                              static_cast<std::uint8_t>(c.clearColour >> 16),
                              static_cast<std::uint8_t>(c.clearColour >> 24)};
  for (int y = y0; y < y1; ++y) {
    std::uint8_t* row = c.pixels.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(c.width) +
                                           static_cast<std::size_t>(x0)) * 4u;
    for (int x = x0; x < x1; ++x, row += 4) std::memcpy(row, px, 4);
  }
}

void MarkCanvasDirty(ParticleCanvas& c, int cx, int cy, int hw, int hh) {
  // Two pixels of margin on each side, and one more at the far end because the rectangle is
  // half-open: cx = 100 with hw = 6 marks 92 up to but not including 109.
  const DirtyRect r{std::max(0, cx - hw - 2), std::max(0, cy - hh - 2), std::min(c.width, cx + hw + 3),
                    std::min(c.height, cy + hh + 3)};
  if (r.x0 >= r.x1 || r.y0 >= r.y1) return;
  c.dirty.push_back(r);
  if (c.dirty.size() > kMaxDirtyRects) c.fullRedraw = true;
}

void BlendCanvasPixel(ParticleCanvas& c, int x, int y, int r, int g, int b, int alpha) {
  // The streak relies on this bounds check, since its steps are not cut to the canvas beforehand.
  if (x < 0 || y < 0 || x >= c.width || y >= c.height || alpha <= 0) return;
  const int a = std::min(alpha, 255);
  std::uint8_t* px =
      c.pixels.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(c.width) + static_cast<std::size_t>(x)) * 4u;
  const int src[3] = {b, g, r};  // BGRA order
  if (c.blend == 1 || c.blend == 2) {
    for (int i = 0; i < 3; ++i) {
      // The colour is scaled by alpha first, and px[3] is left alone. Source 200 at alpha 128
      // gives 100; over a 100 that makes 200 with add and 161 with screen.
      const int pre = (src[i] * a + 127) / 255;
      px[i] = static_cast<std::uint8_t>(c.blend == 1 ? std::min(255, px[i] + pre)
                                                     : 255 - ((255 - pre) * (255 - px[i]) + 127) / 255);
    }
    return;
  }
  const int d = px[3];
  if (d != 0 && a < 255) {
    // Source-over with straight alpha: s is the resulting coverage times 255, and each colour
    // counts by its share of it. White at alpha 128 over black at alpha 128 gives s = 48896,
    // colour 170 and alpha 192. As a is at least 1, s is never 0.
    const int w = (255 - a) * d;
    const int s = w + a * 255;
    for (int i = 0; i < 3; ++i) px[i] = static_cast<std::uint8_t>((src[i] * a * 255 + px[i] * w + s / 2) / s);
    px[3] = static_cast<std::uint8_t>(std::min(255, (s + 127) / 255));
    return;
  }
  px[0] = static_cast<std::uint8_t>(b);
  px[1] = static_cast<std::uint8_t>(g);
  px[2] = static_cast<std::uint8_t>(r);
  px[3] = static_cast<std::uint8_t>(a);
}

void DrawBuiltinParticle(ParticleCanvas& c, const ParticleState& p, int shape, float scale, int r, int g, int b,
                         int alpha, float global_scale) {
  BuiltinPlace at;
  if (alpha <= 0 || !PlaceBuiltin(c, p, scale, global_scale, &at)) return;
  const int cx = at.cx, cy = at.cy, h = at.h;
  const int a = std::min(alpha, 255);
  int dcx = cx, dcy = cy, dhw = h, dhh = h;
  if (shape == 0) {
    // Row i of the disc spans |j| <= floor(sqrt(h^2 - i^2)); rows and spans
    // are cut to the canvas.
    const int r2 = h * h;
    for (int i = std::max(-h, -cy); i <= std::min(h, c.height - 1 - cy); ++i) {
      // With h = 3 and i = 2 this leaves 5, so span is 2 and the row is 5 pixels wide.
      const int rest = r2 - i * i;
      int span = static_cast<int>(std::sqrt(static_cast<double>(rest)));
      while (span * span > rest) --span;
      while ((span + 1) * (span + 1) <= rest) ++span;
      for (int j = std::max(-span, -cx); j <= std::min(span, c.width - 1 - cx); ++j) {
        BlendCanvasPixel(c, cx + j, cy + i, r, g, b, a);
      }
    }
  } else if (shape == 1) {
    const float len = std::sqrt(p.vx * p.vx + p.vy * p.vy);
    // At 1 pixel per second or less the streak points straight down, which also avoids dividing by
    // 0.
    const float dx = len > 1.0f ? p.vx / len : 0.0f, dy = len > 1.0f ? p.vy / len : 1.0f;
    const int e = 5 * h + 4;
    for (int k = 0; k < e; ++k) {
      const int px = cx + static_cast<int>(static_cast<float>(k) * dx);
      const int py = cy + static_cast<int>(static_cast<float>(k) * dy);
      // Opacity falls from full at the particle's position towards 35 % at the far end: with h = 2
      // and a = 215, step 7 of 14 gets 145.
      const int ak =
          static_cast<int>(((1.0f - static_cast<float>(k) / static_cast<float>(e)) * 0.65f + 0.35f) * static_cast<float>(a));
      BlendCanvasPixel(c, px, py, r, g, b, ak);
      BlendCanvasPixel(c, px + 1, py, r, g, b, ak);
      BlendCanvasPixel(c, px - 1, py, r, g, b, ak / 3);
      BlendCanvasPixel(c, px + 2, py, r, g, b, ak / 3);
    }
    const float ef = static_cast<float>(e);
    // The streak runs one way from cx, cy, so its dirty rectangle is centred on its middle.
    dcx = cx + static_cast<int>(ef * dx / 2.0f);
    dcy = cy + static_cast<int>(ef * dy / 2.0f);
    dhw = 3 + static_cast<int>(ef * std::fabs(dx) / 2.0f);
    dhh = 2 + static_cast<int>(ef * std::fabs(dy) / 2.0f);
  } else if (shape == 2) {
    const float big = 1.6f * static_cast<float>(h), small = 1.1f * static_cast<float>(h);
    const int n = PetalReach(h);
    const float cs = std::cos(p.rotation), sn = std::sin(p.rotation);
    for (int oy = std::max(-n, -cy); oy <= std::min(n, c.height - 1 - cy); ++oy) {
      for (int ox = std::max(-n, -cx); ox <= std::min(n, c.width - 1 - cx); ++ox) {
        const int x = cx + ox, y = cy + oy;
        // Turns the offset back into the petal's own axes, l along its length and m across, each 1
        // at the rim.
        const float l = (static_cast<float>(oy) * cs - static_cast<float>(ox) * sn) / big;
        const float m = (static_cast<float>(oy) * sn + static_cast<float>(ox) * cs) / small;
        const float nn = l * l + m * m;
        // Skips what lies outside the ellipse and a V-shaped notch at one tip: l = 0.8, m = 0.2 is
        // inside the ellipse (0.68) but cut, as 0.2 is below 0.35.
        if (nn > 1.0f || (l > 0.45f && std::fabs(m) < l - 0.45f)) continue;
        // The rim fades from 0.9 of the opacity to 0 as nn goes from 0.72 to 1; nn = 0.86 at a =
        // 200 gives about 90.
        const int pa =
            nn <= 0.72f ? a : static_cast<int>((1.0f - (nn - 0.72f) / 0.28f) * static_cast<float>(a) * 0.9f);
        if (pa > 0) BlendCanvasPixel(c, x, y, r, g, b, pa);
      }
    }
    dhw = dhh = n;
  } else {
    for (int y = std::max(cy, 0); y < std::min(cy + h, c.height); ++y) {
      for (int x = std::max(cx, 0); x < std::min(cx + h, c.width); ++x) BlendCanvasPixel(c, x, y, r, g, b, a);
    }
    // Here cx, cy is the square's top left corner, so the middle has to be worked out for the
    // dirty rectangle.
    dcx = cx + h / 2;
    dcy = cy + h / 2;
  }
  MarkCanvasDirty(c, dcx, dcy, dhw, dhh);
}

void DrawTexturedParticle(ParticleCanvas& c, const ParticleSprite& sprite, const ParticleState& p, float scale,
                          bool rotate, int r, int g, int b, int alpha, float global_scale) {
  if (sprite.pixels.empty() || sprite.width <= 0 || sprite.height <= 0 || alpha <= 0) return;
  SpritePlace at;
  if (!PlaceSprite(c, sprite, p, scale, rotate, global_scale, &at)) return;
  const int a = std::min(alpha, 255);
  const float sw = static_cast<float>(sprite.width), sh = static_cast<float>(sprite.height);
  const float k = at.k, mx = at.mx, my = at.my, cs = at.cs, sn = at.sn;
  const int x0 = at.x0, x1 = at.x1, y0 = at.y0, y1 = at.y1;
  for (int j = y0; j < y1; ++j) {
    for (int i = x0; i < x1; ++i) {
      const float fx = static_cast<float>(i) + 0.5f - mx, fy = static_cast<float>(j) + 0.5f - my;
      // Each canvas pixel is mapped back into the sprite, so none is left as a hole when the
      // picture is enlarged. The last 0.5 comes off because the sampler puts texel centres at
      // whole numbers: width 4, k = 2 and fx = 0.5 give u = 1.75 without rotation.
      float u = 0, v = 0;
      if (rotate) {
        u = (fy * sn + fx * cs) / k + sw / 2 - 0.5f;
        v = (fy * cs - fx * sn) / k + sh / 2 - 0.5f;
      } else {
        u = fx / k + sw / 2 - 0.5f;
        v = fy / k + sh / 2 - 0.5f;
      }
      if (u < -1 || v < -1 || u > sw || v > sh) continue;
      const SpriteSample s = SampleSpriteBilinear(sprite, u, v);
      // Leaving out nearly transparent samples also keeps the division by weight below away from
      // 0.
      if (s.weight <= 0.5f) continue;
      const int op = static_cast<int>(static_cast<float>(a) * s.weight / 255.0f + 0.5f);
      if (op <= 0) continue;
      auto channel = [&s](float sum, int tint) {
        // Dividing by the weight gives back the colour without its alpha; the tint then scales it,
        // 255 leaving it unchanged.
        return static_cast<int>(sum / s.weight * static_cast<float>(tint) / 255.0f + 0.5f);
      };
      BlendCanvasPixel(c, i, j, channel(s.r, r), channel(s.g, g), channel(s.b, b), op);
    }
  }
  // The loops write only inside this rectangle, so it needs no margin.
  c.dirty.push_back(DirtyRect{x0, y0, x1, y1});
  if (c.dirty.size() > kMaxDirtyRects) c.fullRedraw = true;
}

}  // namespace torvex
