/*
 * Checks the movie layer record through the static MovieLayers calls: which layer a movie gets,
 * when it restarts, and when listeners are told. Play fills or updates one of four layers, Find
 * gives the index of the layer for a target, and the stop calls free layers again. The record and
 * the mask layers are process-wide, so the fixture resets both around each test. The target text
 * parser is tested separately, without that state.
 */
#include "runtime/effects/movie_layers.h"

#include <gtest/gtest.h>

#include "runtime/render/mask_layers.h"

namespace torvex {
namespace {

class MovieLayerRecordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GetMovieLayers() = MovieLayerRecord{};
    // Has to follow the assignment above, which would wipe the callback. It captures this fixture,
    // so TearDown replaces the record before the fixture is destroyed.
    GetMovieLayers().onChanged = [this] { ++changed; };
    GetMaskLayers() = MaskLayers{};
  }
  void TearDown() override {
    GetMovieLayers() = MovieLayerRecord{};
    GetMaskLayers() = MaskLayers{};
  }
  int changed = 0;
};

TEST_F(MovieLayerRecordTest, SameMovieKeepsPlayingAndAnotherLoopFlagRestarts) {
  ASSERT_TRUE(MovieLayers::Play("water.mp4", kMovieBg, 0, true, 150, 0, 0, 0, 0));
  const MovieLayer& l = GetMovieLayers().layers[0];
  EXPECT_EQ(l.volume, 100);
  const int serial = l.serial;
  // The same name and loop flag keep the serial, so playback goes on while volume and rectangle
  // are updated. Volume is limited to 0 to 100: 150 became 100 above and -5 becomes 0 here.
  ASSERT_TRUE(MovieLayers::Play("water.mp4", kMovieBg, 0, true, -5, 10, 20, 30, 40));
  EXPECT_EQ(l.serial, serial);
  EXPECT_EQ(l.volume, 0);
  EXPECT_FLOAT_EQ(l.w, 30);
  ASSERT_TRUE(MovieLayers::Play("water.mp4", kMovieBg, 0, false, 50, 0, 0, 0, 0));
  EXPECT_NE(l.serial, serial);
  EXPECT_EQ(MovieLayers::Find(kMovieBg, 0), 0);
  // Each of the three Play calls notifies once, including the one that only updated the layer.
  EXPECT_EQ(changed, 3);
}

TEST_F(MovieLayerRecordTest, FourTargetsAtMostAndStopsAreAimed) {
  EXPECT_TRUE(MovieLayers::Play("a", kMovieMask, 2, true, 100, 0, 0, 0, 0));
  EXPECT_TRUE(MovieLayers::Play("b", kMovieMask, 3, true, 100, 0, 0, 0, 0));
  EXPECT_TRUE(MovieLayers::Play("c", kMovieBg, 0, true, 100, 0, 0, 0, 0));
  EXPECT_TRUE(MovieLayers::Play("d", kMovieBehind, 0, true, 100, 0, 0, 0, 0));
  EXPECT_FALSE(MovieLayers::Play("e", kMovieMask, 4, true, 100, 0, 0, 0, 0));
  // Mask 2 already owns a layer, so this refusal comes from the empty name and not from the lack
  // of room.
  EXPECT_FALSE(MovieLayers::Play("", kMovieMask, 2, true, 100, 0, 0, 0, 0));
  EXPECT_FALSE(MovieLayers::Play("f", kMovieTargetNone, 0, true, 100, 0, 0, 0, 0));
  MovieLayers::Stop(kMovieMask, 2);
  EXPECT_EQ(MovieLayers::Find(kMovieMask, 2), -1);
  // Stopping layer 0 does not shift the others: mask 3 keeps index 1, and the next new target
  // takes the gap at 0.
  EXPECT_EQ(MovieLayers::Find(kMovieMask, 3), 1);
  EXPECT_TRUE(MovieLayers::Play("e", kMovieMask, 4, true, 100, 0, 0, 0, 0));  // the freed layer
  EXPECT_EQ(MovieLayers::Find(kMovieMask, 4), 0);
  MovieLayers::StopAll();
  EXPECT_FALSE(GetMovieLayers().anyActive);
  const int before = changed;
  // With nothing left to stop, no change is reported.
  MovieLayers::StopAll();
  EXPECT_EQ(changed, before);
}

TEST_F(MovieLayerRecordTest, MaskMoviesComeAfterTheMasksPictures) {
  GetMaskLayers().SetShape(2, MaskShape::Rect, MaskGeometry{}, 0, 0, false, MaskLevel::Background);
  GetMaskLayers().AddItem(2, MaskItem{"a"});
  GetMaskLayers().AddItem(2, MaskItem{"b"});
  // Play has to come after both AddItem calls, since itemOrder takes the number of items the mask
  // holds at that moment: two here.
  ASSERT_TRUE(MovieLayers::Play("m", kMovieMask, 2, true, 100, 0, 0, 0, 0));
  EXPECT_EQ(GetMovieLayers().layers[0].itemOrder, 2);
}

TEST_F(MovieLayerRecordTest, FrontMovieAndScenarioReset) {
  MovieLayers::SetFront("op.mp4", true);
  EXPECT_FALSE(MovieLayers::IsFrontMoviePlaying());  // nobody to ask
  // This callback answers true every time, so the false after the reset below must come from the
  // reset itself.
  GetMovieLayers().isFrontPlaying = [] { return true; };
  EXPECT_TRUE(MovieLayers::IsFrontMoviePlaying());
  ASSERT_TRUE(MovieLayers::Play("c", kMovieBg, 0, true, 100, 0, 0, 0, 0));
  MovieLayers::ResetForScenarioLoad();
  EXPECT_TRUE(GetMovieLayers().frontName.empty());
  EXPECT_FALSE(GetMovieLayers().anyActive);
  EXPECT_FALSE(MovieLayers::IsFrontMoviePlaying());
}

TEST(MovieTargetText, Table) {
  struct Case {
    const char* text;
    bool ok;
    int kind, mask;
    bool front;
  };
  for (const Case& c : {Case{"front", true, 0, 0, true}, Case{"BG", true, kMovieBg, 0, false},
                        Case{"behind", true, kMovieBehind, 0, false}, Case{"MASK:3", true, kMovieMask, 3, false},
                        Case{"mask:8", true, kMovieMask, 8, false}, Case{"mask:", false, 0, 0, false},
                        Case{"mask:12", false, 0, 0, false}, Case{"mask:0", false, 0, 0, false},
                        Case{"mask:a", false, 0, 0, false}, Case{"side", false, 0, 0, false}}) {
    SCOPED_TRACE(c.text);
    // The outputs start at values that no row expects for kind and mask, so a successful parse
    // must write both. front starts as true, so the layer targets must set it to false. After a
    // failed parse the outputs are not checked.
    int kind = -1, mask = -1;
    bool front = true;
    EXPECT_EQ(ParseMovieTarget(c.text, &kind, &mask, &front), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(kind, c.kind);
    EXPECT_EQ(mask, c.mask);
    EXPECT_EQ(front, c.front);
  }
}

}  // namespace
}  // namespace torvex
