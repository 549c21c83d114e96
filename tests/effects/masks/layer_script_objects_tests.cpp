/*
 * Calls the script objects Mask, MovieLayer, FxMovie, Filter and Cutin by name through
 * CallLayerScriptObject, then checks the answer and the global layer records behind it. The
 * fixture puts those records back to their defaults around a test and installs the extension that
 * answers for Filter and Cutin. Two outcomes are kept apart: whether the binder took the call,
 * left in `handled`, and the value a known method gave, where 0 can mean a refusal. Inside a test
 * the records carry over from call to call, so later lines depend on what earlier ones set, moved
 * or cleared.
 */
#include "runtime/effects/masks/layer_script_objects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/debug_output.h"
#include "runtime/effects/effect_commands.h"
#include "runtime/effects/filter_cutin_objects.h"
#include "runtime/effects/layers/fx_movie_layers.h"
#include "runtime/effects/movie_layers.h"
#include "runtime/render/cutin_filter_state.h"
#include "runtime/render/mask_layers.h"

namespace torvex {
namespace {

BuiltinValue N(double v) { return BuiltinValue::Number(v); }
BuiltinValue T(std::string v) { return BuiltinValue::Text(std::move(v)); }

class LayerScriptObjectTest : public ::testing::Test {
 protected:
  // Filter and Cutin are reached through this pair of functions; without it the binder does not
  // know either name.
  void SetUp() override {
    Reset();
    SetLayerScriptExtension(&IsFilterOrCutinObject, &FilterCutinObjects::Call);
  }
  // The extension outlives the fixture object, so it is taken out again by a pair of null
  // pointers.
  void TearDown() override {
    Reset();
    SetLayerScriptExtension(nullptr, nullptr);
  }
  // The records are replaced by default-constructed ones, so references to them stay valid but see
  // the new contents. The hook is set after that; it makes clearing mask n also stop the movie
  // layer that plays into mask n.
  static void Reset() {
    GetMaskLayers() = MaskLayers{};
    GetMovieLayers() = MovieLayerRecord{};
    FxMovieLayers::Instance().ResetForTest();
    GetFilterState() = FilterSlotState{};
    GetCutInState() = CutInState{};
    SetMaskClearedHook([](int n) { MovieLayers::Stop(kMovieMask, n); });
  }
  // The call's value; `handled` says whether the binder took it.
  BuiltinValue Call(std::string_view object, std::string_view method, const BuiltinArgs& args) {
    // If the binder leaves the call alone, the returned value says nothing. `handled` is
    // overwritten by the next call, so it has to be checked before that.
    BuiltinValue result;
    handled = CallLayerScriptObject(object, method, args, &result);
    return result;
  }
  // Checks that the call was taken and that the answer is not text, so a 0 from here is the
  // method's own answer and not an unknown name. It uses EXPECT because the fatal ASSERT forms do
  // not compile in a function that returns a value.
  double Number(std::string_view object, std::string_view method, const BuiltinArgs& args) {
    const BuiltinValue v = Call(object, method, args);
    EXPECT_TRUE(handled) << object << "." << method;
    EXPECT_FALSE(v.isText) << object << "." << method;
    return v.number;
  }
  // Masks count from 1 and the array from 0: mask 3 is slots[2]. n is not checked here.
  static const MaskSlot& Slot(int n) { return GetMaskLayers().slots[static_cast<std::size_t>(n - 1)]; }
  bool handled = false;
};

TEST_F(LayerScriptObjectTest, ObjectNamesMatchExactly) {
  for (const char* name : {"Mask", "MovieLayer", "FxMovie", "Filter", "Cutin"}) EXPECT_TRUE(IsLayerScriptObject(name));
  for (const char* name : {"mask", "Emote", "filter", ""}) EXPECT_FALSE(IsLayerScriptObject(name));
  // Method names are case-sensitive too. An unknown object or method leaves the call unhandled,
  // which is a different outcome from a 0.
  Call("Mask", "Image", {N(1), T("a.png")});
  EXPECT_FALSE(handled);
  Call("Mask", "nothing", {});
  EXPECT_FALSE(handled);
  Call("Other", "image", {});
  EXPECT_FALSE(handled);
  // Taking the extension away in mid-test shows that Filter is known through it alone; TearDown
  // may then remove it a second time.
  SetLayerScriptExtension(nullptr, nullptr);
  EXPECT_FALSE(IsLayerScriptObject("Filter"));
  Call("Filter", "set", {N(1)});
  EXPECT_FALSE(handled);
}

TEST_F(LayerScriptObjectTest, MaskNumbersThatAreNotFiniteAnswerZero) {
  // The store would refuse these without a word; the method says 0 and logs
  // the line its scenario command answers with.
  const double nan = std::nan("");
  const double inf = std::numeric_limits<double>::infinity();
  // `line` is compared with the whole captured text, newline included, so a second message or a
  // missing one fails the case.
  struct Case {
    const char* method;
    BuiltinArgs args;
    const char* line;
  } cases[] = {
      {"shape", {N(1), T("circle"), N(nan), N(0), N(100), N(100)}, "mask_shape: 数として使えない値があります\n"},
      {"shape", {N(1), T("rect"), N(0), N(0), N(inf), N(100)}, "mask_shape: 数として使えない値があります\n"},
      {"shape", {N(1), T("round"), N(0), N(0), N(100), N(100), N(nan)}, "mask_shape: 数として使えない値があります\n"},
      {"image", {N(1), T("a.png"), N(0), N(nan), N(100), N(100)}, "mask_image: 数として使えない値があります\n"},
      {"polygon", {N(1), T("0,0 100,0 50,80"), N(nan)}, "mask_polygon: 数として使えない値があります\n"},
  };
  for (const Case& c : cases) {
    // A fresh capture for each case keeps the previous case's line out of the comparison.
    DebugCapture capture;
    EXPECT_EQ(Number("Mask", c.method, c.args), 0) << c.method;
    EXPECT_EQ(capture.Text(), c.line) << c.method;
    // The cases share mask 1, so one that set it despite the bad number would show here.
    EXPECT_FALSE(GetMaskLayers().IsActive(1)) << c.method;
  }
  // The first case again with a finite x: it succeeds, so the 0 above came from the value and not
  // from the argument layout.
  EXPECT_EQ(Number("Mask", "shape", {N(1), T("circle"), N(0), N(0), N(100), N(100)}), 1);
  EXPECT_TRUE(GetMaskLayers().IsActive(1));
}

TEST_F(LayerScriptObjectTest, MaskMethods) {
  // Fewer than six arguments: the full screen, the 100 is not read.
  EXPECT_EQ(Number("Mask", "image", {N(1), T("a.png"), N(100)}), 1);
  EXPECT_EQ(Slot(1).kind, MaskKind::Image);
  EXPECT_EQ(Slot(1).geometry.x, 0);
  EXPECT_EQ(Slot(1).geometry.w, 1280);
  // The long form is number, file, x, y, w, h, channel, invert, level. The text "300" is read as
  // the number 300, and "alpha" gives channel 1.
  EXPECT_EQ(Number("Mask", "image", {N(2), T("b.png"), N(10), N(20), T("300"), N(40), T("alpha"), N(1), T("cg")}), 1);
  EXPECT_EQ(Slot(2).geometry.x, 10);
  EXPECT_EQ(Slot(2).geometry.w, 300);
  EXPECT_EQ(Slot(2).channel, 1);
  EXPECT_EQ(Slot(2).invert, 1);
  EXPECT_EQ(Slot(2).level, MaskLevel::Cg);
  // A path that climbs out with ".." is refused, and slot 3 stays unused for the shape calls that
  // follow.
  EXPECT_EQ(Number("Mask", "image", {N(3), T("../a.png")}), 0);
  EXPECT_FALSE(GetMaskLayers().IsActive(3));

  // Shape names are not lower-cased here.
  EXPECT_EQ(Number("Mask", "shape", {N(3), T("Circle")}), 0);
  EXPECT_EQ(Number("Mask", "shape", {N(3)}), 0);
  EXPECT_FALSE(GetMaskLayers().IsActive(3));
  // After the rectangle come radius 5, softness 6, the invert flag and the level; "stand" stands
  // for MaskLevel::Character.
  EXPECT_EQ(Number("Mask", "shape", {N(3), T("round"), N(1), N(2), N(3), N(4), N(5), N(6), N(1), T("stand")}), 1);
  EXPECT_EQ(Slot(3).shape, MaskShape::Round);
  EXPECT_EQ(Slot(3).radius, 5);
  EXPECT_EQ(Slot(3).soft, 6);
  EXPECT_EQ(Slot(3).level, MaskLevel::Character);

  // Two points enclose no area, so the call answers 0; the third point in the next line makes it
  // valid.
  EXPECT_EQ(Number("Mask", "polygon", {N(4), T("0,0 100,0")}), 0);
  EXPECT_EQ(Number("Mask", "polygon", {N(4), T("0,0 100,0 50,80"), N(2)}), 1);
  EXPECT_EQ(Slot(4).points.size(), 3u);

  // Argument 2 of video is the invert flag; the loop flag is argument 4.
  EXPECT_EQ(Number("Mask", "video", {N(5), T("mv/mask.mp4"), N(1)}), 1);
  EXPECT_EQ(Slot(5).kind, MaskKind::Video);
  EXPECT_EQ(Slot(5).invert, 1);
  EXPECT_EQ(Slot(5).loop, 0);
  EXPECT_EQ(Number("Mask", "video", {N(6), T("/abs.mp4")}), 0);

  // The argument count picks the mode: with number and name alone the item is fitted, with a
  // rectangle after them it is placed there.
  EXPECT_EQ(Number("Mask", "add", {N(1), T("p.png")}), 1);
  EXPECT_EQ(Number("Mask", "add", {N(1), T("q.png"), N(5), N(6), N(7), N(8)}), 1);
  // The position may be a word or a number: "left" becomes x = 213.33, which is 1280 / 6, while
  // 500 is taken as it is.
  EXPECT_EQ(Number("Mask", "addStand", {N(1), T("hero"), T("left")}), 1);
  EXPECT_EQ(Number("Mask", "addStand", {N(1), T("hero"), N(500)}), 1);
  ASSERT_EQ(Slot(1).items.size(), 4u);
  EXPECT_EQ(Slot(1).items[0].mode, kMaskItemFit);
  EXPECT_EQ(Slot(1).items[1].mode, kMaskItemRect);
  EXPECT_EQ(Slot(1).items[1].h, 8);
  EXPECT_FLOAT_EQ(Slot(1).items[2].x, 213.33333f);
  EXPECT_EQ(Slot(1).items[3].x, 500);
  // The items go but the mask stays active, as the moves below need: mask 7, which was not set up,
  // answers 0 to the same method.
  EXPECT_EQ(Number("Mask", "clearItems", {N(1)}), 1);
  EXPECT_TRUE(Slot(1).items.empty());

  EXPECT_EQ(Number("Mask", "move", {N(7), N(300)}), 0);
  // Target x, y, w, h, rotation and opacity come first, then the time of 500 ms and the easing.
  EXPECT_EQ(Number("Mask", "move", {N(1), N(300), N(0), N(1280), N(720), N(0), N(1), N(500), N(3)}), 1);
  EXPECT_EQ(Number("Mask", "isMoving", {N(1)}), 1);
  // With x alone the other values come from the running move's target, so the width remains 1280.
  // No time is given, so the mask is at x = 100 at once and isMoving drops to 0.
  EXPECT_EQ(Number("Mask", "move", {N(1), N(100)}), 1);  // from the running move's target
  EXPECT_EQ(Slot(1).geometry.x, 100);
  EXPECT_EQ(Slot(1).geometry.w, 1280);
  EXPECT_EQ(Number("Mask", "isMoving", {N(1)}), 0);
  // A huge time is one minute, so the move still ends.
  EXPECT_EQ(Number("Mask", "move", {N(1), N(0), N(0), N(1280), N(720), N(0), N(1), N(1e30), N(0)}), 1);
  EXPECT_FLOAT_EQ(Slot(1).moveDurationMs, 60000.0f);
  EXPECT_EQ(Number("Mask", "move", {N(1), N(0), N(0), N(1280), N(720), N(0), N(1), T("inf"), N(0)}), 1);
  EXPECT_FLOAT_EQ(Slot(1).moveDurationMs, 60000.0f);
  // One tick of exactly the capped 60000 ms is enough to finish the move.
  GetMaskLayers().Tick(60000);
  EXPECT_EQ(Number("Mask", "isMoving", {N(1)}), 0);

  // Kind names are matched by case: "sprite" binds, "Sprite" answers 0.
  EXPECT_EQ(Number("Mask", "bind", {N(1), T("sprite"), N(3)}), 1);
  EXPECT_EQ(Number("Mask", "bind", {N(1), T("Sprite"), N(4)}), 0);
  EXPECT_EQ(GetMaskLayers().GetBinding(MaskBindKind::Sprite, 3), 1);
  // unbind takes the kind and its number but no mask number; GetBinding then gives 0, meaning no
  // mask.
  EXPECT_EQ(Number("Mask", "unbind", {T("sprite"), N(3)}), 1);
  EXPECT_EQ(GetMaskLayers().GetBinding(MaskBindKind::Sprite, 3), 0);
  EXPECT_EQ(Number("Mask", "unbind", {T("event"), N(3)}), 0);

  EXPECT_EQ(Number("Mask", "exists", {N(2)}), 1);
  EXPECT_EQ(Number("Mask", "clear", {N(2)}), 1);
  EXPECT_EQ(Number("Mask", "exists", {N(2)}), 0);
  EXPECT_EQ(Number("Mask", "clearAll", {}), 1);
  EXPECT_FALSE(GetMaskLayers().anyActive);
}

TEST_F(LayerScriptObjectTest, MovieLayerMethods) {
  // Four refusals: a target that play does not take, an empty name, an unknown target and a path
  // with "..". None may leave a layer behind, so getName for bg still answers, with empty text.
  EXPECT_EQ(Number("MovieLayer", "play", {T("op.mp4"), T("front")}), 0);
  EXPECT_EQ(Number("MovieLayer", "play", {T(""), T("bg")}), 0);
  EXPECT_EQ(Number("MovieLayer", "play", {T("op.mp4"), T("floor")}), 0);
  EXPECT_EQ(Number("MovieLayer", "play", {T("../op.mp4"), T("bg")}), 0);
  const BuiltinValue none = Call("MovieLayer", "getName", {T("bg")});
  EXPECT_TRUE(none.isText);
  EXPECT_EQ(none.text, "");
  // Loop flag, volume and rectangle follow the target. The volume 250 is limited to 100.
  EXPECT_EQ(Number("MovieLayer", "play", {T("water.mp4"), T("bg"), N(0), N(250), N(1), N(2), N(3), N(4)}), 1);
  const MovieLayer& bg = GetMovieLayers().layers[0];
  EXPECT_EQ(bg.loop, 0);
  EXPECT_EQ(bg.volume, 100);
  EXPECT_EQ(bg.h, 4);
  EXPECT_EQ(Call("MovieLayer", "getName", {T("bg")}).text, "water.mp4");
  // Together with bg these fill the four layers, which is why mask:5 finds no room. The target is
  // read without regard to case, unlike object names.
  EXPECT_EQ(Number("MovieLayer", "play", {T("a.mp4"), T("behind")}), 1);
  EXPECT_EQ(Number("MovieLayer", "play", {T("b.mp4"), T("MASK:3")}), 1);
  EXPECT_EQ(Number("MovieLayer", "play", {T("c.mp4"), T("mask:4")}), 1);
  EXPECT_EQ(Number("MovieLayer", "play", {T("d.mp4"), T("mask:5")}), 0);  // four are taken
  EXPECT_EQ(Number("MovieLayer", "setVolume", {T("mask:3"), N(40)}), 1);
  // The layers were filled in the order played, so mask:3, the third one, is layers[2].
  EXPECT_EQ(GetMovieLayers().layers[2].volume, 40);
  EXPECT_EQ(Number("MovieLayer", "isPlaying", {T("behind")}), 1);
  EXPECT_EQ(Number("MovieLayer", "isPlaying", {T("front")}), 0);
  EXPECT_EQ(Number("MovieLayer", "stop", {T("behind")}), 1);
  EXPECT_EQ(Number("MovieLayer", "isPlaying", {T("behind")}), 0);
  // Without a target, stop ends the layers still running: bg and both mask movies.
  EXPECT_EQ(Number("MovieLayer", "stop", {}), 1);
  EXPECT_FALSE(GetMovieLayers().anyActive);
  EXPECT_EQ(MovieLayers::Find(kMovieBg, 0), -1);
}

TEST_F(LayerScriptObjectTest, FilterMethodsAnswerAtOnce) {
  // The filter counts as enabled as soon as set returns, even with ms=800 among its options.
  EXPECT_EQ(Number("Filter", "set", {N(2), T("target=bg preset=old ms=800")}), 1);
  const FilterState& two = GetFilterState().slots[1];
  EXPECT_TRUE(two.enabled);
  EXPECT_EQ(two.targetKind, 2);
  EXPECT_EQ(Number("Filter", "set", {N(9), T("blur=3")}), 0);
  // Options may be parted by several spaces or a tab; dark and blur are both read back below.
  EXPECT_EQ(Number("Filter", "set", {N(1), T("dark=30  blur=4\tglitch=2")}), 1);
  EXPECT_EQ(Number("Filter", "get", {N(1), T("DARK")}), 30);
  EXPECT_EQ(Number("Filter", "get", {N(1), T("blur")}), 4);
  // A value name that get does not know leaves the call unhandled instead of answering 0, which
  // would look like a real setting.
  Call("Filter", "get", {N(1), T("tint")});
  EXPECT_FALSE(handled);
  EXPECT_EQ(Number("Filter", "set", {N(3), T("target=chara:2 mono=100")}), 1);
  // The target is given back in the form set accepts; slot 4, which was not set, gives empty text.
  EXPECT_EQ(Call("Filter", "getTarget", {N(3)}).text, "chara:2");
  EXPECT_EQ(Call("Filter", "getTarget", {N(2)}).text, "bg");
  EXPECT_EQ(Call("Filter", "getTarget", {N(4)}).text, "");
  EXPECT_EQ(Number("Filter", "isActive", {N(4)}), 0);
  EXPECT_EQ(Number("Filter", "isActive", {N(3)}), 1);
  // Without a slot number, isActive asks whether some slot is active.
  EXPECT_EQ(Number("Filter", "isActive", {}), 1);
  // With a time the clear merely starts a fade, so slot 1 is still there and marked as fading. The
  // clear without arguments ends the fading slot and the others at once.
  EXPECT_EQ(Number("Filter", "clear", {N(1), N(500)}), 1);
  EXPECT_TRUE(GetFilterState().slots[0].fading);
  EXPECT_EQ(Number("Filter", "clear", {}), 1);
  EXPECT_EQ(Number("Filter", "isActive", {}), 0);
}

TEST_F(LayerScriptObjectTest, CutinMethods) {
  const CutInState& state = GetCutInState();
  EXPECT_EQ(Number("Cutin", "show", {N(3), T("face.png"), T("in=right ms=200")}), 1);
  EXPECT_TRUE(state.slots[2].active);
  EXPECT_EQ(state.slots[2].in_kind, 3);
  EXPECT_EQ(Number("Cutin", "show", {N(4), T("../face.png")}), 0);
  // Both pictures come in one text, parted by a space; a single name is refused.
  EXPECT_EQ(Number("Cutin", "split", {N(1), T("a.png")}), 0);
  EXPECT_EQ(Number("Cutin", "split", {N(1), T("a.png b.png"), T("angle=20")}), 1);
  // A split takes two slots, so isShown is true for cut-in 2 although the call named 1.
  EXPECT_TRUE(state.slots[0].active && state.slots[1].active);
  EXPECT_EQ(Number("Cutin", "isShown", {N(2)}), 1);
  EXPECT_EQ(Number("Cutin", "isShown", {N(9)}), 0);

  // Every cut-in goes at once; a divider still fading keeps isShown true.
  EXPECT_EQ(Number("Cutin", "hide", {N(0), T("out=none")}), 1);
  EXPECT_TRUE(std::none_of(state.slots.begin(), state.slots.end(), [](const CutInSlot& s) { return s.active; }));
  const bool line_left =
      std::any_of(state.splits.begin(), state.splits.end(), [](const CutInSplitEntry& l) { return l.active; });
  // Without a remaining divider the next line would prove nothing, so the test stops here if there
  // is none.
  ASSERT_TRUE(line_left);
  EXPECT_EQ(Number("Cutin", "isShown", {}), 1);
  // finish also drops the divider, after which nothing counts as shown.
  EXPECT_EQ(Number("Cutin", "finish", {}), 1);
  EXPECT_EQ(Number("Cutin", "isShown", {}), 0);
}

TEST_F(LayerScriptObjectTest, FxMovieCallsReachItsLayers) {
  EXPECT_EQ(Number("FxMovie", "play", {N(1), T("fx.mp4")}), 1);
  // The slot keeps the name without its extension: "fx.mp4" is stored as "fx".
  EXPECT_EQ(FxMovieLayers::Instance().slots[0].name, "fx");
  BuiltinValue r;
  // Called directly, because Number would itself report a failure for an unhandled method.
  EXPECT_FALSE(CallLayerScriptObject("FxMovie", "rewind", {}, &r));
}

}  // namespace
}  // namespace torvex
