/*
 * Drives the movie slots through text commands, script calls, direct calls and saved bytes, and
 * checks what the slots hold afterwards. The slot tests share one instance, so the fixture empties
 * it before and after each of them. They pass time by calling Tick with milliseconds, which gives
 * fades and moves exact halfway values to compare. A play fills a slot, a stop empties it at once
 * or through a fade, and a restore replaces the whole set. The drawing tests leave that instance
 * alone: they fill draw records by hand and check the rectangle or the sprite list that comes out.
 */
#include "runtime/effects/layers/fx_movie_layers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/user_config.h"
#include "runtime/effects/masks/layer_state_chunk.h"
#include "runtime/effects/masks/mask_commands.h"
#include "runtime/render/frame_composition.h"
#include "runtime/render/fx_movie_draw.h"
#include "runtime/save/visual/save_blob_writer.h"
#include "tools/msk1_writer.h"

namespace torvex {
namespace {

class FxMovieLayersTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override {
    Reset();
    // Reset has just installed a callback that captures this fixture, so it must be taken out
    // after Reset, not before. Left in place, it would point at a destroyed object once the test
    // is over.
    FxMovieLayers::Instance().onChanged = nullptr;
  }
  void Reset() {
    FxMovieLayers::Instance().ResetForTest();
    FxMovieLayers::Instance().onChanged = [this] { ++changes; };
    UserConfig::Instance().gameAnim = true;
    // Zeroed last, so that notifications sent during the reset are not counted.
    changes = 0;
  }
  // "name args..." through the mask command handler, as the scenario runs it.
  bool Run(const std::string& line) {
    std::vector<std::string> words;
    std::size_t i = 0;
    // The last word ends at line.size() and sets i one past it, which ends the loop. With <= even
    // an empty line yields one empty word, so words.front() below is valid. Two spaces in a row
    // would give an empty argument.
    while (i <= line.size()) {
      const std::size_t end = std::min(line.find(' ', i), line.size());
      words.push_back(line.substr(i, end - i));
      i = end + 1;
    }
    const std::string name = words.front();
    words.erase(words.begin());
    return RunMaskCommand(name, words, &reply);
  }
  // Commands and scripts count slots from 1, the array from 0. The number is not checked here, so
  // n must lie in 1 to kFxMovieSlotCount.
  static FxMovieSlot& Slot(int n) { return FxMovieLayers::Instance().slots[static_cast<std::size_t>(n - 1)]; }
  static FxMovieLayers& Fx() { return FxMovieLayers::Instance(); }
  // The expectation is only that the method name is known. A known method that refuses its
  // arguments still passes here and reports the refusal in the returned value, as move on an empty
  // slot does with 0.
  static BuiltinValue Call(const std::string& method, BuiltinArgs args) {
    BuiltinValue r;
    EXPECT_TRUE(Fx().HandleScriptCall(method, args, &r)) << method;
    return r;
  }
  std::string reply;
  int changes = 0;
};

BuiltinValue FxNum(double v) { return BuiltinValue::Number(v); }
BuiltinValue FxText(std::string t) { return BuiltinValue::Text(std::move(t)); }

TEST_F(FxMovieLayersTest, CommandRepliesAndRefusals) {
  struct Case {
    const char* line;
    bool ok;
    const char* reply;
  };
  // The rows run in order on the same slots. The move of slot 1 works only because the first row
  // filled it, while slot 3 is still empty and refuses. Stopping the empty slot 2 succeeds.
  // Unreadable arguments are gathered into one reply, and a bad path, even one in alpha=, is
  // answered with the movie's name.
  const Case cases[] = {
      {"fxmovie 1 spark.mp4", true, "fxmovie spark.mp4"},
      {"fxmovie 9 spark", false, "fxmovie: 番号は 1〜8 です"},
      {"fxmovie", false, "fxmovie: 番号は 1〜8 です"},
      {"fxmovie_move 0", false, "fxmovie_move: 番号は 1〜8 です"},
      {"fxmovie 2", false, "fxmovie <番号> <名前> が要ります"},
      {"fxmovie 2 spark blend=glow", false, "fxmovie: 読めない引数があります: blend=glow"},
      {"fxmovie 2 spark rain size=3 =4", false, "fxmovie: 読めない引数があります: rain size=3 =4"},
      {"fxmovie 2 spark layer=front", false, "fxmovie: 読めない引数があります: layer=front"},
      {"fxmovie 2 ../secret", false, "fxmovie failed: ../secret"},
      {"fxmovie 2 /abs/spark", false, "fxmovie failed: /abs/spark"},
      {"fxmovie 2 spark alpha=../a", false, "fxmovie failed: spark"},
      {"fxmovie_move 3 x=5", false, "fxmovie_move: 層 3 は流れていません"},
      {"fxmovie_move 1 x=5 time=100", true, "fxmovie_move"},
      {"fxmovie_stop 2", true, "fxmovie_stop: 2"},
      {"fxmovie_stop ALL fade=0", true, "fxmovie_stop: all"},
      {"fxmovie_stop", true, "fxmovie_stop: all"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(Run(c.line), c.ok);
    EXPECT_EQ(reply, c.reply);
  }
  // Only the first play took a slot; the refused ones changed nothing.
  EXPECT_FALSE(Fx().anyActive);
  for (int n = 2; n <= kFxMovieSlotCount; ++n) EXPECT_TRUE(Slot(n).name.empty()) << n;
}

TEST_F(FxMovieLayersTest, NamesResolveToTheMoviePairs) {
  struct Case {
    const char* line;
    const char* name;
    const char* colour;
    const char* alpha;
    const char* fallback;
  };
  // A plain name gives name_rgb and name_alpha, with the bare name as fallback. A name already
  // ending in _rgb is the colour movie itself and has its ending swapped for the alpha, but "_rgb"
  // alone has no stem and counts as plain. An explicit alpha= leaves the colour name untouched and
  // drops the fallback. Extensions go whatever their case, and a dot in a folder name is not taken
  // for one.
  const Case cases[] = {
      {"fxmovie 1 spark.mp4", "spark", "spark_rgb", "spark_alpha", "spark"},
      {"fxmovie 1 fx/spark_rgb.MP4", "fx/spark_rgb", "fx/spark_rgb", "fx/spark_alpha", ""},
      {"fxmovie 1 spark_rgb alpha=none", "spark_rgb", "spark_rgb", "", ""},
      {"fxmovie 1 smoke.webm alpha=Smoke_Mask.ogv", "smoke", "smoke", "Smoke_Mask", ""},
      {"fxmovie 1 _rgb", "_rgb", "_rgb_rgb", "_rgb_alpha", "_rgb"},
      {"fxmovie 1 a.b/rain", "a.b/rain", "a.b/rain_rgb", "a.b/rain_alpha", "a.b/rain"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ASSERT_TRUE(Run(c.line)) << reply;
    EXPECT_EQ(Slot(1).name, c.name);
    std::string colour, alpha, fallback;
    // The slot holds only the stripped name and the alpha setting; the pair is worked out from
    // these.
    FxMovieLayers::ResolveMoviePair(Slot(1), &colour, &alpha, &fallback);
    EXPECT_EQ(colour, c.colour);
    EXPECT_EQ(alpha, c.alpha);
    EXPECT_EQ(fallback, c.fallback);
  }
}

TEST_F(FxMovieLayersTest, FadeInAndAMoveOfTheSameMovieKeepItsSerial) {
  ASSERT_TRUE(Run("fxmovie 1 spark fade=500 layer=cg blend=add z=-3 opacity=150"));
  // A reference into the slot array, so the checks after later commands see the new values.
  const FxMovieSlot& s = Slot(1);
  EXPECT_EQ(s.layer, kFxMovieCg);
  EXPECT_EQ(s.blend, kFxBlendAdd);
  EXPECT_EQ(s.z, -3);
  // Opacity is given in percent and limited to 0 to 100: 150 becomes 1 here, and -5 becomes 0
  // further down. The fade level is kept apart from it.
  EXPECT_EQ(s.opacity, 1.0f);
  EXPECT_EQ(s.fadeLevel, 0.0f);
  EXPECT_TRUE(Fx().anyAnimating);
  // The serial tells a restart from a mere change of settings: it grows when the movie has to
  // start anew and stays when the slot is only placed again.
  const std::uint32_t serial = s.playSerial;
  EXPECT_TRUE(Fx().Tick(250));
  EXPECT_FLOAT_EQ(s.fadeLevel, 0.5f);
  // The tick that finishes the fade still returns true, because it changed the level. Only the
  // next one, with nothing left to animate, returns false.
  EXPECT_TRUE(Fx().Tick(250));
  EXPECT_EQ(s.fadeLevel, 1.0f);
  EXPECT_FALSE(Fx().anyAnimating);
  EXPECT_FALSE(Fx().Tick(16));

  // Same name, only a position: placed again without a restart, and the
  // settings not given go back to their defaults.
  ASSERT_TRUE(Run("fxmovie 1 spark.mp4 x=100"));
  EXPECT_EQ(s.playSerial, serial);
  EXPECT_EQ(s.x, 100.0f);
  EXPECT_EQ(s.layer, kFxMovieChara);
  EXPECT_EQ(s.fadeLevel, 1.0f);
  // Another movie, or the same with another loop flag, restarts the slot.
  ASSERT_TRUE(Run("fxmovie 1 spark loop=0"));
  EXPECT_GT(s.playSerial, serial);
  const std::uint32_t restarted = s.playSerial;
  ASSERT_TRUE(Run("fxmovie 1 rain opacity=-5"));
  EXPECT_GT(s.playSerial, restarted);
  EXPECT_EQ(s.opacity, 0.0f);
  EXPECT_GT(changes, 0);
}

TEST_F(FxMovieLayersTest, StopsFadeOutAndFreeTheSlots) {
  ASSERT_TRUE(Run("fxmovie 1 a"));
  ASSERT_TRUE(Run("fxmovie 2 b"));
  // Without a slot number the stop goes to all slots, and the fade still applies.
  ASSERT_TRUE(Run("fxmovie_stop fade=300"));
  EXPECT_TRUE(Slot(1).stopping && Slot(2).stopping);
  EXPECT_EQ(Slot(1).fadeDurationMs, 300.0f);
  Fx().Tick(150);
  EXPECT_FLOAT_EQ(Slot(2).fadeLevel, 0.5f);
  // stop restarts the fade from where it is; stopAll lets a running one go on.
  Fx().Stop(2, 1000);
  EXPECT_FLOAT_EQ(Slot(2).fadeFrom, 0.5f);
  EXPECT_EQ(Slot(2).fadeElapsedMs, 0.0f);
  Fx().StopAll(5000);
  EXPECT_EQ(Slot(1).fadeDurationMs, 300.0f);
  // Read just before the tick, so that the growth checked below can only come from the tick that
  // frees slot 1.
  const int before = changes;
  // Slot 1 reaches 300 of its 300 ms and is freed. Slot 2 is at 150 of 1000 ms, coming down from
  // 0.5, and so keeps its name.
  Fx().Tick(150);
  EXPECT_TRUE(Slot(1).name.empty());
  EXPECT_EQ(Slot(2).name, "b");
  EXPECT_GT(changes, before);  // the freed slot was told
  // A play of the same movie takes back a slot that is fading out.
  ASSERT_TRUE(Run("fxmovie 2 b fade=100"));
  EXPECT_FALSE(Slot(2).stopping);
  EXPECT_EQ(Slot(2).fadeTo, 1.0f);
  ASSERT_TRUE(Run("fxmovie_stop all fade=0"));
  EXPECT_FALSE(Fx().anyActive);

  // Without a fade the default's fade is used.
  Call("setDefault", {FxText("fade=200")});
  ASSERT_TRUE(Run("fxmovie 3 c"));
  Fx().Tick(100);
  ASSERT_TRUE(Run("fxmovie_stop 3"));
  EXPECT_TRUE(Slot(3).stopping);
  // The full 200 ms, although the fade-in was only halfway when the stop came.
  EXPECT_EQ(Slot(3).fadeDurationMs, 200.0f);
}

TEST_F(FxMovieLayersTest, WithoutGameAnimationsFadesTakeNoTime) {
  UserConfig::Instance().gameAnim = false;
  ASSERT_TRUE(Run("fxmovie 1 a fade=500"));
  EXPECT_EQ(Slot(1).fadeLevel, 1.0f);
  EXPECT_FALSE(Slot(1).fading);
  ASSERT_TRUE(Run("fxmovie_stop 1 fade=300"));
  EXPECT_TRUE(Slot(1).name.empty());
  ASSERT_TRUE(Run("fxmovie 2 b"));
  // Called directly, so the setting is seen to hold without the command handler as well.
  Fx().StopAll(300);
  EXPECT_FALSE(Fx().anyActive);
}

TEST_F(FxMovieLayersTest, MovesStartFromTheFullAreaAndEase) {
  ASSERT_TRUE(Run("fxmovie 1 a"));
  ASSERT_TRUE(Run("fxmovie_move 1 w=640 time=100 ease=1 layer=bg"));
  const FxMovieSlot& s = Slot(1);
  EXPECT_EQ(s.layer, kFxMovieBg);  // at once
  // A slot without a size has 0 for w and h, which means the full area. A move cannot ease from 0,
  // so it starts from 1280 x 720.
  EXPECT_EQ(s.moveFromW, 1280.0f);
  EXPECT_EQ(s.moveFromH, 720.0f);
  EXPECT_EQ(s.moveToW, 640.0f);
  EXPECT_EQ(s.moveToH, 0.0f);  // the height will follow the movie's aspect
  Fx().Tick(50);
  // Halfway through, the eased share is 0.5 x 0.5 = 0.25, so the width is 1280 - 160 = 1120.
  EXPECT_FLOAT_EQ(s.w, 1280.0f - 640.0f * 0.25f);  // quadratic in at t 0.5
  // A second move starts from the first one's target.
  ASSERT_TRUE(Run("fxmovie_move 1 x=10"));
  // No time was given, so the new values hold at once. The width jumps from 1120 to the first
  // move's target of 640, since a setting not named is taken from there.
  EXPECT_FALSE(s.moving);
  EXPECT_EQ(s.w, 640.0f);
  EXPECT_EQ(s.x, 10.0f);
  ASSERT_TRUE(Run("fxmovie_move 1 h=-4 opacity=50"));
  // A negative size is raised to 0, which again means that it follows from the movie.
  EXPECT_EQ(s.h, 0.0f);
  EXPECT_EQ(s.opacity, 0.5f);
}

TEST_F(FxMovieLayersTest, DefaultsAndTheScriptObject) {
  EXPECT_EQ(Call("getDefault", {}).text, "layer=chara blend=normal opacity=100 fade=0 loop=1 z=0");
  // Commas and spaces both separate settings. A position is no default: x=5 is accepted but
  // dropped, and the play below starts at x 0.
  Call("setDefault", {FxText("layer=bg,fade=200 x=5 opacity=12.5")});
  EXPECT_EQ(Call("getDefault", {}).text, "layer=bg blend=normal opacity=12.5 fade=200 loop=1 z=0");
  EXPECT_EQ(Call("play", {FxNum(4), FxText("spark.mp4"), FxText("z=2")}).number, 1);
  EXPECT_EQ(Slot(4).layer, kFxMovieBg);
  EXPECT_EQ(Slot(4).fadeDurationMs, 200.0f);
  EXPECT_EQ(Slot(4).x, 0.0f);
  EXPECT_EQ(Call("isPlaying", {FxNum(4)}).number, 1);
  EXPECT_EQ(Call("getName", {FxNum(4)}).text, "spark");
  EXPECT_EQ(Call("getName", {FxNum(9)}).text, "");
  EXPECT_EQ(Call("move", {FxNum(5), FxText("x=1")}).number, 0);
  // A play without a name is refused and reported as 0.
  EXPECT_EQ(Call("play", {FxNum(5)}).number, 0);
  // Half of the 200 ms fade-in, so the stop that follows has a visible level to fade from.
  Fx().Tick(100);
  Call("stop", {FxNum(4), FxNum(100)});
  EXPECT_EQ(Call("isPlaying", {FxNum(4)}).number, 0);  // fading out counts as stopped
  EXPECT_EQ(Call("getName", {FxNum(4)}).text, "spark");
  Call("resetDefaults", {});
  EXPECT_EQ(Call("getDefault", {}).text, "layer=chara blend=normal opacity=100 fade=0 loop=1 z=0");
  BuiltinValue r;
  // False means that the method is unknown, which is different from a known one returning 0.
  EXPECT_FALSE(Fx().HandleScriptCall("pause", {}, &r));
}

// Builds one slot's entry field by field, so that a test can spoil a single value and leave the
// rest valid. A text is preceded by its length in two bytes, low byte first. Loop, z and the five
// floats are fixed.
std::vector<std::uint8_t> FxBlobEntry(std::uint8_t slot, const std::string& name, std::uint8_t alpha,
                                const std::string& alpha_name, std::uint8_t layer, std::uint8_t blend) {
  std::vector<std::uint8_t> b;
  AppendU8(b, slot);
  AppendText16(b, name);
  AppendU8(b, alpha);
  AppendText16(b, alpha_name);
  AppendU8(b, layer);
  AppendU8(b, blend);
  AppendU8(b, 1);
  AppendU16LE(b, 32768);
  for (float v : {0.0f, 0.0f, 0.0f, 0.0f, 1.0f}) AppendF32LE(b, v);
  return b;
}

// Puts the leading 1 and the entry count before the entries. The count is a single byte and is
// taken from the list, so forms with a wrong count have to be written out by hand.
std::vector<std::uint8_t> FxBlob(std::initializer_list<std::vector<std::uint8_t>> entries) {
  std::vector<std::uint8_t> b = {1, static_cast<std::uint8_t>(entries.size())};
  for (const auto& e : entries) b.insert(b.end(), e.begin(), e.end());
  return b;
}

TEST_F(FxMovieLayersTest, TheSavedFormComesBack) {
  ASSERT_TRUE(Run("fxmovie 2 spark layer=behind blend=multiply z=-40000 loop=0 x=1.5 y=2 w=300 opacity=40"));
  ASSERT_TRUE(Run("fxmovie 5 smoke alpha=smoke_mask h=200"));
  // Saved before any tick, while x is still at its start, so the 70 expected after the restore can
  // only be the move's target.
  ASSERT_TRUE(Run("fxmovie_move 5 x=70 time=1000"));
  ASSERT_TRUE(Run("fxmovie 7 gone"));
  // With 500 ms to go the slot still holds its name when the form is written, and is left out only
  // because it is stopping.
  Fx().Stop(7, 500);
  std::vector<std::uint8_t> blob;
  Fx().WriteBlob(&blob);
  const std::uint32_t serial = Slot(2).playSerial;
  ASSERT_TRUE(Run("fxmovie 1 other"));
  // Spoils the state after saving: the restore has to put x back to 1.5 and empty slot 1, which
  // the form does not contain.
  Slot(2).x = 99;

  ASSERT_TRUE(Fx().RestoreFromBlob(blob.data(), blob.size()));
  EXPECT_TRUE(Slot(1).name.empty());
  EXPECT_TRUE(Slot(7).name.empty());  // stopping slots are not saved
  const FxMovieSlot& a = Slot(2);
  EXPECT_EQ(a.name, "spark");
  EXPECT_EQ(a.playSerial, serial);  // the same movie keeps playing
  EXPECT_EQ(a.layer, kFxMovieBehind);
  EXPECT_EQ(a.blend, kFxBlendMultiply);
  // z is limited on its way through the saved form: -40000 comes back as -32768.
  EXPECT_EQ(a.z, -32768);
  EXPECT_FALSE(a.loop);
  EXPECT_EQ(a.x, 1.5f);
  EXPECT_EQ(a.w, 300.0f);
  EXPECT_EQ(a.h, 0.0f);
  EXPECT_FLOAT_EQ(a.opacity, 0.4f);
  const FxMovieSlot& b = Slot(5);
  EXPECT_EQ(b.alphaMode, kFxAlphaNamed);
  EXPECT_EQ(b.alphaName, "smoke_mask");
  EXPECT_EQ(b.x, 70.0f);  // the move's target
  EXPECT_FALSE(b.moving);
  EXPECT_EQ(b.fadeLevel, 1.0f);
}

TEST_F(FxMovieLayersTest, BadSavedFormsAreRefusedWhole) {
  const std::vector<std::uint8_t> good = FxBlobEntry(3, "fx/spark", 0, "", 2, 0);
  // Most forms put a good entry for slot 3 before the bad one. A reader that applied entries as it
  // went would leave slot 3 filled, which the loop below checks. The bad entries have a slot
  // outside 1 to 8, an alpha, layer or blend value out of range, an empty or escaping name, or
  // alpha 2 without a usable alpha name.
  const std::vector<std::vector<std::uint8_t>> bad = {
      {1},
      {0, 0},
      {1, 9},
      FxBlob({good, FxBlobEntry(0, "a", 0, "", 2, 0)}),
      FxBlob({good, FxBlobEntry(9, "a", 0, "", 2, 0)}),
      FxBlob({good, FxBlobEntry(1, "a", 0, "", 4, 0)}),
      FxBlob({good, FxBlobEntry(1, "a", 0, "", 2, 4)}),
      FxBlob({good, FxBlobEntry(1, "a", 3, "", 2, 0)}),
      FxBlob({good, FxBlobEntry(1, "", 0, "", 2, 0)}),
      FxBlob({good, FxBlobEntry(1, "/etc/a", 0, "", 2, 0)}),
      FxBlob({good, FxBlobEntry(1, "fx/../../a", 0, "", 2, 0)}),
      FxBlob({good, FxBlobEntry(1, "a", 2, "", 2, 0)}),
      FxBlob({good, FxBlobEntry(1, "a", 2, "../m", 2, 0)}),
      {1, 2, 3, 1, 0, 'a'},  // cut inside the first entry
  };
  for (std::size_t i = 0; i < bad.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(Run("fxmovie 1 keep"));
    EXPECT_FALSE(Fx().RestoreFromBlob(bad[i].data(), bad[i].size()));
    EXPECT_EQ(Slot(1).name, "keep");
    EXPECT_TRUE(Slot(3).name.empty());
  }
  // The same good entry is accepted on its own, so the refusals above come from what followed it.
  // The restore also empties slot 1, which the form does not name.
  const std::vector<std::uint8_t> ok = FxBlob({good});
  EXPECT_TRUE(Fx().RestoreFromBlob(ok.data(), ok.size()));
  EXPECT_EQ(Slot(3).name, "fx/spark");
  EXPECT_TRUE(Slot(1).name.empty());
}

// The saved visual state carries the block; a refused or missing one stops
// every slot at once.
TEST_F(FxMovieLayersTest, TheLayerStateCarriesTheBlock) {
  ASSERT_TRUE(Run("fxmovie 4 spark"));
  EXPECT_TRUE(HasLayerStateToSave());
  const std::vector<std::uint8_t> state = WriteLayerState();
  // Empties the movie slots too, so what is found in slot 4 afterwards came from the saved bytes.
  ResetLayerState();
  EXPECT_FALSE(Fx().anyActive);
  ASSERT_TRUE(ReadLayerState(state.data(), state.size()));
  EXPECT_EQ(Slot(4).name, "spark");

  // Leaves slot 4 in the middle of a fade-out, and the loop adds slot 2 in a fade-in. Both must be
  // gone right after the read, without a tick.
  ASSERT_TRUE(Run("fxmovie_stop 4 fade=400"));
  for (const std::vector<std::uint8_t>& block : {FxBlob({FxBlobEntry(0, "a", 0, "", 2, 0)}),
                                                 FxBlob({FxBlobEntry(1, "a", 0, "", 4, 0)})}) {
    torvex_test::Msk1Payload p;
    p.fxState = std::string(block.begin(), block.end());
    const std::string bytes = torvex_test::WriteMsk1(p);
    ASSERT_TRUE(Run("fxmovie 2 b fade=400"));
    // Still true: a refused movie block does not make the rest of the state fail.
    ASSERT_TRUE(ReadLayerState(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    EXPECT_FALSE(Fx().anyActive);
  }
}

TEST(FxMovieDrawing, FramePlacement) {
  struct Case {
    float x, y, w, h;
    int width, height;
    FxMovieRect want;
  };
  // With both sizes given, the movie's own size does not matter. With one, the other follows the
  // aspect: 640 x 1080 / 1920 = 360. With neither, the frame is fitted into 1280 x 720 and
  // centred, and x and y shift it from there: a 1280 x 360 movie has 180 above it, and y 40 makes
  // that 220.
  const Case cases[] = {
      {10, 20, 300, 200, 64, 64, {10, 20, 300, 200}},
      {0, 0, 640, 0, 1920, 1080, {0, 0, 640, 360}},
      {5, 6, 0, 100, 200, 100, {5, 6, 200, 100}},
      {0, 0, 0, 0, 640, 640, {280, 0, 720, 720}},
      {-30, 40, 0, 0, 1280, 360, {-30, 220, 1280, 360}},
      {0, 0, 100, 0, 0, 0, {0, 0, 100, 100}},  // no frame size yet: square
  };
  for (const Case& c : cases) {
    FxMovieDraw d;
    d.x = c.x, d.y = c.y, d.w = c.w, d.h = c.h, d.width = c.width, d.height = c.height;
    const FxMovieRect r = PlaceFxMovieFrame(d);
    SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " of " << c.width << "x" << c.height);
    EXPECT_FLOAT_EQ(r.x, c.want.x);
    EXPECT_FLOAT_EQ(r.y, c.want.y);
    EXPECT_FLOAT_EQ(r.w, c.want.w);
    EXPECT_FLOAT_EQ(r.h, c.want.h);
  }
}

// Each pass draws its own layer's movies over what it drew, by z and then
// in the order they started, with the blend as the sprite's blend mode.
TEST(FxMovieDrawing, PassesDrawTheirSlotsInOrder) {
  auto& cache = GetFxMovieDrawCache();
  // The cache is shared by the whole program, so it is cleared here and again at the end.
  cache = {};
  const auto put = [&](int i, std::uint8_t layer, std::uint8_t blend, int z, std::uint32_t order, float alpha) {
    FxMovieDraw& d = cache[static_cast<std::size_t>(i)];
    // The values go in by member order, so a change to the struct's order must be followed here.
    // The texture is 100 + i, which lets the checks below tell which slot a sprite came from. No
    // size is set, so the 16:9 frame fills the area.
    d = FxMovieDraw{true, layer, blend, z, order, alpha, 0, 0, 0, 0, 100 + i, 64, 36};
  };
  // Slots 0 and 2 share z 5, so their start order decides: 2 started first and is drawn first.
  // Slot 1 with z -1 comes before both, which gives textures 101, 102, 100.
  put(0, 2, 1, 5, 1, 1.0f);
  put(1, 2, 2, -1, 2, 0.5f);
  put(2, 2, 3, 5, 0, 0.25f);
  put(3, 2, 0, 0, 3, 0.0f);  // nothing to see
  put(4, 0, 0, 0, 4, 1.0f);
  put(5, 3, 0, 0, 5, 1.0f);
  cache[5].texture = 0;  // no frame yet
  std::vector<SystemUiSprite> list;
  CompositionFrame f = BeginCompositionFrame(&list, 1280, 720, 0, 0, 0, 1, 0);
  DrawMovieAndMaskPass(f, 2);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].textureId, 101);
  // The sprite's blend numbers are not the movie's: 1 becomes 2, 2 becomes 4 and 3 stays 3.
  EXPECT_EQ(list[0].blendMode, 4);
  EXPECT_FLOAT_EQ(list[0].opacity, 0.5f);
  EXPECT_EQ(list[1].textureId, 102);
  EXPECT_EQ(list[1].blendMode, 3);
  EXPECT_EQ(list[2].textureId, 100);
  EXPECT_EQ(list[2].blendMode, 2);
  EXPECT_EQ(list[2].width, 1280);
  EXPECT_EQ(list[2].height, 720);
  // The frame keeps pointing at this list and passes append to it, so it is emptied between
  // passes.
  list.clear();
  DrawMovieAndMaskPass(f, 0);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].textureId, 104);
  list.clear();
  DrawMovieAndMaskPass(f, 3);
  EXPECT_TRUE(list.empty());
  cache = {};
}

}  // namespace
}  // namespace torvex
