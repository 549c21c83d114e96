// Built-in transition pictures: lines, captions, the cache and the FX items
// of a transition. The pictures are also written as PNG files for review.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/files.h"
#include "platform/image_codec.h"
#include "platform/pump.h"
#include "runtime/effects/fx_items.h"
#include "runtime/scenario/transitions/transition_pictures.h"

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

TEST(TransitionPictures, CaptionLines) {
  static int argc = 1;
  static char name[] = "transition_tests";
  static char* argv[] = {name, nullptr};
  if (!IsPumpReady()) InitPump(&argc, argv);
  SceneTransParams p;
  p.textsize = 40;
  BgraPicture empty;
  RenderCaptionImage(p, empty);
  EXPECT_EQ(OpaqueCount(empty), 0u);

  p.text = "第一章\\n始まりの朝";
  BgraPicture two;
  RenderCaptionImage(p, two);
  EXPECT_GT(OpaqueCount(two), 100u);
  WritePng(two, "caption_two_lines");

  p.text = "1\n2\n3\n4\n5\n6\n7\n8";
  BgraPicture eight;
  RenderCaptionImage(p, eight);
  p.text += "\n9";
  BgraPicture nine;
  RenderCaptionImage(p, nine);
  EXPECT_EQ(eight.pixels, nine.pixels);  // the ninth line is dropped
  WritePng(nine, "caption_nine_lines");

  p.text = "a\\xb";
  p.textpos = "top";
  BgraPicture one;
  RenderCaptionImage(p, one);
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

TEST(TransitionPictures, PrepareMakesItemsAndRulesOnce) {
  int next = 1, live = 0;
  SetFxTextureFactory({[&](const std::uint8_t*, std::int32_t, std::int32_t) { ++live; return next++; },
                       [&](const std::string& path, std::int32_t* w, std::int32_t* h) {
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
  EXPECT_EQ(FxItemFind("__scenetrans_0")->frame_textures.size(), 5u);
  EXPECT_EQ(FxItemFind("__scenetrans_0")->frame_interval_ms, 80);
  EXPECT_TRUE(FxItemFind("__scenetrans_1")->frame_textures.empty());
  RemoveTransitionPictures(names, rules);
  EXPECT_EQ(live, 0);

  ASSERT_TRUE(ParseTransitionDefinition("transition 1\nlength 10\nlayer a @fill\nlayer b missing.png\n", "d", def, error));
  EXPECT_FALSE(PrepareTransitionPictures(def, params, "__scenetrans_", names, rules, error));
  EXPECT_EQ(error, "画面遷移の絵が見つかりません: d/missing（部品 b）");
  EXPECT_EQ(names.size(), 1u);
  RemoveTransitionPictures(names, rules);
  SetFxTextureFactory({});
}

}  // namespace
}  // namespace torvex
