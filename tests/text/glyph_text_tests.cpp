// Effect text drawn as glyph paths in installed fonts: against a kept
// picture (with a tolerance for antialiasing), the outline margin,
// the fallback family and the size limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "golden_image.h"
#include "platform/image_codec.h"
#include "platform/pump.h"
#include "runtime/text/glyph_text.h"

namespace torvex {
namespace {

struct Coverage {
  std::vector<float> values;
  std::int32_t width = 0, height = 0;
};

class GlyphTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    if (!InitPump(nullptr, nullptr, &error)) GTEST_SKIP() << error;
  }
  static bool Draw(std::string_view text, float em, float outline, std::string_view family, Coverage* out) {
    return RasterizeGlyphText(text, em, outline, family, &out->values, &out->width, &out->height);
  }
};

// The coverage as an opaque grey picture, to compare with a kept one.
ImageBgra GreyPicture(const Coverage& c) {
  ImageBgra image;
  image.width = c.width;
  image.height = c.height;
  image.stride = c.width * 4;
  image.pixels.assign(static_cast<std::size_t>(image.stride) * static_cast<std::size_t>(c.height), 255);
  for (std::size_t i = 0; i < c.values.size(); ++i) {
    const auto v = static_cast<std::uint8_t>(std::lround(c.values[i] * 255.0f));
    std::fill_n(&image.pixels[i * 4], 3, v);
  }
  return image;
}

// Grayscale antialiasing may differ by a few steps along the edges; a move
// by one pixel still fails (tests/text/golden_image_tests.cpp).
TEST_F(GlyphTextTest, MatchesItsKeptPicture) {
  Coverage drawn;
  ASSERT_TRUE(Draw("\xE3\x81\x8C\xE3\x83\xB3" "A", 32, 1.5f, "IPAGothic", &drawn));
  EnsureImageCodecs();
  EXPECT_TRUE(MatchesGolden(GreyPicture(drawn), "glyph_text", GoldenTolerance{8, 0.002}));
}

TEST_F(GlyphTextTest, OutlineMarginFallbackAndLimits) {
  Coverage plain, outlined, meiryo, missing, fallback;
  ASSERT_TRUE(Draw("AB", 40, 0, "IPAGothic", &plain));
  ASSERT_TRUE(Draw("AB", 40, 3, "IPAGothic", &outlined));
  // The margin is outline + 2 on every side.
  EXPECT_EQ(outlined.width - plain.width, 6);
  EXPECT_EQ(outlined.height - plain.height, 6);
  ASSERT_EQ(plain.values.size(), static_cast<std::size_t>(plain.width * plain.height));
  float most = 0;
  for (float v : plain.values) most = std::max(most, v);
  EXPECT_FLOAT_EQ(most, 1.0f);
  EXPECT_FLOAT_EQ(plain.values[0], 0.0f);
  // A family that is not installed draws in the fallback face; no family
  // is the default face.
  ASSERT_TRUE(Draw("AB", 40, 0, "No Such Family", &missing));
  ASSERT_TRUE(Draw("AB", 40, 0, "Yu Gothic UI", &fallback));
  EXPECT_EQ(missing.values, fallback.values);
  ASSERT_TRUE(Draw("AB", 40, 0, "", &meiryo));
  ASSERT_TRUE(Draw("AB", 40, 0, "Meiryo", &missing));
  EXPECT_EQ(meiryo.values, missing.values);
  // Nothing to draw, or a block taller than 2048 pixels.
  EXPECT_FALSE(Draw("", 40, 0, "", &plain));
  EXPECT_FALSE(Draw("   ", 40, 0, "", &plain));
  EXPECT_FALSE(Draw("A", 2000, 0, "", &plain));
}

}  // namespace
}  // namespace torvex
