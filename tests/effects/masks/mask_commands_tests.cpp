/*
 * Feeds mask and movie command lines to RunMaskCommand as text and checks the reply, the mask
 * slots and the movie record they leave behind. Most command tests build on state from their own
 * earlier lines, so the order of the calls inside a test matters. Masks, movie layers and FX
 * movies live in process-wide objects, which the fixture puts back to defaults before and after
 * each test. The last tests skip the commands and check the option parser, the defaults of new
 * slots and the name tables directly.
 */
#include "runtime/effects/masks/mask_commands.h"

#include <gtest/gtest.h>

#include "runtime/effects/effect_commands.h"
#include "runtime/effects/layers/fx_movie_layers.h"
#include "runtime/effects/movie_layers.h"

namespace torvex {
namespace {

// Splits on single spaces and keeps empty words, so "a  b" gives "a", "" and "b". A trailing space
// adds no empty word, because the loop ends once i reaches the size. An empty line gives an empty
// list.
std::vector<std::string> Words(std::string_view line) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < line.size()) {
    const std::size_t end = line.find(' ', i);
    words.emplace_back(line.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i));
    if (end == std::string_view::npos) break;
    i = end + 1;
  }
  return words;
}

class MaskCommandTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  static void Reset() {
    GetMaskLayers() = MaskLayers{};
    GetMovieLayers() = MovieLayerRecord{};
    FxMovieLayers::Instance().ResetForTest();
    // Clearing a mask reaches the movie record only through this hook. BindUnbindAndClear relies
    // on it when it expects mask_clear to end the movie of mask 3.
    SetMaskClearedHook([](int n) { MovieLayers::Stop(kMovieMask, n); });
  }
  // "name args..." -> result; the reply goes to `message`.
  bool Run(std::string_view line) {
    std::vector<std::string> words = Words(line);
    // Needs at least one word, so the line passed in must not be empty. The name is copied before
    // the erase, leaving only the arguments in words.
    const std::string name = words.front();
    words.erase(words.begin());
    return RunMaskCommand(name, words, &message);
  }
  std::string message;
};

TEST_F(MaskCommandTest, RepliesAndRefusals) {
  struct Case {
    const char* line;
    bool ok;
    const char* reply;
  };
  // The rows run in order on one shared state: "mask_add 2 pic" is refused because no earlier row
  // has given mask 2 a source. A first word that is no number, as in "mask_image a.png", gets the
  // same reply as a number out of range.
  const Case cases[] = {
      {"mask_image 9 a.png", false, "mask_image: マスクの番号は 1〜8 です"},
      {"mask_image a.png", false, "mask_image: マスクの番号は 1〜8 です"},
      {"mask_add 2 pic", false, "mask_add: マスク 2 はまだありません（先に mask_image か mask_shape）"},
      {"mask_image 1", false, "mask_image <番号> <画像> が要ります"},
      {"mask_shape 1 Circle", true, "mask_shape: circle"},
      {"mask_shape 1 star", false, "mask_shape の形は rect / round / circle / ellipse です（多角形は mask_polygon）"},
      {"mask_polygon 1 100,100 400,120 250", false,
       "mask_polygon は頂点が 3 つ以上要ります（例 100,100 400,120 250,400）"},
      {"mask_polygon 1 points=100,100,400,120,250,400", true, "mask_polygon"},
      {"mask_clear", true, "mask_clear: all"},
      {"mask_clear all", true, "mask_clear: all"},
      {"mask_movie 2 op.mp4", true, "mask_movie: op.mp4"},
      {"mask_video 3 ../op.mp4", false, "mask_video: ../op.mp4"},
      {"mask_image 1 ../secret.png", false, "mask_image: 使えない名前です: ../secret.png"},
      {"mask_shape 1 rect w=nan", false, "mask_shape: 数として使えない値があります"},
      {"mask_shape 1 rect x=-inf", false, "mask_shape: 数として使えない値があります"},
      {"mask_polygon 1 0,0 inf,0 0,100", false, "mask_polygon: 数として使えない値があります"},
      {"fxmovie a", false, "fxmovie: 番号は 1〜8 です"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(Run(c.line), c.ok);
    EXPECT_EQ(message, c.reply);
  }
  EXPECT_TRUE(IsMaskCommand("fxmovie_stop"));
  // Command names match by exact case, unlike the shape word "Circle" above, which is accepted and
  // echoed in lower case.
  EXPECT_FALSE(IsMaskCommand("MASK_IMAGE"));
}

TEST_F(MaskCommandTest, RefusedInputChangesNothing) {
  ASSERT_TRUE(Run("mask_shape 1 rect x=10"));
  // Mask numbers start at 1, so slots[0] is the slot that GetSlot(1) returns below. The revision
  // is read after the accepted command, so a refused one that touched the source would show as a
  // difference.
  const int revision = GetMaskLayers().slots[0].sourceRevision;
  EXPECT_FALSE(Run("mask_shape 1 circle h=inf"));
  EXPECT_FALSE(Run("mask_image 1 /etc/a.png"));
  EXPECT_FALSE(Run("mask_add 1 a/../../b"));
  // The time is valid here; the bad x alone must keep the move from starting, which the moving
  // flag checks.
  EXPECT_FALSE(Run("mask_move 1 x=nan time=100"));
  const MaskSlot* s = GetMaskLayers().GetSlot(1);
  EXPECT_EQ(s->sourceRevision, revision);
  EXPECT_EQ(s->shape, MaskShape::Rect);
  EXPECT_FLOAT_EQ(s->geometry.x, 10);
  EXPECT_FALSE(s->moving);
  EXPECT_TRUE(s->items.empty());
}

TEST_F(MaskCommandTest, ShapeImageAndPolygonOptions) {
  // Option values such as ALPHA match in any case. Only x and rot are given, so the width stays at
  // its default of 1280.
  ASSERT_TRUE(Run("mask_image 2 m.png channel=ALPHA invert=on z=stand x=5 rot=30"));
  const MaskSlot* s = GetMaskLayers().GetSlot(2);
  EXPECT_EQ(s->channel, 1);
  EXPECT_EQ(s->invert, 1);
  EXPECT_EQ(s->level, MaskLevel::Character);
  EXPECT_FLOAT_EQ(s->geometry.x, 5);
  EXPECT_FLOAT_EQ(s->geometry.rot, 30);
  EXPECT_FLOAT_EQ(s->geometry.w, 1280);
  ASSERT_TRUE(Run("mask_shape 3 roundrect r=12 soft=4 invert=yes"));  // "yes" is not true
  EXPECT_EQ(GetMaskLayers().GetSlot(3)->shape, MaskShape::Round);
  EXPECT_FLOAT_EQ(GetMaskLayers().GetSlot(3)->radius, 12);
  EXPECT_EQ(GetMaskLayers().GetSlot(3)->invert, 0);
  // The size comes from the points: they span 0 to 100 on both axes, so w and h become 100 instead
  // of the default 1280 and 720.
  ASSERT_TRUE(Run("mask_polygon 1 0,0 100,0 0,100 opacity=0.5"));
  const MaskGeometry& g = GetMaskLayers().GetSlot(1)->geometry;
  EXPECT_FLOAT_EQ(g.w, 100);
  EXPECT_FLOAT_EQ(g.h, 100);
  EXPECT_FLOAT_EQ(g.opacity, 0.5f);
  EXPECT_FALSE(GetMaskLayers().GetSlot(1)->moving);
}

TEST_F(MaskCommandTest, StandsItemsAndMoves) {
  ASSERT_TRUE(Run("mask_shape 1 rect"));
  ASSERT_TRUE(Run("mask_stand 1 hero at=Left"));
  // An explicit x wins over the named position: "left" alone gives 1280 / 6 = 213.33, here it is
  // 500. Adding the same stand again appends a second item and does not replace the first.
  ASSERT_TRUE(Run("mask_stand 1 hero at=left x=500"));
  ASSERT_TRUE(Run("mask_add 1 pic w=300 alpha=0.5"));
  // With no size given the item is fitted, while w=300 on the line before switches that item to
  // rectangle mode.
  ASSERT_TRUE(Run("mask_add 1 bg2"));
  const auto& items = GetMaskLayers().GetSlot(1)->items;
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0].mode, kMaskItemStand);
  EXPECT_FLOAT_EQ(items[0].x, 213.33333f);
  EXPECT_FLOAT_EQ(items[1].x, 500);
  EXPECT_EQ(items[2].mode, kMaskItemRect);
  EXPECT_FLOAT_EQ(items[2].w, 300);
  EXPECT_FLOAT_EQ(items[2].alpha, 0.5f);
  EXPECT_EQ(items[3].mode, kMaskItemFit);

  // A move over a running move starts from its target for the keys not given.
  ASSERT_TRUE(Run("mask_move 1 y=100 time=1000"));
  // No time passes between the two moves, so the mask itself is still at y 0. Getting y 100 shows
  // that the missing key is taken from the first move's target, not from the current position.
  ASSERT_TRUE(Run("mask_move 1 x=300 time=500 ease=3"));
  const MaskSlot* s = GetMaskLayers().GetSlot(1);
  EXPECT_FLOAT_EQ(s->moveTo.x, 300);
  EXPECT_FLOAT_EQ(s->moveTo.y, 100);
  EXPECT_EQ(s->moveEase, kMaskEaseInOut);

  // An endless time is one minute, so the move still ends.
  for (const char* time : {"inf", "Infinity", "1e300"}) {
    // 1e300 is too large for a float, so it has to end up at the same 60000 ms limit as the
    // infinite spellings.
    ASSERT_TRUE(Run(std::string("mask_move 1 x=0 time=") + time)) << time;
    EXPECT_TRUE(s->moving);
    EXPECT_FLOAT_EQ(s->moveDurationMs, 60000.0f) << time;
  }
  // Not-a-number has no sensible limit to fall back to, so it is refused where an infinite time is
  // accepted.
  EXPECT_FALSE(Run("mask_move 1 x=0 time=nan"));
}

TEST_F(MaskCommandTest, BindUnbindAndClear) {
  // A mask without a source cannot be bound, so the same command family works only after the
  // mask_shape that follows.
  ASSERT_FALSE(Run("mask_bind 1 bg=0"));
  ASSERT_TRUE(Run("mask_shape 1 rect"));
  ASSERT_TRUE(Run("mask_bind 1 chara=2 sprite=5 cg=1 stand=3 bg=x"));
  MaskLayers& m = GetMaskLayers();
  EXPECT_EQ(m.GetBinding(MaskBindKind::Chara, 2), 1);
  EXPECT_EQ(m.GetBinding(MaskBindKind::Sprite, 5), 1);
  EXPECT_EQ(m.GetBinding(MaskBindKind::Cg, 0), 1);
  EXPECT_EQ(m.GetBinding(MaskBindKind::Chara, 3), 0);  // "stand" is no binding option
  EXPECT_EQ(m.GetBinding(MaskBindKind::Bg, 0), 1);     // not a number: index 0
  // Unbinding takes no mask number, only the kind and index of what is bound.
  ASSERT_TRUE(Run("mask_unbind sprite=5 cg=1"));
  EXPECT_EQ(m.GetBinding(MaskBindKind::Sprite, 5), 0);
  EXPECT_EQ(m.GetBinding(MaskBindKind::Cg, 0), 0);

  ASSERT_TRUE(Run("mask_shape 3 circle"));
  ASSERT_TRUE(Run("mask_add 3 pic"));
  ASSERT_TRUE(Run("mask_movie 3 op.mp4"));
  // items=on empties the item list and leaves the mask active. "yes" does not count as true, so
  // the second call below clears the whole mask and its movie with it.
  ASSERT_TRUE(Run("mask_clear 3 items=on"));
  EXPECT_TRUE(m.IsActive(3));
  EXPECT_TRUE(m.GetSlot(3)->items.empty());
  ASSERT_TRUE(Run("mask_clear 3 items=yes"));
  EXPECT_FALSE(m.IsActive(3));
  EXPECT_EQ(MovieLayers::Find(kMovieMask, 3), -1);
  // A number outside 1 to 8 succeeds here and clears nothing, which is why mask 1 is still active
  // afterwards.
  EXPECT_TRUE(Run("mask_clear 12"));
  EXPECT_EQ(message, "mask_clear: 12");
  EXPECT_TRUE(m.IsActive(1));
}

// Words with a key of ASCII letters and '_' before their first '=' are
// options (key lower-cased, the rest the value); all others stay positional.
TEST(CommandOptions, KeysOfLettersAreOptions) {
  struct Case {
    std::vector<std::string> words;
    std::vector<std::string> positional, keys, values;
  };
  const Case cases[] = {
      {{"x=10"}, {}, {"x"}, {"10"}},
      {{"Loop=1", "fade_time=300"}, {}, {"loop", "fade_time"}, {"1", "300"}},
      {{"=5", "5", "", "x1=5", "a-b=1", "長さ=1"}, {"=5", "5", "", "x1=5", "a-b=1", "長さ=1"}, {}, {}},
      {{"a=b=c", "key="}, {}, {"a", "key"}, {"b=c", ""}},
      {{"x=1", "x=2"}, {}, {"x", "x"}, {"1", "2"}},
      {{"3", "pic.png", "soft=4"}, {"3", "pic.png"}, {"soft"}, {"4"}},
  };
  for (const Case& c : cases) {
    // keys and values run in parallel, so keys[i] belongs to values[i]. Repeated keys are all kept
    // in order: "x=1", "x=2" gives two entries.
    const CommandArgs args = ParseCommandOptions(c.words);
    SCOPED_TRACE(c.words.front());
    EXPECT_EQ(args.positional, c.positional);
    EXPECT_EQ(args.keys, c.keys);
    EXPECT_EQ(args.values, c.values);
  }
}

TEST(LayerSlotDefaults, NewSlotsAreFreeWithTheFullDesignArea) {
  const MaskSlot mask;
  EXPECT_EQ(mask.kind, MaskKind::None);
  EXPECT_TRUE(mask.source.empty() && mask.points.empty() && mask.items.empty());
  EXPECT_EQ(mask.loop + mask.channel + mask.invert + mask.moving, 0);
  // A move's start and target share the defaults of the resting geometry: the full 1280 by 720
  // area, unrotated and opaque.
  for (const MaskGeometry& g : {mask.geometry, mask.moveFrom, mask.moveTo}) {
    EXPECT_EQ(g.x, 0);
    EXPECT_EQ(g.y, 0);
    EXPECT_EQ(g.w, 1280);
    EXPECT_EQ(g.h, 720);
    EXPECT_EQ(g.rot, 0);
    EXPECT_EQ(g.opacity, 1.0f);
  }
  EXPECT_EQ(mask.sourceRevision, 1);
  EXPECT_EQ(mask.itemRevision, 1);
  EXPECT_EQ(mask.moveDurationMs + mask.moveElapsedMs + mask.radius + mask.soft, 0);
  const MovieLayer movie;
  EXPECT_TRUE(movie.name.empty());
  // A movie layer loops by default, whereas the loop flag of a mask slot starts at 0.
  EXPECT_EQ(movie.loop, 1);
  EXPECT_EQ(movie.volume, 100);
  EXPECT_EQ(movie.kind + movie.mask + movie.serial + movie.itemOrder, 0);
  EXPECT_EQ(movie.x + movie.y + movie.w + movie.h, 0);
}

TEST(MaskNameTables, PointListsAndPositions) {
  struct Case {
    const char* text;
    std::vector<float> numbers;
  };
  for (const Case& c : {Case{"1,2, 3\t4", {1, 2, 3, 4}}, Case{"1,2,3", {1, 2}}, Case{"1,2,x,4", {1, 2}},
                        Case{"-1.5e1,2", {-15, 2}}, Case{"", {}}}) {
    std::vector<float> numbers;
    // Numbers are kept in whole pairs, so "1,2,3" drops the 3. Reading stops at the first word
    // that is no number: "1,2,x,4" gives only 1 and 2.
    ParsePointList(c.text, &numbers);
    EXPECT_EQ(numbers, c.numbers) << c.text;
  }
  EXPECT_FLOAT_EQ(ParseStandPosition("middleright", 0), 853.3333f);
  // An unknown position returns the fallback passed as second argument.
  EXPECT_FLOAT_EQ(ParseStandPosition("nowhere", 640), 640);
  MaskBindKind kind = MaskBindKind::Bg;
  // The table knows "stand" as a name for Chara, although the mask_bind command ignores it as an
  // option.
  EXPECT_TRUE(ParseMaskBindKind("stand", &kind));
  EXPECT_EQ(kind, MaskBindKind::Chara);
  EXPECT_FALSE(ParseMaskBindKind("event", &kind));
  EXPECT_EQ(ParseMaskLevel("cg"), MaskLevel::Cg);
  // The tables match exactly: the script objects pass their words unchanged.
  EXPECT_EQ(ParseMaskLevel("CG"), MaskLevel::Background);
  EXPECT_FALSE(ParseMaskBindKind("Sprite", &kind));
  EXPECT_EQ(ParseMaskLevel(""), MaskLevel::Background);
}

}  // namespace
}  // namespace torvex
