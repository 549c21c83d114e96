// The HUD as drawn: colour packing, icon rows with their empty part, the
// digit scale under a whole output scale, texts that fade and expire, the
// shoot-'em-up values and the UTF-8 reading.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "game2d/draw_services_fake.h"
#include "runtime/game2d/common/hud_drawing.h"
#include "runtime/game2d/game2d_draw_context.h"
#include "runtime/game2d/worlds/action_world.h"
#include "runtime/game2d/worlds/game2d_hud.h"
#include "runtime/game2d/worlds/hud_layout.h"

namespace torvex {
namespace {

using testing_fakes::KeepingBatch;

// Draws HUD rows and texts into a batch that keeps each drawn instance, then checks counts,
// places, sizes and colours. A drawing test sets up the rows, the pictures for them and this value
// source, and passes all three to DrawHudLayout with a new batch, so no count carries over from an
// earlier draw. The texture numbers are arbitrary marks that tell icons, labels and digits apart.
// The remaining tests call colour packing, the shoot-'em-up value source, the default labels and
// the UTF-8 decoder directly.
class HudFixedSource final : public IHudValueSource2D {
 public:
  std::map<std::string, std::int64_t> values, maxima;
  // A key that was not set is added to the map with the value 0, so asking for it gives 0 and not
  // an error.
  std::int64_t Value(const std::string& key) override { return values[key]; }
  bool MaxValue(const std::string& key, std::int64_t& max) override {
    const auto it = maxima.find(key);
    if (it == maxima.end()) return false;
    max = it->second;
    return true;
  }
};

// The later positions are worked out from this size: half the height is 7, and the width plus the
// 2-pixel gap is 18.
vk2d::SpriteInstance2D HudIconTemplate() {
  vk2d::SpriteInstance2D instance;
  instance.w = 16;
  instance.h = 14;
  return instance;
}

int HudCount(const KeepingBatch& batch, int texture) {
  int n = 0;
  for (const auto& d : batch.drawn) n += d.texture == texture ? 1 : 0;
  return n;
}

TEST(HudDrawingTest, PackRgbAlphaSwapsRedAndBlueAndClampsTheOpacity) {
  EXPECT_EQ(PackRgbAlpha(0x112233, 1), 0xFF332211u);
  // Half of 255 is 127.5, which rounds up to 128, or 0x80.
  EXPECT_EQ(PackRgbAlpha(0x112233, 0.5f) >> 24, 0x80u);
  EXPECT_EQ(PackRgbAlpha(0x112233, -1) >> 24, 0x00u);
  EXPECT_EQ(PackRgbAlpha(0x112233, 2) >> 24, 0xFFu);
}

TEST(HudDrawingTest, IconRowsAreCappedAtTenAndShowTheMissingPart) {
  Game2DHud rows;
  rows.SetItems({"lives", "hp"});
  HudLayout2D pictures;
  pictures.SetIcon("lives", 21, HudIconTemplate());
  pictures.SetIcon("hp", 22, HudIconTemplate());
  pictures.SetEmptyIcon("hp", 23, HudIconTemplate());
  // Thirteen lives are cut to ten icons and -2 gives none. With a maximum of 5, hp 3 draws three
  // full and two empty icons, and without one no empty icons. An hp of 7 over that maximum still
  // draws seven full icons and no empty ones.
  const struct {
    std::int64_t lives, hp;
    bool with_max;
    int want_lives, want_full, want_empty;
  } cases[] = {{13, 3, true, 10, 3, 2}, {-2, 3, false, 0, 3, 0}, {1, 7, true, 1, 7, 0}};
  for (const auto& c : cases) {
    HudFixedSource source;
    source.values = {{"lives", c.lives}, {"hp", c.hp}};
    if (c.with_max) source.maxima["hp"] = 5;
    KeepingBatch batch;
    DrawHudLayout(rows, pictures, {}, source, batch);
    EXPECT_EQ(HudCount(batch, 21), c.want_lives) << c.lives;
    EXPECT_EQ(HudCount(batch, 22), c.want_full) << c.hp;
    EXPECT_EQ(HudCount(batch, 23), c.want_empty) << c.hp;
    for (const auto& d : batch.drawn) EXPECT_EQ(d.layer, kLayerHudRows);
  }

  // Icons stand 2 pixels apart from the origin, centred on the row's
  // height before them (0 without glyphs or label); the next row begins
  // below the icon height and the gap.
  HudFixedSource source;
  source.values = {{"lives", 2}, {"hp", 1}};
  KeepingBatch batch;
  DrawHudLayout(rows, pictures, {}, source, batch);
  ASSERT_EQ(batch.drawn.size(), 3u);
  EXPECT_FLOAT_EQ(batch.drawn[0].instance.x, 16);
  EXPECT_FLOAT_EQ(batch.drawn[1].instance.x, 16 + 18);
  // The first row starts at y 12 with height 0, so an icon 14 high begins at 5. The second row
  // starts at 12 + 14 + 6 = 32, and its icon begins at 25.
  EXPECT_FLOAT_EQ(batch.drawn[0].instance.y, 12 - 7);
  EXPECT_FLOAT_EQ(batch.drawn[2].instance.y, 12 + 14 + 6 - 7);
  EXPECT_EQ(batch.drawn[0].instance.pivotX, 0);
}

TEST(HudDrawingTest, DigitsScaleWithThePixelScaleAndSkipMissingGlyphs) {
  Game2DHud rows;
  rows.SetItems({"score"});
  HudLayout2D pictures;
  // The last three values are the advance 20, the width 16 and the height 32, which the expected
  // places and sizes below multiply by the scale.
  for (const char c : std::string("0123456789")) pictures.SetGlyph({c, 0, 0, 1, 1, 20, 16, 32});
  HudFixedSource source;
  source.values["score"] = -45;
  const struct {
    std::int32_t pixel_scale;
    float want;
  } cases[] = {{1, 0.75f}, {2, 0.3125f}};
  // At pixel scale 1 a digit is 12 wide and the next starts 15 further on. At pixel scale 2 these
  // are 5 and 6.25, and the 32-pixel glyph comes out 10 high.
  for (const auto& c : cases) {
    KeepingBatch batch;
    DrawHudLayout(rows, pictures, {1, c.pixel_scale, 77}, source, batch);
    ASSERT_EQ(batch.drawn.size(), 2u) << "no '-' glyph: only the digits";
    EXPECT_FLOAT_EQ(batch.drawn[0].instance.w, 16 * c.want) << c.pixel_scale;
    EXPECT_FLOAT_EQ(batch.drawn[0].instance.x, 16) << "the digits start at the row's x";
    EXPECT_FLOAT_EQ(batch.drawn[1].instance.x, 16 + 20 * c.want);
  }
  // With labels, the digits of a pixel-scaled game stand as tall as the
  // tallest of them (whole multiples above it): digits rasterised at the
  // labels' size are drawn unscaled, not shrunk into a few pixels.
  const struct {
    std::int32_t label_height;
    float want;
  } labelled[] = {{32, 1}, {16, 0.5f}, {70, 2}};
  // The scale is the label height over the digit height 32: 32 gives 1 and 16 gives 0.5, but 70
  // gives 2.1875, which is cut to 2.
  for (const auto& c : labelled) {
    // This is a reference into the layout, so filling in its fields is what gives the row its
    // label.
    TextTexture& label = pictures.LabelTexture("score");
    label.texture = 5;
    label.width = 40;
    label.height = c.label_height;
    KeepingBatch batch;
    DrawHudLayout(rows, pictures, {1, 2, 77}, source, batch);
    ASSERT_EQ(batch.drawn.size(), 3u) << c.label_height;
    EXPECT_FLOAT_EQ(batch.drawn[1].instance.h, 32 * c.want) << c.label_height;
    EXPECT_FLOAT_EQ(batch.drawn[1].instance.x, 16 + 40 + 5) << "after the label and the gap";
  }
  // Emptying the label brings back the unlabelled scale of 0.75 that the minus sign is checked
  // with.
  pictures.LabelTexture("score") = TextTexture{};
  pictures.SetGlyph({'-', 0, 0, 1, 1, 12, 10, 32});
  KeepingBatch batch;
  DrawHudLayout(rows, pictures, {1, 1, 77}, source, batch);
  ASSERT_EQ(batch.drawn.size(), 3u);
  EXPECT_FLOAT_EQ(batch.drawn[0].instance.w, 10 * 0.75f) << "the minus comes first";
  KeepingBatch none;
  DrawHudLayout(rows, pictures, {1, 1, 0}, source, none);
  EXPECT_TRUE(none.drawn.empty()) << "no font texture, no number";
}

TEST(HudDrawingTest, TextsFadeOverTheirLastMomentAndExpire) {
  Game2DHud rows;
  HudTextEntry text;
  text.id = "t";
  text.text = "hello";
  text.seconds = 1;
  text.colour = 0x112233;
  rows.SetText(text);
  // Gives the text a finished picture by hand, since nothing in this test renders one.
  rows.texts[0].picture = TextTexture{31, 40, 20, "hello", 24};
  text.id = "stay";
  text.seconds = 0;
  rows.SetText(text);
  text.id = "t";
  text.text = "bye";
  text.seconds = 1;
  // The id "t" is already there, so this replaces the first entry in place and does not add a
  // third.
  rows.SetText(text);
  EXPECT_EQ(rows.texts[0].picture.texture, 31u) << "the old picture stays until rendered again";

  HudLayout2D pictures;
  HudFixedSource source;
  TickHudTexts(rows, 0.85f);
  KeepingBatch batch;
  DrawHudLayout(rows, pictures, {}, source, batch);
  ASSERT_EQ(batch.drawn.size(), 1u) << "a text without a picture is not drawn";
  EXPECT_EQ(batch.drawn[0].layer, kLayerHudTexts);
  // The exact half is 127.5, and the tolerance accepts either whole number beside it.
  EXPECT_NEAR(static_cast<double>(batch.drawn[0].instance.colour >> 24), 127.5, 0.5) << "0.15 s left of 0.3";
  EXPECT_EQ(batch.drawn[0].instance.colour & 0xFFFFFFu, 0x332211u);
  // Together with the 0.85 before, this uses up the full second, so "t" is removed.
  TickHudTexts(rows, 0.15f);
  ASSERT_EQ(rows.texts.size(), 1u);
  EXPECT_EQ(rows.texts[0].id, "stay") << "a life of 0 never runs out";
}

TEST(HudDrawingTest, ShmupValuesLabelsAndUtf8) {
  ActionWorld2D world;
  world.score = 1234;
  world.bombs = 2;
  world.elapsed = 9.9;
  // The callback answers names that are not values of the world, here "coins".
  ShmupHudSource2D source(world, [](const std::string& name) -> std::int64_t { return name == "coins" ? 7 : 0; });
  EXPECT_EQ(source.Value("score"), 1234);
  EXPECT_EQ(source.Value("bombs"), 2);
  EXPECT_EQ(source.Value("bomb"), 2);
  // 9.9 seconds elapsed show as 9: the fraction is dropped, not rounded.
  EXPECT_EQ(source.Value("time"), 9);
  EXPECT_EQ(source.Value("coins"), 7);
  std::int64_t max = 0;
  EXPECT_FALSE(source.MaxValue("lives", max));

  // Lives and bombs have labels of their own, PLAYER and the singular BOMB; the other keys shown
  // are simply put in capitals, with digits kept.
  const std::pair<const char*, const char*> labels[] = {
      {"score", "SCORE"}, {"lives", "PLAYER"}, {"bombs", "BOMB"}, {"coins", "COINS"}, {"hp2", "HP2"}};
  for (const auto& [key, want] : labels) EXPECT_EQ(DefaultHudLabel(key), want);

  // A sequence cut off by the end gives nothing, and stray bytes such as 0x80 and 0xFF are
  // skipped. When a sequence breaks off inside the text, reading resumes at the byte that broke
  // it, so the b survives. That literal is split in two because "\xE3bc" would be read as one
  // longer hex escape.
  const struct {
    std::string bytes;
    std::vector<std::uint32_t> want;
  } texts[] = {{"\xE3\x81\x82", {0x3042}},
               {"\xE3\x81", {}},
               {"a\xE3" "bc", {'a', 'b', 'c'}},
               {"\x80\xFFz", {'z'}},
               {"\xF0\x9F\x98\x80", {0x1F600}}};
  // Starts with a leftover 1 and is reused for each text, so DecodeUtf8 must empty it before
  // writing.
  std::vector<std::uint32_t> out{1};
  for (const auto& c : texts) {
    DecodeUtf8(c.bytes, out);
    EXPECT_EQ(out, c.want) << c.bytes;
  }
}

}  // namespace
}  // namespace torvex
