/*
 * Draws short lists of quads through the scaler, reads the frame buffer back and compares pixels,
 * either with values worked out by hand or with the same picture drawn another way. A few tests
 * call plain functions for damage, thread count and fitting, and need no device. Filter, colour
 * adjustment and thread options stay set on the scaler from one Draw to the next, so loops set
 * them again for each case. Quads hold bare texture pointers, so the test keeps the textures alive
 * until the draw is done. A quad with clearFirst makes the frame start from black; several tests
 * draw a red frame first to see whether that happened.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numbers>
#include <utility>

#include "platform/debug_output.h"
#include "render/render_test_support.h"
#include "runtime/render/shader_sources.h"

namespace torvex::test {
namespace {

constexpr Rgba kBlack{0, 0, 0, 255};
constexpr Rgba kWhite{255, 255, 255, 255};

class ScalerTest : public RenderFixture {};

// Red and blue rise while green falls, so the 256 texels take the channels through all levels and
// neighbours always differ: texel 10 is {10, 245, 10}.
std::vector<Rgba> Ramp() {
  std::vector<Rgba> ramp(256);
  for (int i = 0; i < 256; ++i) ramp[i] = {std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i), 255};
  return ramp;
}

TEST_F(ScalerTest, NeutralAdjustmentKeepsRampForEveryFilterAndBlend) {
  auto ramp = MakeTexture(256, 1, Ramp());
  struct Case {
    int kind;
    std::uint8_t alpha_blend;
  };
  // Pairs of filter kind and blend flag, covering the four kinds without blending and two of them
  // with it.
  for (Case c : {Case{0, 0}, Case{1, 0}, Case{2, 0}, Case{3, 0}, Case{3, 1}, Case{0, 1}}) {
    ScalingFilterSettings f;
    f.kind = c.kind;
    scaler->SetScalingFilter(f);
    // One texel per pixel across, stretched from 1 to 8 rows down. As the rows are alike, the
    // vertical filtering must not change a value either.
    ScalerSprite s = Quad(ramp.get(), 0, 0, 256, 8);
    s.clearFirst = 1;
    s.alphaBlend = c.alpha_blend;
    s.colorAdjust = 1;  // the neutral global adjustment
    std::vector<Rgba> px;
    ASSERT_TRUE(Draw({s}, &px));
    for (int x = 0; x < 256; ++x) {
      // Tolerance 0: an adjustment that is switched on but neutral may not shift a level by even
      // one through rounding.
      ASSERT_TRUE(Near(px[256 * 4 + x], Rgba{std::uint8_t(x), std::uint8_t(255 - x), std::uint8_t(x), 255}, 0))
          << "kind " << c.kind << " blend " << int(c.alpha_blend) << " x " << x;
    }
  }
}

TEST_F(ScalerTest, ColourAdjustmentCases) {
  struct Case {
    const char* name;
    Rgba in;
    ColorAdjustSettings adjust;
    Rgba want;
  };
  ColorAdjustSettings grey;
  grey.saturation = 0;
  ColorAdjustSettings sepia;
  sepia.sepia = 1;
  ColorAdjustSettings vision;
  vision.colorVisionMode = 1;
  // Full red at saturation 0 becomes its luma, 0.299 * 255 = 76, in all three channels. The last
  // row guards the neutral axis: a grey must pass through the colour vision matrix unchanged.
  const Case cases[] = {
      {"saturation 0", {255, 0, 0, 255}, grey, {76, 76, 76, 255}},
      {"sepia 1", kWhite, sepia, {255, 232, 179, 255}},
      {"colour vision 1 red", {255, 0, 0, 255}, vision, {255, 130, 157, 255}},
      {"colour vision 1 grey", {128, 128, 128, 255}, vision, {128, 128, 128, 255}},
  };
  for (const Case& c : cases) {
    auto tex = Solid(4, 4, c.in);
    // Replaces the settings of the previous case as a whole, so effects do not pile up.
    scaler->SetColorAdjust(c.adjust);
    ScalerSprite s = Quad(tex.get(), 0, 0, 16, 8);
    s.clearFirst = 1;
    s.colorAdjust = 1;
    std::vector<Rgba> px;
    ASSERT_TRUE(Draw({s}, &px));
    EXPECT_TRUE(Near(px[256 * 3 + 5], c.want)) << c.name;
  }
  // skipColorVision leaves the colour alone.
  auto red = Solid(4, 4, {255, 0, 0, 255});
  ScalerSprite s = Quad(red.get(), 0, 0, 16, 8);
  // The scaler still holds the colour vision settings of the last case at this point, and it is
  // this flag that must keep the red as it is.
  s.skipColorVision = 1;
  std::vector<Rgba> drawn;
  ASSERT_TRUE(Draw({s}, &drawn));
  EXPECT_TRUE(Near(drawn[5], Rgba{255, 0, 0, 255}));
}

TEST_F(ScalerTest, RuleTransitionShowsDarkerRulePixelsFirst) {
  std::vector<Rgba> rule(64);
  // The rule's red channel climbs by 4 per texel, from 0 to 252, so a pixel's place tells when it
  // is to appear.
  for (int i = 0; i < 64; ++i) rule[i] = {std::uint8_t(i * 4), 0, 0, 255};
  auto rule_tex = MakeTexture(64, 1, rule);
  auto image = Solid(64, 1, kWhite);
  ScalerSprite s = Quad(image.get(), 0, 0, 64, 8);
  s.clearFirst = 1;
  s.alphaBlend = 1;
  s.texture2 = rule_tex.get();
  s.ruleProgress = 0.5f;
  std::vector<Rgba> px;
  ASSERT_TRUE(Draw({s}, &px));
  // Progress 0.5 puts the threshold near 127.5, between texel 31 (124) and texel 32 (128). Those
  // two lie on the soft edge and are left out of both loops.
  for (int x = 0; x <= 30; ++x) EXPECT_TRUE(Near(px[x], kWhite, 0)) << x;
  for (int x = 33; x < 64; ++x) EXPECT_TRUE(Near(px[x], kBlack, 0)) << x;
  // Inverted, the bright end of the rule comes first, so the two ends change places.
  s.ruleInvert = 1;
  ASSERT_TRUE(Draw({s}, &px));
  EXPECT_TRUE(Near(px[0], kBlack, 0));
  EXPECT_TRUE(Near(px[63], kWhite, 0));
}

TEST_F(ScalerTest, MaskOutsideItsWindow) {
  auto image = Solid(8, 8, kWhite);
  auto mask = Solid(8, 8, kWhite);
  // Modes 1 and 2 hide what falls outside the mask, 3 and 4 show it; inside an opaque white mask
  // it is the other way round.
  for (int mode : {1, 2, 3, 4}) {
    ScalerSprite s = Quad(image.get(), 0, 0, 32, 8);
    s.clearFirst = 1;
    s.alphaBlend = 1;
    s.texture2 = mask.get();
    s.maskMode = mode;
    // The entries work as rows of a transform from pixel to mask position, with the third one a
    // constant. Positions run from 0 to 1 across the mask, so 5 is outside although the mask is 8
    // texels wide.
    s.mask[2] = 5.0f;  // every pixel maps to x = 5: outside the mask
    std::vector<Rgba> px;
    ASSERT_TRUE(Draw({s}, &px));
    EXPECT_TRUE(Near(px[3], mode >= 3 ? kWhite : kBlack, 0)) << "mode " << mode;
    // Inside a white opaque mask: modes 1 and 2 show, 3 and 4 hide.
    s.mask[0] = 1.0f / 64.0f;
    s.mask[2] = 0;
    // Now x / 64 and y / 16 give the position. Over the 32 by 8 quad both stay between 0 and 0.5,
    // well inside the mask.
    s.mask[4] = 1.0f / 16.0f;
    ASSERT_TRUE(Draw({s}, &px));
    EXPECT_TRUE(Near(px[3], mode >= 3 ? kBlack : kWhite, 1)) << "mode " << mode;
  }
}

TEST_F(ScalerTest, EdgeClipIsSoftOverOnePixel) {
  auto image = Solid(8, 8, kWhite);
  ScalerSprite s = Quad(image.get(), 0, 0, 64, 8);
  s.clearFirst = 1;
  s.alphaBlend = 1;
  s.edgeCount = 1;
  // An edge is a line a*x + b*y + c, and coverage is its value at the pixel centre plus 0.5, held
  // to 0..1. With c = -32, pixel 31 has 31.5 - 32 + 0.5 = 0 and pixel 32 has 1, so the cut is
  // sharp on a pixel boundary.
  s.edges[0] = 1;
  s.edges[2] = -32;
  std::vector<Rgba> px;
  ASSERT_TRUE(Draw({s}, &px));
  EXPECT_TRUE(Near(px[31], kBlack, 0));
  EXPECT_TRUE(Near(px[32], kWhite, 0));
  // A quarter pixel further right, pixel 32 has 32.5 - 32.25 + 0.5 = 0.75, and 0.75 * 255 gives
  // 191.
  s.edges[2] = -32.25f;
  ASSERT_TRUE(Draw({s}, &px));
  EXPECT_TRUE(Near(px[32], Rgba{191, 191, 191, 255}));
  // A coefficient out of range leaves the edges unused.
  s.edges[2] = 1e9f;
  ASSERT_TRUE(Draw({s}, &px));
  EXPECT_TRUE(Near(px[0], kWhite, 0));
}

TEST_F(ScalerTest, SharpLinearAtTwoAndOneAndAHalfTimes) {
  const std::vector<Rgba> texels = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
  auto tex = MakeTexture(4, 1, texels);
  ScalingFilterSettings f;
  f.kind = 2;
  scaler->SetScalingFilter(f);
  ScalerSprite s = Quad(tex.get(), 0, 0, 8, 1);
  s.clearFirst = 1;
  std::vector<Rgba> px;
  ASSERT_TRUE(Draw({s}, &px));
  // At a whole factor there must be no blending at all: pixels 0 and 1 are texel 0, pixels 2 and 3
  // texel 1, and so on.
  for (int x = 0; x < 8; ++x) EXPECT_TRUE(Near(px[x], texels[x / 2], 0)) << "2x pixel " << x;
  s.width = 6;
  ASSERT_TRUE(Draw({s}, &px));
  // Rounded mean of two texels. At 1.5 times, pixel 1 covers the source from 0.67 to 1.33 and so
  // is split evenly at the border of texels 0 and 1, while pixels 0 and 2 lie within one texel.
  auto half = [](Rgba a, Rgba b) {
    return Rgba{std::uint8_t((a.r + b.r + 1) / 2), std::uint8_t((a.g + b.g + 1) / 2), std::uint8_t((a.b + b.b + 1) / 2),
                255};
  };
  const Rgba want[6] = {texels[0], half(texels[0], texels[1]), texels[1],
                        texels[2], half(texels[2], texels[3]), texels[3]};
  for (int x = 0; x < 6; ++x) EXPECT_TRUE(Near(px[x], want[x])) << "1.5x pixel " << x;
}

// Unscaled at a whole-pixel place every sampler and filter kind draws the
// texels themselves: a one-pixel pattern comes out exactly.
TEST_F(ScalerTest, UnscaledQuadDrawsItsTexelsUnderEverySamplerAndKind) {
  std::vector<Rgba> texels(16 * 4);
  // A checkerboard: adding i / 16 shifts the pattern by one on each row. A sampling position off
  // by a fraction in either direction would mix the two colours and fail the exact comparison.
  for (int i = 0; i < 16 * 4; ++i) texels[i] = ((i + i / 16) % 2) ? kWhite : Rgba{200, 10, 60, 255};
  auto tex = MakeTexture(16, 4, texels);
  for (int kind = 0; kind <= 3; ++kind) {
    for (int sampler : {-1, 1, 2}) {
      ScalingFilterSettings f;
      f.kind = kind;
      scaler->SetScalingFilter(f);
      // Placed away from the corner, so an error in turning the position into texture coordinates
      // is not hidden by zeros.
      ScalerSprite s = Quad(tex.get(), 3, 2, 16, 4);
      s.clearFirst = 1;
      s.alphaBlend = 1;
      s.sampler = sampler;
      std::vector<Rgba> px;
      ASSERT_TRUE(Draw({s}, &px));
      for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 16; ++x) {
          ASSERT_TRUE(Near(px[(y + 2) * Width() + x + 3], texels[y * 16 + x], 0))
              << "kind " << kind << " sampler " << sampler << " at " << x << "," << y;
        }
      }
    }
  }
}

// A picture of the frame buffer's size, placed texel for texel over all of
// it, comes out exactly whichever way it reaches the buffer, and what lies
// above it is drawn over it; a picture of another layout (RGBA texels in a
// BGRA buffer), a shifted one, one at part opacity or through an adjustment
// keeps its own drawing. A red frame is drawn first, so a lost frame shows.
TEST_F(ScalerTest, AWholeBufferPictureTexelForTexelShowsItsTexels) {
  const std::uint32_t w = Width(), h = 8;
  std::vector<Rgba> texels(static_cast<std::size_t>(w) * h);
  for (std::size_t i = 0; i < texels.size(); ++i) {
    // The channels follow different formulas, so swapped channels or a picture shifted by a pixel
    // or a row would not match.
    texels[i] = {std::uint8_t(i * 7), std::uint8_t(255 - i % 256), std::uint8_t(i / 3), 255};
  }
  GpuTexture* back = device->BackBuffer(0);
  ASSERT_NE(back, nullptr);
  std::vector<Rgba> stored = texels;  // laid out as the buffer's own format
  // Red and blue are swapped beforehand for a BGRA buffer, so that the texture shows the same
  // colours as texels. The expected values below can then be taken from texels for both layouts.
  if (back->Format() == GpuFormat::kB8G8R8A8Unorm) {
    for (Rgba& t : stored) std::swap(t.r, t.b);
  }
  auto same_layout = MakeTexture(w, h, stored, back->Format());
  auto rgba = MakeTexture(w, h, texels, GpuFormat::kR8G8B8A8Unorm);
  auto red = Solid(4, 4, {255, 0, 0, 255});
  auto blue = Solid(4, 4, {0, 0, 255, 255});
  struct Case {
    const char* name;
    GpuTexture* texture;
    int x;
    float opacity;
    std::uint8_t alpha_blend;
    bool brighter;
    bool blue_above;  // an opaque quad over x 96..104
  };
  const Case cases[] = {
      {"buffer's layout", same_layout.get(), 0, 1.0f, 0, false, false},
      {"buffer's layout, blended by alpha", same_layout.get(), 0, 1.0f, 1, false, false},
      {"buffer's layout, a quad above", same_layout.get(), 0, 1.0f, 0, false, true},
      {"another layout", rgba.get(), 0, 1.0f, 0, false, false},
      {"shifted a pixel", same_layout.get(), 1, 1.0f, 0, false, false},
      {"half opacity", same_layout.get(), 0, 0.5f, 1, false, false},
      {"brightened", same_layout.get(), 0, 1.0f, 0, true, false},
  };
  for (const Case& c : cases) {
    ColorAdjustSettings adjust;
    // Set in every case, also when neutral, because the scaler would otherwise keep the brightness
    // of an earlier one.
    adjust.brightness = c.brighter ? 0.2f : 0.0f;
    scaler->SetColorAdjust(adjust);
    ScalerSprite before = Quad(red.get(), 0, 0, static_cast<int>(w), static_cast<int>(h));
    before.clearFirst = 1;
    // The red frame is what remains visible if the picture is not drawn or the clear is lost.
    ASSERT_TRUE(Draw({before}));
    ScalerSprite q = Quad(c.texture, c.x, 0, static_cast<int>(w), static_cast<int>(h));
    q.clearFirst = 1;
    // States that the texels are all opaque, which holds here as they were made with alpha 255.
    q.opaqueTexture = 1;
    q.alphaBlend = c.alpha_blend;
    q.opacity = c.opacity;
    q.colorAdjust = c.brighter ? 1 : 0;
    std::vector<ScalerSprite> list = {q};
    if (c.blue_above) {
      ScalerSprite above = Quad(blue.get(), 96, 0, 8, static_cast<int>(h));
      above.alphaBlend = 1;
      above.opaqueTexture = 1;
      list.push_back(above);
    }
    std::vector<Rgba> px;
    ASSERT_TRUE(Draw(list, &px));
    for (std::uint32_t y = 0; y < h; ++y) {
      for (std::uint32_t x = 0; x < w; ++x) {
        const Rgba got = px[y * w + x];
        if (c.blue_above && x >= 96 && x < 104) {
          ASSERT_TRUE(Near(got, Rgba{0, 0, 255, 255}, 0)) << c.name << " at " << x << "," << y;
          continue;
        }
        const int from = static_cast<int>(x) - c.x;
        // Reached just by the shifted case, whose column 0 the picture leaves bare. It must show
        // the black of the clear, not the red of the frame before.
        if (from < 0) {
          ASSERT_TRUE(Near(Rgba{got.r, got.g, got.b, 255}, kBlack, 0)) << c.name << " at " << x << "," << y;
          continue;
        }
        const Rgba t = texels[y * w + static_cast<std::uint32_t>(from)];
        if (c.opacity < 1.0f) {
          // Half opacity over the cleared black: 255 becomes 128 and 100 becomes 50. The tolerance
          // of 1 allows for rounding down instead.
          const auto half = [](std::uint8_t v) { return std::uint8_t((v + 1) / 2); };
          ASSERT_TRUE(Near(Rgba{got.r, got.g, got.b, 255}, Rgba{half(t.r), half(t.g), half(t.b), 255}, 1))
              << c.name << " at " << x << "," << y;
        } else if (c.brighter) {
          // The exact curve is not tested. No channel may fall, and the sum must grow; a channel
          // already at 255 cannot rise, so a strict test per channel would fail.
          ASSERT_TRUE(got.r >= t.r && got.g >= t.g && got.b >= t.b && got.r + got.g + got.b > t.r + t.g + t.b)
              << c.name << " at " << x << "," << y;
        } else {
          ASSERT_TRUE(Near(Rgba{got.r, got.g, got.b, 255}, t, 0)) << c.name << " at " << x << "," << y;
        }
      }
    }
  }
  scaler->SetColorAdjust(ColorAdjustSettings{});
}

// What changed between two lists: the old and new places of a changed quad,
// nothing for a change that cannot show, everything for a change of shape.
TEST(FrameDamageTest, ListsAreComparedQuadByQuad) {
  GpuTexture* const a = reinterpret_cast<GpuTexture*>(0x10);  // compared, never used
  GpuTexture* const b = reinterpret_cast<GpuTexture*>(0x20);
  const auto quad = test::Quad;
  // The second quad covers {10, 10, 18, 18}, which is the old place that recurs in the expected
  // rectangles.
  const std::vector<ScalerSprite> before = {quad(a, 0, 0, 100, 50), quad(b, 10, 10, 8, 8)};
  struct Case {
    const char* what;
    std::function<void(std::vector<ScalerSprite>*)> change;
    bool full;
    std::vector<GpuRect> rects;
    // The texture reported as rewritten. Left null it matches neither quad, as both have a
    // texture.
    GpuTexture* rewritten = nullptr;
  };
  // Opacity is compared in steps of 255: 0.999 still rounds to 255, while 0.99 gives 252. Moved by
  // one pixel, the old and new places overlap and join to {10, 10, 19, 18}. At x 96 the quad would
  // end at 104 and is cut at the target's 100. A quad that leaves the target still damages the
  // place it left.
  const Case cases[] = {
      {"nothing", [](auto*) {}, false, {}},
      {"opacity within a step", [](auto* l) { (*l)[1].opacity = 0.999f; }, false, {}},
      {"opacity by a step", [](auto* l) { (*l)[1].opacity = 0.99f; }, false, {{10, 10, 18, 18}}},
      {"moved apart", [](auto* l) { (*l)[1].x = 40; }, false, {{10, 10, 18, 18}, {40, 10, 48, 18}}},
      {"moved by a pixel: one rectangle", [](auto* l) { (*l)[1].x = 11; }, false, {{10, 10, 19, 18}}},
      {"sub-pixel offset", [](auto* l) { (*l)[1].offsetX = 0.25f; }, false, {{10, 10, 18, 18}}},
      {"left the target", [](auto* l) { (*l)[1].x = 500; }, false, {{10, 10, 18, 18}}},
      {"clipped at the edge", [](auto* l) { (*l)[1].x = 96; }, false, {{10, 10, 18, 18}, {96, 10, 100, 18}}},
      {"texture rewritten in place", [](auto*) {}, false, {{10, 10, 18, 18}}, b},
      {"a quad added", [&](auto* l) { l->push_back(quad(a, 0, 0, 4, 4)); }, true, {}},
      {"a filter stage", [](auto* l) { (*l)[1].command = 1; }, true, {}},
  };
  for (const Case& c : cases) {
    std::vector<ScalerSprite> after = before;
    c.change(&after);
    // The target is 100 by 50, and the callback tells whether a texture's content changed although
    // the pointer did not.
    const FrameDamage d = CompareQuadLists(before.data(), int(before.size()), after.data(), int(after.size()), 100,
                                           50, [&](const GpuTexture* t) { return t == c.rewritten; });
    EXPECT_EQ(d.full, c.full) << c.what;
    // An assertion, since the loop below indexes both lists. When the damage is full the
    // rectangles are expected to be empty.
    ASSERT_EQ(d.rects.size(), c.rects.size()) << c.what;
    for (std::size_t i = 0; i < c.rects.size(); ++i) {
      EXPECT_EQ((std::array{d.rects[i].left, d.rects[i].top, d.rects[i].right, d.rects[i].bottom}),
                (std::array{c.rects[i].left, c.rects[i].top, c.rects[i].right, c.rects[i].bottom}))
          << c.what << " rectangle " << i;
    }
  }
  // Past a few separate rectangles, their bounding box stands for them.
  FrameDamage many{false, {}};
  // The seven squares run from {0, 0, 4, 4} to {60, 6, 64, 10} without touching, so their common
  // box is {0, 0, 64, 10}.
  for (int i = 0; i < 7; ++i) many.Add(GpuRect{i * 10, i, i * 10 + 4, i + 4});
  ASSERT_EQ(many.rects.size(), 1u);
  EXPECT_EQ((std::array{many.rects[0].left, many.rects[0].top, many.rects[0].right, many.rects[0].bottom}),
            (std::array{0, 0, 64, 10}));
  // A default FrameDamage means that everything is to be redrawn. Joined to a list of rectangles
  // it wins, and the rectangles are dropped.
  many.Add(FrameDamage{});
  EXPECT_TRUE(many.full);
  EXPECT_TRUE(many.rects.empty());
}

// A picture at its own size, shifted by a fraction along one axis (weights
// given by the draw) or both (weights worked out per pixel), against the
// Lanczos-3 kernel evaluated here.
TEST_F(ScalerTest, LanczosAtAFractionalOffsetMatchesTheKernel) {
  constexpr int kTw = 16, kTh = 4, kX = 3, kY = 2;
  std::vector<Rgba> texels(kTw * kTh);
  for (int i = 0; i < kTw * kTh; ++i) {
    // Neighbouring texels differ strongly, so a wrong weight or a tap one texel off changes the
    // result clearly.
    texels[i] = {std::uint8_t(i * 37 % 256), std::uint8_t(255 - i * 53 % 256), std::uint8_t(i * i % 256), 255};
  }
  auto tex = MakeTexture(kTw, kTh, texels);
  ScalingFilterSettings f;
  f.kind = 0;
  scaler->SetScalingFilter(f);
  // The value at 0 is the limit 1, returned directly because the formula would divide 0 by 0
  // there. From a distance of 3 on, the kernel is 0.
  auto weight = [](double x) {
    if (std::fabs(x) < 1e-5) return 1.0;
    if (std::fabs(x) >= 3.0) return 0.0;
    const double px = std::numbers::pi * x;
    return 3.0 * std::sin(px) * std::sin(px / 3.0) / (px * px);
  };
  // Takes a position in texels where whole numbers are texel centres, and weighs six taps per
  // axis, 36 in all. For u = 4.7 the base is 4, and the taps lie at distances from -2.7 to 2.3.
  auto expected = [&](double u, double v) {
    const double bx = std::floor(u), by = std::floor(v);
    double acc[3] = {}, sum = 0;
    for (int j = -2; j <= 3; ++j) {
      for (int i = -2; i <= 3; ++i) {
        const double w = weight(i - (u - bx)) * weight(j - (v - by));
        // Taps past the border repeat the edge texel, which is what the shader has to do as well.
        const int tx = std::clamp(static_cast<int>(bx) + i, 0, kTw - 1);
        const int ty = std::clamp(static_cast<int>(by) + j, 0, kTh - 1);
        const Rgba t = texels[ty * kTw + tx];
        acc[0] += t.r * w;
        acc[1] += t.g * w;
        acc[2] += t.b * w;
        sum += w;
      }
    }
    // Divided by the sum because the cut-off weights do not add up to exactly 1. The kernel has
    // negative lobes, so the result may leave 0..255 and is clamped before rounding.
    auto channel = [&](double c) { return std::uint8_t(std::lround(std::clamp(c / sum, 0.0, 255.0))); };
    return Rgba{channel(acc[0]), channel(acc[1]), channel(acc[2]), 255};
  };
  // The first three move along one axis and the last along both, so that both ways of getting the
  // weights are run.
  const struct {
    float offsetX, offsetY;
  } offsets[] = {{0.3f, 0.0f}, {0.0f, 0.6f}, {0.75f, 0.0f}, {0.3f, 0.6f}};
  for (const auto& o : offsets) {
    for (std::uint8_t alpha_blend : {0, 1}) {
      ScalerSprite s = Quad(tex.get(), kX, kY, kTw, kTh);
      s.clearFirst = 1;
      s.alphaBlend = alpha_blend;
      s.sampler = 1;
      s.offsetX = o.offsetX;
      s.offsetY = o.offsetY;
      std::vector<Rgba> px;
      ASSERT_TRUE(Draw({s}, &px));
      for (int y = 0; y < kTh; ++y) {
        for (int x = 0; x < kTw; ++x) {
          // Moving the quad right by an offset makes a pixel show what lies that much further left
          // in the texture, hence the minus: pixel 5 at offset 0.3 shows position 4.7.
          ASSERT_TRUE(Near(px[(y + kY) * Width() + x + kX], expected(x - o.offsetX, y - o.offsetY)))
              << "offset " << o.offsetX << "," << o.offsetY << " blend " << int(alpha_blend) << " at " << x << ","
              << y;
        }
      }
    }
  }
}

TEST_F(ScalerTest, KernelFiltersKeepFlatColourAndLinearKindMatchesLinearShader) {
  // A flat colour must survive weighting unchanged, which fails when weights are not normalised. 5
  // by 3 to 15 by 8 is a whole factor across and a fractional one down.
  auto flat = Solid(5, 3, {40, 120, 200, 255});
  for (int kind : {0, 1}) {
    ScalingFilterSettings f;
    f.kind = kind;
    scaler->SetScalingFilter(f);
    ScalerSprite s = Quad(flat.get(), 0, 0, 15, 8);
    std::vector<Rgba> px;
    ASSERT_TRUE(Draw({s}, &px));
    EXPECT_TRUE(Near(px[256 * 4 + 7], Rgba{40, 120, 200, 255})) << "kind " << kind;
  }
  std::vector<Rgba> pattern(16);
  for (int i = 0; i < 16; ++i) pattern[i] = {std::uint8_t(i * 16), std::uint8_t(255 - i * 9), std::uint8_t(i * i), 255};
  auto tex = MakeTexture(4, 4, pattern);
  ScalingFilterSettings f;
  f.kind = 3;
  scaler->SetScalingFilter(f);
  ScalerSprite s = Quad(tex.get(), 0, 0, 6, 6);
  s.clearFirst = 1;
  std::vector<Rgba> advanced;
  ASSERT_TRUE(Draw({s}, &advanced));
  // Makes sure that the first frame really came from kAdvanced, and that after the drop the second
  // comes from kLinear. Otherwise the comparison would set one shader against itself.
  ASSERT_EQ(pipeline->SelectForMode(kDrawScaling, 3), PipelineStateId::kAdvanced);
  pipeline->DropStateForTest(PipelineStateId::kAdvanced);
  ASSERT_EQ(pipeline->SelectForMode(kDrawScaling, 3), PipelineStateId::kLinear);
  std::vector<Rgba> linear;
  ASSERT_TRUE(Draw({s}, &linear));
  for (int y = 0; y < 6; ++y) {
    // Tolerance 0: losing kAdvanced must not alter the picture for kind 3.
    for (int x = 0; x < 6; ++x) EXPECT_TRUE(Near(linear[y * 256 + x], advanced[y * 256 + x], 0)) << x << "," << y;
  }
}

// A texture marked as one colour is drawn as its texel under every filter:
// the same frame as the filters give, at any opacity and blend.
TEST_F(ScalerTest, OneColourTextureDrawsAsTheFiltersDo) {
  auto flat = Solid(2, 2, {40, 120, 200, 255});
  // A ground unlike the quad in every channel, so that a wrong opacity shows in the mix.
  auto ground = Solid(1, 1, {250, 10, 90, 255});
  for (int kind = 0; kind <= 3; ++kind) {
    ScalingFilterSettings f;
    f.kind = kind;
    scaler->SetScalingFilter(f);
    for (float opacity : {1.0f, 0.4f}) {
      for (int alpha_blend : {0, 1}) {
        ScalerSprite under = Quad(ground.get(), 0, 0, 256, 8);
        under.clearFirst = 1;
        // Leaves a margin of ground around the quad, so the comparison of the whole frame also
        // catches a copy that covers too many or too few pixels.
        ScalerSprite s = Quad(flat.get(), 3, 1, 150, 6);
        s.opacity = opacity;
        s.alphaBlend = static_cast<std::uint8_t>(alpha_blend);
        std::vector<Rgba> filtered;
        // The first draw goes without the mark and so through the filter. The same quad is then
        // marked and drawn again, with nothing else changed.
        ASSERT_TRUE(Draw({under, s}, &filtered));
        s.oneColourTexture = 1;
        std::vector<Rgba> copied;
        ASSERT_TRUE(Draw({under, s}, &copied));
        // The frame buffer's alpha is never shown (a copy at part opacity
        // leaves it to the blend factor): the colours are compared.
        for (std::size_t i = 0; i < filtered.size(); ++i) {
          const Rgba got{copied[i].r, copied[i].g, copied[i].b, 255};
          const Rgba want{filtered[i].r, filtered[i].g, filtered[i].b, 255};
          ASSERT_TRUE(Near(got, want, 1))
              << "kind " << kind << " opacity " << opacity << " blend " << alpha_blend << " at " << i;
        }
      }
    }
  }
  // The mark is what decides: a two-colour texture so marked shows only its
  // two texels, where filtering would blend them.
  std::vector<Rgba> two{kBlack, kWhite};
  auto pair = MakeTexture(2, 1, two);
  ScalerSprite s = Quad(pair.get(), 0, 0, 256, 8);
  // Stretched from 2 to 256 pixels, a filtered texture would have greys in the middle. Setting the
  // mark on a texture that is not of one colour therefore gives a different picture, so whoever
  // sets it must be sure.
  s.oneColourTexture = 1;
  std::vector<Rgba> px;
  ASSERT_TRUE(Draw({s}, &px));
  for (std::uint32_t x = 0; x < Width(); ++x) {
    ASSERT_TRUE(Near(px[x], kBlack, 0) || Near(px[x], kWhite, 0)) << x;
  }
}

TEST_F(ScalerTest, RotatedQuadUsesBorderSamplerAndAlphaBlend) {
  auto tex = Solid(8, 8, kWhite);
  ScalingFilterSettings f;
  f.kind = 0;
  scaler->SetScalingFilter(f);
  ScalerSprite s = Quad(tex.get(), 16, 0, 8, 8);
  s.clearFirst = 1;
  s.alphaBlend = 1;
  // An eighth of a turn about the quad's centre at (20, 4).
  s.rotation = 3.14159265f / 4;
  std::vector<Rgba> px;
  ASSERT_TRUE(Draw({s}, &px));
  EXPECT_TRUE(Near(px[4 * 256 + 20], kWhite, 0));  // centre
  // The centre of this pixel is 3.5 away from the quad's centre on both axes, or 4.95 along the
  // diagonal, while the turned side is at distance 4.
  EXPECT_TRUE(Near(px[0 * 256 + 16], kBlack, 2));  // corner left uncovered by the turned square
}

// Quads over a red ground: the plain copy paths must give what blending gives.
TEST_F(ScalerTest, PlainQuadsOverAGroundBlendAsBefore) {
  auto red = Solid(4, 4, {255, 0, 0, 255});
  auto green = Solid(8, 8, {0, 255, 0, 255});
  auto half_blue = Solid(8, 8, {0, 0, 255, 128});
  struct Case {
    const char* name;
    GpuTexture* texture;
    // A promise about the texels that lets the scaler choose a copy over blending, so it is 0 for
    // the half-alpha texture.
    std::uint8_t opaque;  // the texture's full-alpha flag
    std::uint8_t alpha_blend;
    float opacity;
    float rotation;
    int x;  // pixel read on row 0
    Rgba want;
  };
  // Green at half opacity over red gives 127.5 in both channels, and alpha 128 / 255 gives 128 of
  // blue and 127 of red. The turned quad is read at its corner pixel 16, which it no longer
  // covers; a copy of the unturned rectangle would leave green there.
  const Case cases[] = {
      {"opaque texels, alpha blend", green.get(), 1, 1, 1.0f, 0.0f, 20, {0, 255, 0, 255}},
      {"opaque texels at half opacity", green.get(), 1, 1, 0.5f, 0.0f, 20, {127, 128, 0, 255}},
      {"scaling mode at half opacity", green.get(), 1, 0, 0.5f, 0.0f, 20, {127, 128, 0, 255}},
      {"half-alpha texels", half_blue.get(), 0, 1, 1.0f, 0.0f, 20, {127, 0, 128, 255}},
      {"turned opaque quad leaves its corner", green.get(), 1, 1, 1.0f, 0.785398f, 16, {255, 0, 0, 255}},
      {"no opacity", green.get(), 1, 1, 0.0f, 0.0f, 20, {255, 0, 0, 255}},
  };
  for (const Case& c : cases) {
    ScalerSprite ground = Quad(red.get(), 0, 0, 256, 8);
    ground.clearFirst = 1;
    ground.alphaBlend = 1;
    ground.opaqueTexture = 1;
    ScalerSprite q = Quad(c.texture, 16, 0, 8, 8);
    q.opaqueTexture = c.opaque;
    q.alphaBlend = c.alpha_blend;
    q.opacity = c.opacity;
    q.rotation = c.rotation;
    std::vector<Rgba> px;
    ASSERT_TRUE(Draw({ground, q}, &px));
    EXPECT_TRUE(Near(px[c.x], c.want, 2)) << c.name;
    // Pixel 40 lies outside the quad at 16..24 and shows that the ground is untouched.
    EXPECT_TRUE(Near(px[40], Rgba{255, 0, 0, 255}, 0)) << c.name;
  }
}

// The clear before a frame is left out only when its first quad writes every
// pixel: a red frame is drawn first, so any red left over shows a lost clear.
TEST_F(ScalerTest, FrameIsClearedUnlessItsFirstQuadWritesEveryPixel) {
  auto red = Solid(4, 4, {255, 0, 0, 255});
  auto green = Solid(4, 4, {0, 255, 0, 255});
  auto half_green = Solid(4, 4, {0, 255, 0, 128});
  struct Case {
    const char* name;
    GpuTexture* texture;
    int x, width;
    float opacity;
    std::uint8_t alpha_blend;
    std::uint8_t opaque;
    Rgba want;  // at x = 100
  };
  // The second case covers although its texels are half transparent, because without alpha
  // blending they are written as they are. Half opacity and blended half-alpha texels let the
  // ground through: on a lost clear, red would show beside the 128 of green.
  const Case cases[] = {
      {"covering opaque quad", green.get(), 0, 256, 1.0f, 1, 1, {0, 255, 0, 255}},
      {"covering scaling quad", half_green.get(), 0, 256, 1.0f, 0, 0, {0, 255, 0, 128}},
      {"partial quad", green.get(), 16, 8, 1.0f, 1, 1, {0, 0, 0, 255}},
      {"covering quad at half opacity", green.get(), 0, 256, 0.5f, 0, 1, {0, 128, 0, 255}},
      {"covering half-alpha quad", half_green.get(), 0, 256, 1.0f, 1, 0, {0, 128, 0, 255}},
  };
  for (const Case& c : cases) {
    ScalerSprite before = Quad(red.get(), 0, 0, 256, 8);
    before.clearFirst = 1;
    // Done anew for each case, as the previous case has left its own picture in the buffer.
    ASSERT_TRUE(Draw({before}));
    ScalerSprite q = Quad(c.texture, c.x, 0, c.width, 8);
    q.clearFirst = 1;
    q.opacity = c.opacity;
    q.alphaBlend = c.alpha_blend;
    q.opaqueTexture = c.opaque;
    std::vector<Rgba> drawn;
    ASSERT_TRUE(Draw({q}, &drawn));
    const Rgba got = drawn[100];
    EXPECT_TRUE(Near(Rgba{got.r, got.g, got.b, 255}, Rgba{c.want.r, c.want.g, c.want.b, 255}, 1)) << c.name;
  }
}

// Quads under a later one that writes every pixel are left out; anything
// that blends, turns, misses a pixel or lies above it is still drawn. A red
// frame is drawn first, so a clear lost with them would show too.
TEST_F(ScalerTest, QuadsUnderOneThatCoversThemAreLeftOut) {
  auto red = Solid(4, 4, {255, 0, 0, 255});
  auto green = Solid(4, 4, {0, 255, 0, 255});
  auto half_green = Solid(4, 4, {0, 255, 0, 128});
  auto blue = Solid(4, 4, {0, 0, 255, 255});
  auto grey = Solid(4, 4, {90, 90, 90, 255});
  struct Case {
    const char* name;
    GpuTexture* texture;
    int x, width;
    float opacity;
    std::uint8_t alpha_blend;
    std::uint8_t opaque;
    float rotation;
    bool blue_above;  // a small quad over pixel 100 after the cover
    // How many quads are expected to be skipped: 2 stands for the ground and the strip together.
    int hidden;
    Rgba want;  // at x = 100
  };
  // Where the cover lets the ground through, grey 90 and green 255 at one half give 45 and 173.
  // Skipping the ground there would give 0 and 128 instead.
  const Case cases[] = {
      {"opaque cover", green.get(), 0, 256, 1.0f, 1, 1, 0.0f, false, 2, {0, 255, 0, 255}},
      {"scaling-mode cover of half-alpha texels", half_green.get(), 0, 256, 1.0f, 0, 0, 0.0f, false, 2,
       {0, 255, 0, 128}},
      {"what lies above the cover", green.get(), 0, 256, 1.0f, 1, 1, 0.0f, true, 2, {0, 0, 255, 255}},
      {"cover at half opacity", green.get(), 0, 256, 0.5f, 1, 1, 0.0f, false, 0, {45, 173, 45, 255}},
      {"cover of half-alpha texels", half_green.get(), 0, 256, 1.0f, 1, 0, 0.0f, false, 0, {45, 173, 45, 255}},
      {"cover of a part", green.get(), 0, 120, 1.0f, 1, 1, 0.0f, false, 0, {0, 255, 0, 255}},
      // Its soft edges blend over the ground, which must be there.
      {"turned cover", green.get(), 0, 256, 1.0f, 1, 1, 0.001f, false, 0, {21, 170, 21, 255}},
  };
  for (const Case& c : cases) {
    ScalerSprite before = Quad(red.get(), 0, 0, 256, 8);
    before.clearFirst = 1;
    ASSERT_TRUE(Draw({before}));
    // The ground leaves x 250.. uncovered, and a strip under it shows the clear.
    ScalerSprite ground = Quad(grey.get(), 0, 0, 250, 8);
    ground.clearFirst = 1;
    ground.opaqueTexture = 1;
    // The strip has the ground's colour, so it does not alter the expected values. It is there as
    // a second quad to be hidden, lying in the middle of the frame.
    ScalerSprite strip = Quad(grey.get(), 90, 0, 20, 8);
    strip.alphaBlend = 1;
    strip.opaqueTexture = 1;
    // Without clearFirst: the clear belongs to the ground, which may be skipped, and it must take
    // effect all the same.
    ScalerSprite cover = Quad(c.texture, c.x, 0, c.width, 8);
    cover.opacity = c.opacity;
    cover.alphaBlend = c.alpha_blend;
    cover.opaqueTexture = c.opaque;
    cover.rotation = c.rotation;
    std::vector<ScalerSprite> list = {ground, strip, cover};
    if (c.blue_above) {
      ScalerSprite above = Quad(blue.get(), 96, 0, 8, 8);
      above.alphaBlend = 1;
      above.opaqueTexture = 1;
      list.push_back(above);
    }
    std::vector<Rgba> px;
    ASSERT_TRUE(Draw(list, &px));
    EXPECT_EQ(scaler->LastCall().hidden, c.hidden) << c.name;
    // Hidden quads still count as drawn, so this number does not depend on how many were left out.
    EXPECT_EQ(scaler->LastCall().drawn, static_cast<int>(list.size())) << c.name;
    const Rgba got = px[100];
    EXPECT_TRUE(Near(Rgba{got.r, got.g, got.b, 255}, Rgba{c.want.r, c.want.g, c.want.b, 255}, 2)) << c.name;
    // The turned cover is left out because its edges are soft. With 2 hidden, the cover writes
    // these pixels anyway.
    if (c.hidden == 0 && c.rotation == 0.0f) {
      // Past the ground, only the cover (if it reaches) or the clear shows: never the red frame.
      const Rgba edge = px[252];
      EXPECT_NE(edge.r, 255) << c.name;
    }
  }
}

// A frame drawn in part, where the changed part lies under a quad that
// covers it though it is not the first: what it draws is what a whole frame gives.
TEST_F(ScalerTest, APartUnderALaterCoverIsDrawnLikeTheWholeFrame) {
  auto grey = Solid(4, 4, {90, 90, 90, 255});
  auto green = Solid(4, 4, {0, 255, 0, 255});
  auto glow = Solid(4, 4, {255, 255, 0, 100});
  // Builds the same three quads each time, with just the place of the last one differing, so the
  // damage between two lists is the old and new place of that quad.
  auto list_at = [&](int glow_x) {
    ScalerSprite small = Quad(grey.get(), 4, 0, 8, 8);
    small.clearFirst = 1;
    ScalerSprite cover = Quad(green.get(), 0, 0, 256, 8);
    cover.alphaBlend = 1;
    cover.opaqueTexture = 1;
    ScalerSprite moving = Quad(glow.get(), glow_x, 0, 10, 8);
    moving.alphaBlend = 1;
    return std::vector<ScalerSprite>{small, cover, moving};
  };
  const auto first = list_at(40);
  // Drawn whole, because a partial frame keeps what the buffer already holds outside the damage.
  scaler->DrawSprites(first.data(), 3);
  const auto second = list_at(60);
  // No callback is given, as no texture changes here. The glow moves from 40..50 to 60..70.
  const FrameDamage damage = CompareQuadLists(first.data(), 3, second.data(), 3, Width(), 8, nullptr);
  ASSERT_FALSE(damage.full);
  scaler->DrawSprites(second.data(), 3, &damage);
  EXPECT_TRUE(scaler->LastCall().partial);
  EXPECT_EQ(scaler->LastCall().hidden, static_cast<int>(damage.rects.size())) << "the small quad, in each part";
  std::vector<Rgba> in_part;
  ASSERT_TRUE(ReadBack(&in_part));
  std::vector<Rgba> whole;
  // Draws the second list again without damage, which redraws the whole frame as the reference.
  // The partial result must be read back before this.
  ASSERT_TRUE(Draw(second, &whole));
  ASSERT_EQ(in_part.size(), whole.size());
  for (std::size_t i = 0; i < whole.size(); ++i) ASSERT_TRUE(Near(in_part[i], whole[i], 0)) << "pixel " << i;
}

// A quad whose texture shows only within a rectangle (alpha 0 around it,
// the colour bytes not 0) draws the same pixels as one that does not say
// so: drawn texel for pixel, scaled, shifted by a fraction, or not blended.
TEST_F(ScalerTest, AQuadShownOnlyInPartDrawsWhatTheWholeQuadDraws) {
  // The transparent texels carry a colour of their own, so a filter that reaches across the border
  // of the visible part, or a draw without blending, makes them count.
  std::vector<Rgba> texels(16 * 8, Rgba{200, 40, 90, 0});
  for (int y = 2; y < 5; ++y) {
    for (int x = 5; x < 9; ++x) texels[static_cast<std::size_t>(y) * 16 + x] = Rgba{20, 220, 60, 180};
  }
  auto picture = MakeTexture(16, 8, texels);
  auto ground = Solid(4, 4, {90, 90, 90, 255});
  struct Case {
    const char* name;
    int width;
    float offsetX;
    std::uint8_t alpha_blend;
    std::int32_t sampler;
  };
  // Without blending, the transparent texels overwrite the ground too. There the rectangle must
  // not be used to shrink the quad, or ground would show where the whole quad has written.
  const Case cases[] = {
      {"texel for pixel", 16, 0.0f, 1, 1},
      {"texel for pixel, nearest", 16, 0.0f, 1, 0},
      {"twice the size", 32, 0.0f, 1, 1},
      {"twice the size, nearest", 32, 0.0f, 1, 0},
      {"a fraction to the right", 16, 0.5f, 1, 1},
      {"not blended", 16, 0.0f, 0, 1},
  };
  for (const Case& c : cases) {
    ScalerSprite under = Quad(ground.get(), 0, 0, 256, 8);
    under.clearFirst = 1;
    under.opaqueTexture = 1;
    ScalerSprite q = Quad(picture.get(), 40, 0, c.width, 8);
    q.alphaBlend = c.alpha_blend;
    q.sampler = c.sampler;
    q.offsetX = c.offsetX;
    std::vector<Rgba> whole;
    ASSERT_TRUE(Draw({under, q}, &whole));
    q.shownKnown = 1;
    // In texels of the picture, not pixels of the frame, with right and bottom exclusive: columns
    // 5 to 8 and rows 2 to 4, as filled above. At twice the size filtering spreads colour beyond
    // the rectangle, and that fringe must be drawn as well.
    q.shownLeft = 5;
    q.shownTop = 2;
    q.shownRight = 9;
    q.shownBottom = 5;
    std::vector<Rgba> shown;
    ASSERT_TRUE(Draw({under, q}, &shown));
    ASSERT_EQ(whole.size(), shown.size());
    for (std::size_t i = 0; i < whole.size(); ++i) ASSERT_TRUE(Near(shown[i], whole[i], 0)) << c.name << ", pixel " << i;
  }
  // A texture of which nothing shows is left out.
  auto transparent = Solid(4, 4, {200, 40, 90, 0});
  ScalerSprite under = Quad(ground.get(), 0, 0, 256, 8);
  under.opaqueTexture = 1;
  ScalerSprite none = Quad(transparent.get(), 40, 0, 4, 4);
  none.alphaBlend = 1;
  // The rectangle is marked as known but left as it starts, which has to count as empty.
  none.shownKnown = 1;
  std::vector<Rgba> px;
  ASSERT_TRUE(Draw({under, none}, &px));
  // Unlike a quad hidden by a cover, one that shows nothing is not counted as drawn.
  EXPECT_EQ(scaler->LastCall().drawn, 1);
  EXPECT_TRUE(Near(px[41 + 256], Rgba{90, 90, 90, 255}, 0));
}

TEST_F(ScalerTest, MultiCoreRecordingMatchesOneThread) {
  std::vector<GpuTexturePtr> textures;
  for (int i = 0; i < 4; ++i) textures.push_back(Solid(4, 4, {std::uint8_t(60 * i), std::uint8_t(200 - 40 * i), 90, 200}));
  std::vector<ScalerSprite> list;
  // The quads overlap and are translucent, so their order affects the pixels: parts recorded on
  // several threads must be submitted in list order. Every ninth quad is additive, which makes the
  // pipeline state change in the middle of a part.
  for (int i = 0; i < 64; ++i) {
    ScalerSprite s = Quad(textures[i % 4].get(), (i * 37) % 240, (i * 5) % 6, 16 + i % 7, 3);
    s.alphaBlend = 1;
    s.opacity = 0.6f;
    s.blend = (i % 9 == 0) ? 2 : 0;
    list.push_back(s);
  }
  list[0].clearFirst = 1;
  // Left at its defaults, which means one thread.
  MultiCoreOptions one;
  scaler->SetMultiCoreOptions(one);
  std::vector<Rgba> single;
  ASSERT_TRUE(Draw(list, &single));
  EXPECT_EQ(scaler->LastCall().thread_count, 1);
  MultiCoreOptions four;
  // Both fields are needed, and the list of 64 is long enough to be shared out among the four
  // threads.
  four.enabled = 1;
  four.coreCount = 4;
  scaler->SetMultiCoreOptions(four);
  std::vector<Rgba> multi;
  ASSERT_TRUE(Draw(list, &multi));
  EXPECT_EQ(scaler->LastCall().thread_count, 4);
  EXPECT_EQ(scaler->LastCall().drawn, 64);
  ASSERT_EQ(single.size(), multi.size());
  for (std::size_t i = 0; i < single.size(); ++i) ASSERT_TRUE(Near(multi[i], single[i], 0)) << "pixel " << i;
}

TEST(ScalerThreadCountTest, Rule) {
  MultiCoreOptions on;
  on.enabled = 1;
  on.coreCount = 4;
  // Fewer than 16 quads are recorded on one thread, and so is any list when the last argument is
  // 1.
  EXPECT_EQ(ScalerThreadCount(on, 15, 0), 1);
  EXPECT_EQ(ScalerThreadCount(on, 16, 0), 4);
  EXPECT_EQ(ScalerThreadCount(on, 16, 1), 1);
  on.coreCount = 1;
  EXPECT_EQ(ScalerThreadCount(on, 64, 0), 1);
  on.coreCount = 0;
  EXPECT_EQ(ScalerThreadCount(on, 64, 0), 1);
  on.coreCount = 32;
  // Never more threads than quads, so 32 cores give 20 threads for 20 quads.
  EXPECT_EQ(ScalerThreadCount(on, 20, 0), 20);
  MultiCoreOptions off;
  // A core count alone has no effect while the option is not enabled.
  off.coreCount = 4;
  EXPECT_EQ(ScalerThreadCount(off, 64, 0), 1);
}

TEST_F(ScalerTest, ListLargerThanDescriptorHeapDrawsNothing) {
  auto red = Solid(2, 2, {255, 0, 0, 255});
  ScalerSprite s = Quad(red.get(), 0, 0, 256, 8);
  s.clearFirst = 1;
  ASSERT_TRUE(Draw({s}));
  auto green = Solid(2, 2, {0, 255, 0, 255});
  // One quad more than the descriptor heap holds. Such a list is refused as a whole and not drawn
  // in part, so the red frame from before stays in the buffer.
  std::vector<ScalerSprite> big(RenderCoreDevice::kSrvHeapSize + 1, Quad(green.get(), 0, 0, 256, 8));
  big[0].clearFirst = 1;
  std::vector<Rgba> px;
  // Draw itself succeeds, so the refusal can be seen just in LastCall and in the pixels.
  ASSERT_TRUE(Draw(big, &px));
  EXPECT_FALSE(scaler->LastCall().submitted);
  EXPECT_TRUE(Near(px[10], Rgba{255, 0, 0, 255}, 0));
  // Exactly the heap size still draws; the ring wraps for the next list.
  big.resize(RenderCoreDevice::kSrvHeapSize);
  ASSERT_TRUE(Draw(big, &px));
  EXPECT_TRUE(scaler->LastCall().submitted);
  EXPECT_TRUE(Near(px[10], Rgba{0, 255, 0, 255}, 0));
  // The list before has used as many descriptors as the heap has, so this draw shows that slots
  // are taken again from the start and refer to the new texture.
  ASSERT_TRUE(Draw({s}, &px));
  EXPECT_TRUE(Near(px[10], Rgba{255, 0, 0, 255}, 0));
}

TEST_F(ScalerTest, StageCommandsWithoutStageTargetsDrawStraightThrough) {
  auto red = Solid(2, 2, {255, 0, 0, 255});
  std::vector<ScalerSprite> list(3);
  // Commands 1 and 2 enclose the quad. With no stage targets to draw into, they must neither
  // swallow it nor lose the clearFirst set on the opening entry, which pixel 20 checks.
  list[0].command = 1;
  list[0].commandArg = 1;
  list[0].clearFirst = 1;
  list[1] = Quad(red.get(), 0, 0, 8, 8);
  list[2].command = 2;
  std::vector<Rgba> px;
  ASSERT_TRUE(Draw(list, &px));
  EXPECT_TRUE(Near(px[1], Rgba{255, 0, 0, 255}, 0));
  EXPECT_TRUE(Near(px[20], kBlack, 0));
}

TEST(FitRectTest, PictureInLargerArea) {
  struct Case {
    int aspect, scale_mode;
    bool upscale;
    int x, y, w, h;
  };
  // 1280x720 in 1920x1200. Aspect 0 keeps the shape: the factor is the smaller of 1.5 and 1.67,
  // giving 1920x1080 with (1200 - 1080) / 2 = 60 above. Aspect 1 fills the area, 2 keeps the
  // picture's size, and 3 takes the height halfway between 1080 and 1200. Scale modes 1 and 2 put
  // the picture at the top instead of the middle.
  const Case cases[] = {
      {0, 0, true, 0, 60, 1920, 1080},   {1, 0, true, 0, 0, 1920, 1200},     {2, 0, true, 320, 240, 1280, 720},
      {3, 0, true, 0, 30, 1920, 1140},   {0, 1, true, 0, 0, 1920, 1080},     {0, 0, false, 320, 240, 1280, 720},
      {2, 2, false, 320, 0, 1280, 720},  {3, 1, true, 0, 0, 1920, 1140},
  };
  for (const Case& c : cases) {
    int x, y, w, h;
    ASSERT_TRUE(ComputeFitRect(c.aspect, c.scale_mode, c.upscale, 1280, 720, 1920, 1200, &x, &y, &w, &h));
    EXPECT_EQ(x, c.x) << c.aspect << "/" << c.scale_mode;
    EXPECT_EQ(y, c.y) << c.aspect << "/" << c.scale_mode;
    EXPECT_EQ(w, c.w) << c.aspect << "/" << c.scale_mode;
    EXPECT_EQ(h, c.h) << c.aspect << "/" << c.scale_mode;
  }
  int x, y, w, h;
  // Aspect 1 ignores the picture's shape, so a square area is filled on both sides although the
  // picture is wide.
  ASSERT_TRUE(ComputeFitRect(1, 0, true, 1280, 720, 1000, 1000, &x, &y, &w, &h));
  EXPECT_EQ(w, 1000);
  EXPECT_EQ(h, 1000);
  // A picture without width has no shape to fit. The function reports failure, and its outputs are
  // not to be read.
  EXPECT_FALSE(ComputeFitRect(0, 0, true, 0, 720, 1000, 1000, &x, &y, &w, &h));
}

// Replaces the fixture's buffer size by 192 by 120, which is taller in shape than the 128 by 72
// picture, so that fitting leaves room above or below.
class FitDrawTest : public RenderFixture {
 protected:
  void SetUp() override { SetUpDevice(192, 120); }
};

TEST_F(FitDrawTest, FittedPictureIsLetterboxed) {
  auto tex = Solid(128, 72, kWhite);
  for (int scale_mode : {0, 1}) {
    scaler->SetScaleMode(scale_mode);
    // Not made with Quad: no place is given, which leaves it to the scaler to fit the picture into
    // the buffer.
    ScalerSprite s;
    s.texture = tex.get();
    s.clearFirst = 1;
    std::vector<Rgba> px;
    ASSERT_TRUE(Draw({s}, &px));
    // 72 * 1.5 = 108 rows in a buffer of 120 leave 12. Mode 0 splits them into 6 above and 6
    // below, mode 1 puts all 12 below.
    const int top = scale_mode == 0 ? 6 : 0;  // 192x108 picture
    EXPECT_TRUE(Near(px[(top + 0) * 192 + 0], kWhite, 0));
    // The last pixel of the picture, at its bottom right, which together with the first one checks
    // that both sides reach their full length.
    EXPECT_TRUE(Near(px[(top + 107) * 192 + 191], kWhite, 0));
    if (top > 0) {
      EXPECT_TRUE(Near(px[(top - 1) * 192 + 0], kBlack, 0));
    }
    // The first row below the picture, 114 in mode 0 and 108 in mode 1, is black in both.
    EXPECT_TRUE(Near(px[(top + 108) * 192 + 0], kBlack, 0));
  }
}

}  // namespace
}  // namespace torvex::test
