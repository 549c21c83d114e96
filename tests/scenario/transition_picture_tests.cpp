// Built-in transition pictures: lines, captions, the cache and the FX items
// of a transition. The pictures are also written as PNG files for review.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "platform/files.h"
#include "platform/image_codec.h"
#include "platform/pump.h"
#include "runtime/effects/definition_tokens.h"
#include "runtime/effects/fx_items.h"
#include "runtime/effects/transition_pictures_service.h"
#include "runtime/render/image/texture_sink.h"
#include "runtime/scenario/transitions/transition_params.h"
#include "runtime/scenario/transitions/transition_pictures.h"
#include "runtime/text/font_settings.h"

namespace torvex {
namespace {

void WritePng(const BgraPicture& pic, const std::string& name) {
  std::filesystem::create_directories(TORVEX_TEST_PICTURE_DIR);
  ImageBgra image;
  image.width = pic.width;
  image.height = pic.height;
  image.stride = pic.width * 4;
  image.pixels = pic.pixels;
  std::vector<std::uint8_t> png;
  ASSERT_TRUE(EncodePng(image, &png));
  ASSERT_TRUE(WriteWholeFile(std::string(TORVEX_TEST_PICTURE_DIR) + "/" + name + ".png", png.data(), png.size()));
}

std::size_t OpaqueCount(const BgraPicture& pic) {
  std::size_t n = 0;
  for (std::size_t i = 3; i < pic.pixels.size(); i += 4) n += pic.pixels[i] != 0;
  return n;
}

TEST(TransitionPictures, LinesDependOnSeedAndFrame) {
  const BgraPicture a = GenerateLinesFrame(0xFFFFFF, 1, 0);
  EXPECT_EQ(a.pixels, GenerateLinesFrame(0xFFFFFF, 1, 0).pixels);
  EXPECT_NE(a.pixels, GenerateLinesFrame(0xFFFFFF, 2, 0).pixels);
  EXPECT_NE(a.pixels, GenerateLinesFrame(0xFFFFFF, 1, 1).pixels);
  EXPECT_GT(OpaqueCount(a), 1000u);
  // The inner circle (0.28 of the half diagonal) stays transparent.
  for (int y = 300; y < 420; ++y) {
    for (int x = 580; x < 700; ++x) ASSERT_EQ(a.pixels[(static_cast<std::size_t>(y) * 1280 + x) * 4 + 3], 0);
  }
  WritePng(a, "lines_seed1");
  WritePng(GenerateLinesFrame(0xFF8000, 2, 0), "lines_seed2");
}

int Grey(const BgraPicture& pic, int x, int y) { return pic.pixels[(static_cast<std::size_t>(y) * pic.width + x) * 4]; }

TEST(TransitionPictures, BuiltinRulePatternsAtAFewPixels) {
  struct Case {
    const char* name;
    int x, y, grey;
  };
  const Case cases[] = {
      {"@wipe_right", 0, 360, 0},     {"@wipe_right", 1279, 360, 255}, {"@wipe_left", 0, 360, 255},
      {"@wipe_up", 640, 0, 255},      {"@wipe_down", 640, 0, 0},       {"@speed_right", 1279, 0, 255},
      {"@speed_left", 1279, 0, 0},    {"@iris", 640, 360, 255},        {"@iris_r", 640, 360, 0},
      {"@iris", 0, 0, 0},             {"@shutter", 0, 360, 255},       {"@shutter_r", 0, 0, 255},
      {"@hshutter", 640, 0, 255},     {"@cross", 640, 100, 0},         {"@cross", 0, 0, 255},
      {"@diamond", 640, 360, 255},    {"@diamond_r", 0, 0, 255},       {"@clock", 640, 100, 0},
      {"@clock", 639, 700, 128},      {"@clock", 1000, 360, 64},       {"@blinds", 0, 0, 2},
      {"@blinds", 0, 71, 253},        {"@blinds", 0, 72, 2},           {"@blinds_1", 0, 71, 253},
      {"@vblinds_20", 63, 0, 253},    {"@vblinds_20", 64, 0, 2},       {"@blinds_65", 0, 10, 238},
      {"@blinds_65", 0, 11, 6},  // 64 bands of 11.25 rows
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.x) + "," + std::to_string(c.y));
    BgraPicture pic;
    ASSERT_TRUE(GenerateBuiltinRuleImage(c.name, 1, pic));
    ASSERT_EQ(pic.pixels.size(), 1280u * 720u * 4u);
    EXPECT_NEAR(Grey(pic, c.x, c.y), c.grey, 1);
    const std::uint8_t* p = &pic.pixels[(static_cast<std::size_t>(c.y) * 1280 + c.x) * 4];
    EXPECT_EQ(p[1], p[0]);
    EXPECT_EQ(p[3], 255);
  }
  for (const char* bad : {"", "iris", "@blinds_1000", "@blinds_2x", "@wipe_left_x", "@star"}) {
    BgraPicture pic;
    EXPECT_FALSE(GenerateBuiltinRuleImage(bad, 1, pic)) << bad;
  }
  EXPECT_FALSE(IsKnownBuiltinRule("@blinds_65"));
  for (const char* name : {"@iris", "@clock", "@diamond", "@blinds_6", "@speed_right"}) {
    BgraPicture pic;
    ASSERT_TRUE(GenerateBuiltinRuleImage(name, 1, pic));
    WritePng(pic, std::string("rule_") + (name + 1));
  }
}

TEST(TransitionPictures, ShatterCellsFollowTheSeed) {
  BgraPicture a, b, c, zero;
  ASSERT_TRUE(GenerateBuiltinRuleImage("@shatter", 7, a));
  ASSERT_TRUE(GenerateBuiltinRuleImage("@shatter", 7, b));
  ASSERT_TRUE(GenerateBuiltinRuleImage("@shatter", 8, c));
  EXPECT_EQ(a.pixels, b.pixels);
  EXPECT_NE(a.pixels, c.pixels);
  // Seed 0 still makes a picture of many shades (the generator never starts at 0).
  ASSERT_TRUE(GenerateBuiltinRuleImage("@shatter_24", 0, zero));
  std::set<int> shades;
  for (std::size_t i = 0; i < zero.pixels.size(); i += 4) shades.insert(zero.pixels[i]);
  EXPECT_GT(shades.size(), 50u);
  WritePng(a, "rule_shatter_seed7");
  WritePng(zero, "rule_shatter_24_seed0");
}

TEST(TransitionPictures, SpeedLinesFollowColourSeedAndFrame) {
  const BgraPicture a = GenerateSpeedLinesImage(0xFF8000, 3, 0);
  ASSERT_EQ(a.pixels.size(), 1280u * 720u * 4u);
  EXPECT_EQ(a.pixels, GenerateSpeedLinesImage(0xFF8000, 3, 0).pixels);
  EXPECT_NE(a.pixels, GenerateSpeedLinesImage(0xFF8000, 3, 1).pixels);
  EXPECT_NE(a.pixels, GenerateSpeedLinesImage(0xFF8000, 4, 0).pixels);
  std::size_t lit = 0;
  for (std::size_t i = 0; i < a.pixels.size(); i += 4) {
    if (a.pixels[i + 3] == 0) continue;
    ++lit;
    ASSERT_EQ(a.pixels[i + 2], 255);
    ASSERT_EQ(a.pixels[i + 1], 128);
    ASSERT_EQ(a.pixels[i], 0);
  }
  // Streaks: some of the picture, far from all of it; the corners stay clear.
  EXPECT_GT(lit, 5000u);
  EXPECT_LT(lit, 1280u * 720u / 2);
  EXPECT_EQ(a.pixels[3], 0);
  // The streaks rise to the right at 24 degrees: a lit pixel's neighbour
  // along the streak is lit far more often than the one across it.
  std::size_t along = 0, across = 0;
  auto alpha = [&](int x, int y) { return a.pixels[(static_cast<std::size_t>(y) * 1280 + x) * 4 + 3]; };
  for (int y = 100; y < 620; y += 3) {
    for (int x = 100; x < 1180; x += 3) {
      if (alpha(x, y) < 128) continue;
      along += alpha(x + 9, y - 4) > 0;
      across += alpha(x + 4, y + 9) > 0;
    }
  }
  EXPECT_GT(along, across * 2) << along << " " << across;
  // Seed 0 with frame 0 starts the generator at 29, which is not a blank picture.
  EXPECT_GT(OpaqueCount(GenerateSpeedLinesImage(0xFFFFFF, 0, 0)), 0u);
  WritePng(a, "speed_lines_orange");
}

TEST(TransitionPictures, CaptionLines) {
  static int argc = 1;
  static char name[] = "transition_tests";
  static char* argv[] = {name, nullptr};
  if (!IsPumpReady()) InitPump(&argc, argv);
  SceneTransParams p;
  p.textsize = 40;
  BgraPicture empty;
  RenderCaptionImage(p, GetResolvedDefaultFontW(), empty);
  EXPECT_EQ(OpaqueCount(empty), 0u);

  p.text = "第一章\\n始まりの朝";
  BgraPicture two;
  RenderCaptionImage(p, GetResolvedDefaultFontW(), two);
  EXPECT_GT(OpaqueCount(two), 100u);
  WritePng(two, "caption_two_lines");

  p.text = "1\n2\n3\n4\n5\n6\n7\n8";
  BgraPicture eight;
  RenderCaptionImage(p, GetResolvedDefaultFontW(), eight);
  p.text += "\n9";
  BgraPicture nine;
  RenderCaptionImage(p, GetResolvedDefaultFontW(), nine);
  EXPECT_EQ(eight.pixels, nine.pixels);  // the ninth line is dropped
  WritePng(nine, "caption_nine_lines");

  p.text = "a\\xb";
  p.textpos = "top";
  BgraPicture one;
  RenderCaptionImage(p, GetResolvedDefaultFontW(), one);
  std::size_t first_row = 720;
  for (std::size_t i = 3; i < one.pixels.size(); i += 4) {
    if (one.pixels[i] != 0) {
      first_row = i / 4 / 1280;
      break;
    }
  }
  EXPECT_GE(first_row, 72u);
  EXPECT_LT(first_row, 72u + 40u);
}

TEST(TransitionPictures, CacheKeepsEightByUse) {
  BuiltinImageCache& cache = BuiltinImageCache::Instance();
  cache.Clear();
  ASSERT_NE(cache.Get("fill", 0x000000, 1, 0), nullptr);
  for (int c = 1; c < 8; ++c) cache.Get("fill", c, 1, 0);
  cache.Get("fill", 0x000000, 1, 0);  // used again: colour 1 is now the oldest
  EXPECT_EQ(cache.Size(), 8u);
  cache.Get("fill", 100, 1, 0);
  EXPECT_EQ(cache.Size(), 8u);
  EXPECT_TRUE(cache.Contains("fill", 0x000000, 1, 0));
  EXPECT_FALSE(cache.Contains("fill", 1, 1, 0));
  EXPECT_TRUE(cache.Contains("fill", 2, 1, 0));
  EXPECT_EQ(cache.Get("nope", 0, 1, 0), nullptr);
  cache.Clear();
}

// Frames drawn side by side land under their own frame numbers, equal to
// the ones drawn one at a time, and what is cached already is kept.
TEST(TransitionPictures, CachePreparesFramesSideBySide) {
  BuiltinImageCache& cache = BuiltinImageCache::Instance();
  cache.Clear();
  const BgraPicture* kept = cache.Get("lines", 0xFFFFFF, 7, 2);
  ASSERT_NE(kept, nullptr);
  const std::vector<std::uint8_t> kept_pixels = kept->pixels;
  cache.Prepare("lines", 0xFFFFFF, 7, 6);
  EXPECT_EQ(cache.Size(), 6u);
  for (std::int32_t f = 0; f < 6; ++f) {
    ASSERT_TRUE(cache.Contains("lines", 0xFFFFFF, 7, f)) << f;
    const BgraPicture* got = cache.Get("lines", 0xFFFFFF, 7, f);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->pixels, GenerateLinesFrame(0xFFFFFF, 7, f).pixels) << f;
  }
  EXPECT_EQ(cache.Get("lines", 0xFFFFFF, 7, 2)->pixels, kept_pixels);
  cache.Prepare("nope", 0, 7, 6);  // unknown kinds add nothing
  EXPECT_EQ(cache.Size(), 6u);
  cache.Clear();
}

// All the frames asked for at once are there together, also in a full
// cache: the older pictures leave to make room, never one of these.
TEST(TransitionPictures, CacheGivesFramesThatAreThereTogether) {
  BuiltinImageCache& cache = BuiltinImageCache::Instance();
  cache.Clear();
  ASSERT_NE(cache.Get("lines", 0xFFFFFF, 3, 4), nullptr);
  for (int c = 0; c < 7; ++c) cache.Get("fill", c, 1, 0);
  const std::vector<const BgraPicture*> frames = cache.Frames("lines", 0xFFFFFF, 3, 6);
  ASSERT_EQ(frames.size(), 6u);
  EXPECT_EQ(cache.Size(), 8u);
  for (std::int32_t f = 0; f < 6; ++f) {
    ASSERT_NE(frames[static_cast<std::size_t>(f)], nullptr) << f;
    EXPECT_EQ(frames[static_cast<std::size_t>(f)]->pixels, GenerateLinesFrame(0xFFFFFF, 3, f).pixels) << f;
  }
  EXPECT_TRUE(cache.Contains("fill", 6, 1, 0));
  EXPECT_FALSE(cache.Contains("fill", 0, 1, 0));
  EXPECT_EQ(cache.Frames("nope", 0, 1, 2), (std::vector<const BgraPicture*>{nullptr, nullptr}));
  cache.Clear();
}

// Frames drawn ahead on a worker are the ones drawn on the spot, asking for
// another picture meanwhile does not wait for them, and a built-in
// transition's animated pattern is drawn ahead under its colour and seed.
TEST(TransitionPictures, CacheTakesFramesDrawnAhead) {
  BuiltinImageCache& cache = BuiltinImageCache::Instance();
  cache.Clear();
  cache.PrepareAhead("lines", 0xFFFFFF, 9, 6);
  cache.PrepareAhead("lines", 0x000000, 9, 6);  // one at a time: ignored
  ASSERT_NE(cache.Get("fill", 0x000000, 1, 0), nullptr);
  for (std::int32_t f = 0; f < 6; ++f) {
    ASSERT_TRUE(cache.Contains("lines", 0xFFFFFF, 9, f)) << f;
    EXPECT_EQ(cache.Get("lines", 0xFFFFFF, 9, f)->pixels, GenerateLinesFrame(0xFFFFFF, 9, f).pixels) << f;
  }
  EXPECT_FALSE(cache.Contains("lines", 0x000000, 9, 0));
  EXPECT_EQ(cache.Size(), 7u);
  cache.Clear();
  DrawSceneTransPicturesAhead(0, {"lines", "seed=5"});
  for (std::int32_t f = 0; f < 6; ++f) EXPECT_TRUE(cache.Contains("lines", 0xFFFFFF, 5, f)) << f;
  EXPECT_EQ(cache.Size(), 6u);
  cache.Clear();
}

// A caption drawn ahead on a worker is the one drawn on the spot, also when
// the statement's look-ahead starts it; a transition with another caption
// gets its own, whether the worker is done or not.
TEST(TransitionPictures, CaptionDrawnAheadIsTheTransitionsOwn) {
  static int argc = 1;
  static char name[] = "transition_tests";
  static char* argv[] = {name, nullptr};
  if (!IsPumpReady()) InitPump(&argc, argv);
  BuiltinImageCache& cache = BuiltinImageCache::Instance();
  cache.Clear();
  const std::vector<std::string> arguments{"lines", "show=900", "textsize=48", "text=第三章\\n町の灯り"};
  SceneTransParams p;
  std::string error;
  ASSERT_TRUE(ParseSceneTransArgsWithPresets(0, arguments, SceneTransDefault::Instance(), p, error)) << error;
  BgraPicture here;
  RenderCaptionImage(p, GetResolvedDefaultFontW(), here);
  ASSERT_GT(OpaqueCount(here), 100u);

  cache.PrepareCaptionAhead(p);
  BgraPicture taken;
  cache.TakeCaption(p, taken);
  EXPECT_EQ(taken.pixels, here.pixels);

  DrawSceneTransPicturesAhead(0, arguments);
  BgraPicture ahead;
  cache.TakeCaption(p, ahead);
  EXPECT_EQ(ahead.pixels, here.pixels);

  SceneTransParams other = p;
  other.text = "終章";
  BgraPicture other_here;
  RenderCaptionImage(other, GetResolvedDefaultFontW(), other_here);
  ASSERT_NE(other_here.pixels, here.pixels);
  for (int round = 0; round < 2; ++round) {
    cache.PrepareCaptionAhead(p);
    if (round == 1) cache.Clear();  // the worker done and its picture dropped
    cache.PrepareCaptionAhead(p);
    BgraPicture got;
    cache.TakeCaption(other, got);
    EXPECT_EQ(got.pixels, other_here.pixels) << round;
    BgraPicture again;
    cache.TakeCaption(p, again);  // the one drawn ahead, or drawn anew
    EXPECT_EQ(again.pixels, here.pixels) << round;
  }
  cache.Clear();
}

// Generated rule pictures become textures of the image sink.
class CountingRuleSink final : public ImageTextureSink {
 public:
  CountingRuleSink(int* next, int* live) : m_next(next), m_live(live) {}
  int CreateSystemUiTextureFromBgra32(const std::uint8_t*, int, int, int) override {
    ++*m_live;
    return (*m_next)++;
  }
  void ReleaseTexture(int) override { --*m_live; }

 private:
  int* m_next;
  int* m_live;
};

TEST(TransitionPictures, PrepareMakesItemsAndRulesOnce) {
  int next = 1, live = 0;
  CountingRuleSink sink(&next, &live);
  SetImageTextureSink(&sink);
  SetFxTextureFactory({[&](const std::uint8_t*, std::int32_t, std::int32_t) { ++live; return next++; },
                       [&](const std::string& path, const char*, std::int32_t* w, std::int32_t* h) {
                         if (path != "data1/scenetrans/pic") return 0;
                         *w = 64;
                         *h = 64;
                         ++live;
                         return next++;
                       },
                       [&](std::int32_t) { --live; }});
  SceneTransDefinition def;
  std::string error;
  const std::string text =
      "transition 1\nlength 1000\nlayer a @lines_FFFFFF\nlayer b @fill\nlayer c pic.png\nlayer d @caption\n"
      "frames a 80\nwipe group @iris 0 300\nwipe a @iris 500 900\n";
  ASSERT_TRUE(ParseTransitionDefinition(text, "data1/scenetrans", def, error)) << error;
  SceneTransParams params;
  params.text = "Hi";
  std::vector<std::string> names, rules;
  ASSERT_TRUE(PrepareTransitionPictures(def, params, "__scenetrans_", names, rules, error)) << error;
  EXPECT_EQ(names, (std::vector<std::string>{"__scenetrans_0", "__scenetrans_1", "__scenetrans_2", "__scenetrans_3"}));
  EXPECT_EQ(rules, std::vector<std::string>{"@iris"});
  EXPECT_EQ(FxItemFind("__scenetrans_0")->extraFrames.size(), 5u);
  EXPECT_EQ(FxItemFind("__scenetrans_0")->frameInterval, 80);
  EXPECT_TRUE(FxItemFind("__scenetrans_1")->extraFrames.empty());
  RemoveTransitionPictures(names, rules);
  EXPECT_EQ(live, 0);

  ASSERT_TRUE(ParseTransitionDefinition("transition 1\nlength 10\nlayer a @fill\nlayer b missing.png\n", "d", def, error));
  EXPECT_FALSE(PrepareTransitionPictures(def, params, "__scenetrans_", names, rules, error));
  EXPECT_EQ(error, "画面遷移の絵が見つかりません: d/missing（部品 b）");
  EXPECT_EQ(names.size(), 1u);
  RemoveTransitionPictures(names, rules);
  SetFxTextureFactory({});
  SetImageTextureSink(nullptr);
}

}  // namespace
}  // namespace torvex
