/*
 * Writes the mask and movie layer state to bytes, reads it back and compares, and also feeds the
 * reader payloads built field by field with WriteMsk1. The state lives in global records, so the
 * round trips reset them between writing and reading; otherwise leftovers could pass for loaded
 * data. The reader is held to two rules: a bad mask, count or movie refuses the chunk and leaves
 * the current state as it was, while a bad binding or an odd number costs no more than itself.
 */
#include "runtime/effects/masks/layer_state_chunk.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "runtime/effects/layers/fx_movie_layers.h"
#include "runtime/effects/movie_layers.h"
#include "runtime/render/mask_layers.h"
#include "tools/msk1_writer.h"

namespace torvex {
namespace {

using torvex_test::Msk1Binding;
using torvex_test::Msk1Mask;
using torvex_test::Msk1Movie;
using torvex_test::Msk1Payload;
using torvex_test::WriteMsk1;

class LayerStateChunkTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  // Also called in mid-test to empty the state before a read. The hook, set after the records are
  // replaced, stops the movie of a mask when that mask is cleared.
  static void Reset() {
    GetMaskLayers() = MaskLayers{};
    GetMovieLayers() = MovieLayerRecord{};
    FxMovieLayers::Instance().ResetForTest();
    SetMaskClearedHook([](int n) { MovieLayers::Stop(kMovieMask, n); });
  }
  // WriteMsk1 gives a string and WriteLayerState a vector, hence two overloads. The size is passed
  // along because the bytes may contain zeros.
  static bool Read(const std::string& bytes) {
    return ReadLayerState(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  }
  static bool Read(const std::vector<std::uint8_t>& bytes) { return ReadLayerState(bytes.data(), bytes.size()); }
};

MaskGeometry Geometry(float x, float y, float w, float h, float rot = 0, float opacity = 1) {
  MaskGeometry g;
  g.x = x;
  g.y = y;
  g.w = w;
  g.h = h;
  g.rot = rot;
  g.opacity = opacity;
  return g;
}

// The floats are compared exactly: they are to be stored and loaded, not recalculated, so no
// tolerance is needed.
void ExpectGeometry(const MaskGeometry& a, const MaskGeometry& b) {
  EXPECT_EQ(a.x, b.x);
  EXPECT_EQ(a.y, b.y);
  EXPECT_EQ(a.w, b.w);
  EXPECT_EQ(a.h, b.h);
  EXPECT_EQ(a.rot, b.rot);
  EXPECT_EQ(a.opacity, b.opacity);
}

TEST_F(LayerStateChunkTest, EveryFieldComesBack) {
  MaskLayers& masks = GetMaskLayers();
  masks.SetImage(2, "mask/star.png", 1, true, Geometry(10, 20, 300, 200, 15, 0.5f), MaskLevel::Cg);
  masks.AddItem(2, MaskItem{"pic/a.png", kMaskItemRect, 1, 2, 3, 4, 0.25f});
  masks.AddItem(2, MaskItem{"hero", kMaskItemStand, 640, 0, 0, 0, 1});
  masks.SetShape(3, MaskShape::Round, Geometry(5, 6, 70, 80), 12, 3, false, MaskLevel::Character);
  masks.SetPolygon(5, {{0, 0}, {100, 0}, {50, 90}}, 4, true, MaskLevel::Background);
  // Mask 2 is bound twice, to a background and to the cg, so a format that kept one binding for
  // each mask would fail here.
  masks.Bind(2, MaskBindKind::Bg, 19);
  masks.Bind(3, MaskBindKind::Chara, 15);
  masks.Bind(5, MaskBindKind::Sprite, 31);
  masks.Bind(2, MaskBindKind::Cg, 0);
  ASSERT_TRUE(MovieLayers::Play("mv/water.mp4", kMovieBg, 0, false, 40, 1, 2, 3, 4));
  ASSERT_TRUE(MovieLayers::Play("mv/fire.mp4", kMovieMask, 3, true, 70, 5, 6, 7, 8));
  // water.mp4 was played first and fire.mp4 second, so layers[1] is the mask movie. The order is
  // set to 1 so that a field left at its default would be noticed.
  GetMovieLayers().layers[1].itemOrder = 1;
  MovieLayerRecord& movies = GetMovieLayers();
  MovieLayers::SetFront("mv/opening.mp4", true);
  movies.isFrontPlaying = [] { return true; };
  ASSERT_TRUE(HasLayerStateToSave());
  const std::vector<std::uint8_t> payload = WriteLayerState();
  // The size is asserted before the first byte is read; that byte is the version, 2.
  ASSERT_GE(payload.size(), 2u);
  EXPECT_EQ(payload[0], 2);
  // These must be copies: `masks` and `movies` refer to the global records, which Reset is about
  // to overwrite.
  const MaskLayers saved = masks;
  const MovieLayerRecord saved_movies = movies;

  Reset();
  std::string played;
  bool played_loop = false;
  // The callback is part of the movie record, so it has to be set after Reset, which would throw
  // it away, and before Read, which calls it.
  GetMovieLayers().playFront = [&](const std::string& name, bool loop) {
    played = name;
    played_loop = loop;
  };
  ASSERT_TRUE(Read(payload));
  // The loop also covers masks that were not set, so a mask that appears from nowhere is caught.
  for (int n = 1; n <= kMaskCount; ++n) {
    const MaskSlot& a = saved.slots[static_cast<std::size_t>(n - 1)];
    const MaskSlot& b = GetMaskLayers().slots[static_cast<std::size_t>(n - 1)];
    SCOPED_TRACE(n);
    EXPECT_EQ(a.kind, b.kind);
    EXPECT_EQ(a.source, b.source);
    EXPECT_EQ(a.channel, b.channel);
    EXPECT_EQ(a.shape, b.shape);
    EXPECT_EQ(a.points, b.points);
    EXPECT_EQ(a.radius, b.radius);
    EXPECT_EQ(a.soft, b.soft);
    EXPECT_EQ(a.invert, b.invert);
    EXPECT_EQ(a.level, b.level);
    ExpectGeometry(a.geometry, b.geometry);
    ASSERT_EQ(a.items.size(), b.items.size());
    for (std::size_t i = 0; i < a.items.size(); ++i) {
      EXPECT_EQ(a.items[i].name, b.items[i].name);
      EXPECT_EQ(a.items[i].mode, b.items[i].mode);
      EXPECT_EQ(a.items[i].x, b.items[i].x);
      EXPECT_EQ(a.items[i].y, b.items[i].y);
      EXPECT_EQ(a.items[i].w, b.items[i].w);
      EXPECT_EQ(a.items[i].h, b.items[i].h);
      EXPECT_EQ(a.items[i].alpha, b.items[i].alpha);
    }
  }
  EXPECT_EQ(GetMaskLayers().bindBg, saved.bindBg);
  EXPECT_EQ(GetMaskLayers().bindChara, saved.bindChara);
  EXPECT_EQ(GetMaskLayers().bindSprite, saved.bindSprite);
  EXPECT_EQ(GetMaskLayers().bindCg, saved.bindCg);
  // Compared by position, so the movies must return to the same layers; the two unused ones must
  // stay empty.
  for (std::size_t i = 0; i < 4; ++i) {
    const MovieLayer& a = saved_movies.layers[i];
    const MovieLayer& b = GetMovieLayers().layers[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.kind, b.kind);
    EXPECT_EQ(a.mask, b.mask);
    EXPECT_EQ(a.loop, b.loop);
    EXPECT_EQ(a.volume, b.volume);
    EXPECT_EQ(a.itemOrder, b.itemOrder);
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    EXPECT_EQ(a.w, b.w);
    EXPECT_EQ(a.h, b.h);
  }
  EXPECT_EQ(GetMovieLayers().frontName, "mv/opening.mp4");
  // The front movie is not just recorded: the read also starts it, with its loop flag.
  EXPECT_EQ(played, "mv/opening.mp4");
  EXPECT_TRUE(played_loop);
}

TEST_F(LayerStateChunkTest, MovingMaskIsSavedAtItsTargetAndVideoMaskAsRectangle) {
  MaskLayers& masks = GetMaskLayers();
  masks.SetShape(1, MaskShape::Circle, Geometry(0, 0, 100, 100), 0, 0, false, MaskLevel::Background);
  masks.Move(1, Geometry(300, 0, 100, 100), 1000, kMaskEaseLinear);
  // After 100 of 1000 ms the linear move has done about a tenth, with x near 30. The file must
  // hold the target 300, and the loaded mask must stand still there.
  masks.Tick(100);
  ASSERT_TRUE(masks.GetSlot(1)->moving);
  masks.SetVideo(4, "mv/mask.mp4", true, true, Geometry(40, 50, 600, 400), MaskLevel::Character);
  masks.AddItem(4, MaskItem{"pic/b.png", kMaskItemFit, 0, 0, 0, 0, 1});
  const std::vector<std::uint8_t> payload = WriteLayerState();
  Reset();
  ASSERT_TRUE(Read(payload));
  const MaskSlot* moved = GetMaskLayers().GetSlot(1);
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(moved->geometry.x, 300);
  EXPECT_FALSE(moved->moving);
  const MaskSlot* video = GetMaskLayers().GetSlot(4);
  ASSERT_NE(video, nullptr);
  // A video mask comes back as a rectangle with the same geometry, invert flag and items, but with
  // no source and no loop.
  EXPECT_EQ(video->kind, MaskKind::Shape);
  EXPECT_EQ(video->shape, MaskShape::Rect);
  EXPECT_EQ(video->channel, 1);
  EXPECT_TRUE(video->source.empty());
  EXPECT_EQ(video->invert, 1);
  EXPECT_EQ(video->loop, 0);
  ExpectGeometry(video->geometry, Geometry(40, 50, 600, 400));
  ASSERT_EQ(video->items.size(), 1u);
  EXPECT_EQ(video->items[0].name, "pic/b.png");
}

TEST_F(LayerStateChunkTest, OnlyAFrontMovieWritesEmptyListsAndTheFxMovieBlock) {
  EXPECT_FALSE(HasLayerStateToSave());
  MovieLayers::SetFront("op.mp4", true);
  GetMovieLayers().isFrontPlaying = [] { return true; };
  ASSERT_TRUE(HasLayerStateToSave());
  // The defaults stand for empty lists and the FxMovie block, so the front name and its loop flag
  // are the two fields to fill in. Comparing the whole byte string ties the writer's layout to the
  // one WriteMsk1 builds.
  Msk1Payload expected;
  expected.frontName = "op.mp4";
  expected.frontLoop = 1;
  const std::string bytes = WriteMsk1(expected);
  const std::vector<std::uint8_t> written = WriteLayerState();
  EXPECT_EQ(std::string(written.begin(), written.end()), bytes);
}

TEST_F(LayerStateChunkTest, ReadingReplacesMasksBindingsAndUnwantedMovieLayers) {
  MaskLayers& masks = GetMaskLayers();
  // Mask 6 and its sprite binding are not in the chunk read below, so both must be gone
  // afterwards.
  masks.SetShape(6, MaskShape::Ellipse, Geometry(0, 0, 10, 10), 0, 0, false, MaskLevel::Background);
  masks.Bind(6, MaskBindKind::Sprite, 3);
  // Slot 5 is mask 6. Its revision must rise by exactly one, which a second clear during the read
  // would break.
  const std::int32_t revision = masks.slots[5].sourceRevision;
  ASSERT_TRUE(MovieLayers::Play("old.mp4", kMovieBehind, 0, true, 100, 0, 0, 0, 0));
  ASSERT_TRUE(MovieLayers::Play("keep.mp4", kMovieBg, 0, true, 100, 0, 0, 0, 0));
  // old.mp4 took layers[0], so keep.mp4 is in layers[1]. The serial is copied now, to be compared
  // after the read.
  const int keep_serial = GetMovieLayers().layers[1].serial;
  Msk1Payload p;
  Msk1Mask m;
  m.number = 2;
  p.masks.push_back(m);
  // The fields are kind, target and mask: kind 0 is the background, so background 4 is bound to
  // mask 2, as the last GetBinding below confirms.
  p.bindings.push_back(Msk1Binding{0, 4, 2});
  // The same movie in the same place with another volume: the serial must stay while the volume
  // becomes 30, so the running layer is adjusted and not started anew.
  Msk1Movie keep;
  keep.name = "keep.mp4";
  keep.volume = 30;
  p.movies.push_back(keep);
  ASSERT_TRUE(Read(WriteMsk1(p)));
  EXPECT_FALSE(masks.IsActive(6));
  EXPECT_EQ(masks.slots[5].sourceRevision, revision + 1);
  EXPECT_TRUE(masks.IsActive(2));
  EXPECT_EQ(masks.GetBinding(MaskBindKind::Sprite, 3), 0);
  EXPECT_EQ(masks.GetBinding(MaskBindKind::Bg, 4), 2);
  EXPECT_EQ(MovieLayers::Find(kMovieBehind, 0), -1);
  const int found = MovieLayers::Find(kMovieBg, 0);
  ASSERT_GE(found, 0);
  EXPECT_EQ(GetMovieLayers().layers[static_cast<std::size_t>(found)].serial, keep_serial);
  EXPECT_EQ(GetMovieLayers().layers[static_cast<std::size_t>(found)].volume, 30);
}

TEST_F(LayerStateChunkTest, BadRecordsRefuseTheWholeChunk) {
  struct Case {
    const char* what;
    Msk1Payload payload;
  };
  // Builds a payload with one mask of default values and lets the case change it, so what differs
  // from the defaults is what the case names.
  const auto with_mask = [](auto change) {
    Msk1Payload p;
    Msk1Mask m;
    change(m);
    p.masks.push_back(m);
    return p;
  };
  std::vector<Case> cases;
  Msk1Payload p;
  p.version = 0;
  cases.push_back({"version 0", p});
  p = Msk1Payload{};
  // Nine records really follow, so the refusal comes from the count and not from data that ends
  // early.
  p.maskCount = 9;
  for (int i = 0; i < 9; ++i) p.masks.push_back(Msk1Mask{});
  cases.push_back({"9 masks", p});
  cases.push_back({"mask number 0", with_mask([](Msk1Mask& m) { m.number = 0; })});
  cases.push_back({"kind 3", with_mask([](Msk1Mask& m) { m.kind = 3; })});
  // Shape 4 is the polygon. 65 points are too many and 2 too few, so both ends of the range are
  // tried.
  cases.push_back({"65 points", with_mask([](Msk1Mask& m) {
                     m.shape = 4;
                     m.points.assign(65, {1.0f, 2.0f});
                   })});
  cases.push_back({"polygon of 2 points", with_mask([](Msk1Mask& m) {
                     m.shape = 4;
                     m.points.assign(2, {1.0f, 2.0f});
                   })});
  cases.push_back({"image without source", with_mask([](Msk1Mask& m) { m.kind = 1; })});
  // Kind 1 is an image, which needs a source, and the source may not lead out with "..".
  cases.push_back({"source outside the game", with_mask([](Msk1Mask& m) {
                     m.kind = 1;
                     m.source = "../secret.png";
                   })});
  cases.push_back({"item mode 3", with_mask([](Msk1Mask& m) { m.items.push_back({"a.png", 3}); })});
  cases.push_back({"empty item name", with_mask([](Msk1Mask& m) { m.items.push_back({"", 0}); })});
  p = Msk1Payload{};
  p.bindings.assign(257, Msk1Binding{});
  cases.push_back({"257 bindings", p});
  p = Msk1Payload{};
  p.movies.assign(5, Msk1Movie{});
  cases.push_back({"5 movie layers", p});
  p = Msk1Payload{};
  p.movies.push_back(Msk1Movie{});
  p.movies.back().kind = 4;
  cases.push_back({"movie kind 4", p});
  p = Msk1Payload{};
  p.frontName = "op.mp4";
  // Leaves out the loop flag, so the data stops right after the name.
  p.frontLoopByte = false;
  cases.push_back({"ends after the front name", p});
  p = Msk1Payload{};
  // The count promises a mask but no record follows it.
  p.maskCount = 1;
  cases.push_back({"missing mask record", p});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    MaskLayers& masks = GetMaskLayers();
    // A mask, a binding and a movie are set up anew for each case; they are what a refused read
    // must not touch.
    masks.SetShape(7, MaskShape::Rect, Geometry(1, 2, 3, 4), 0, 0, false, MaskLevel::Background);
    masks.Bind(7, MaskBindKind::Bg, 1);
    ASSERT_TRUE(MovieLayers::Play("still.mp4", kMovieBg, 0, true, 100, 0, 0, 0, 0));
    const std::int32_t revision = masks.slots[6].sourceRevision;
    EXPECT_FALSE(Read(WriteMsk1(c.payload)));
    EXPECT_TRUE(masks.IsActive(7));
    // An unchanged revision shows that mask 7 was not cleared and restored on the way. The reader
    // therefore has to check the chunk to its end before it changes anything.
    EXPECT_EQ(masks.slots[6].sourceRevision, revision);
    EXPECT_EQ(masks.GetBinding(MaskBindKind::Bg, 1), 7);
    EXPECT_GE(MovieLayers::Find(kMovieBg, 0), 0);
  }
}

TEST_F(LayerStateChunkTest, BadBindingsAreSkippedAndOddValuesNeutralised) {
  Msk1Payload p;
  Msk1Mask m;
  m.number = 1;
  // The level 7 falls back to the background level, and the infinite x and NaN y become 0; the
  // mask itself is kept.
  m.level = 7;
  m.geometry[0] = std::numeric_limits<float>::infinity();
  m.geometry[1] = std::numeric_limits<float>::quiet_NaN();
  p.masks.push_back(m);
  // In order: kind 5 does not exist, mask 9 does not exist, sprite 40 is out of range, sprite 7 is
  // good, and the cg binding is good too. The cg one carries target 9 but is found under 0.
  p.bindings = {{5, 0, 1}, {0, 0, 9}, {2, 40, 1}, {2, 7, 1}, {3, 9, 1}};
  // An absolute front name is dropped and the read still succeeds, whereas a mask source outside
  // the game refuses the chunk.
  p.frontName = "/abs/op.mp4";
  p.frontLoop = 1;
  ASSERT_TRUE(Read(WriteMsk1(p)));
  const MaskLayers& masks = GetMaskLayers();
  const MaskSlot* slot = masks.GetSlot(1);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->level, MaskLevel::Background);
  EXPECT_EQ(slot->geometry.x, 0);
  EXPECT_EQ(slot->geometry.y, 0);
  EXPECT_EQ(masks.GetBinding(MaskBindKind::Bg, 0), 0);
  EXPECT_EQ(masks.GetBinding(MaskBindKind::Sprite, 7), 1);
  EXPECT_EQ(masks.GetBinding(MaskBindKind::Cg, 0), 1);
  EXPECT_TRUE(GetMovieLayers().frontName.empty());
}

TEST_F(LayerStateChunkTest, VersionOneIgnoresTheFxMovieBlockAndExtraBytes) {
  Msk1Payload p;
  p.version = 1;
  p.fxBlock = false;
  // The explicit length keeps the zero bytes, at which a plain C string would end. In version 1
  // whatever follows the known fields is passed over.
  p.extra = std::string("\x01\xF7\x02\x00\x01\x00trailing", 12);
  EXPECT_TRUE(Read(WriteMsk1(p)));
  Msk1Payload cut;
  // With nothing after the block, cutting 5 bytes takes them from its 10 state bytes. The read
  // must still succeed, so a damaged FxMovie block does not cost the masks and movie layers.
  cut.fxState = std::string(10, '\0');
  cut.extra = "";
  std::string bytes = WriteMsk1(cut);
  bytes.resize(bytes.size() - 5);  // the block's length no longer fits
  EXPECT_TRUE(Read(bytes));
}

TEST_F(LayerStateChunkTest, ResetClearsMasksAndMovieLayersButKeepsTheFrontMovie) {
  GetMaskLayers().SetShape(1, MaskShape::Rect, Geometry(0, 0, 1, 1), 0, 0, false, MaskLevel::Background);
  ASSERT_TRUE(MovieLayers::Play("a.mp4", kMovieBg, 0, true, 100, 0, 0, 0, 0));
  MovieLayers::SetFront("op.mp4", false);
  // Unlike the fixture's Reset, which replaces the whole movie record, this clears the masks and
  // the movie layers and leaves the front movie's name in place.
  ResetLayerState();
  EXPECT_FALSE(GetMaskLayers().anyActive);
  EXPECT_FALSE(GetMovieLayers().anyActive);
  EXPECT_EQ(GetMovieLayers().frontName, "op.mp4");
}

}  // namespace
}  // namespace torvex
