// The built-in transition types and the evaluation of a time line.
#include <gtest/gtest.h>

#include "runtime/api/host/view_and_settings.h"
#include "runtime/effects/fx_items.h"
#include "runtime/scenario/transitions/eyecatch_play.h"
#include "runtime/scenario/transitions/scene_trans_definition.h"

namespace torvex {
namespace {

// One row of what a built-in type must build: its layer pictures in order, the number of keys on
// each track of the group, the rules of the group's wipes (in, then out), and the camera's zoom
// and turn.
struct PatternCase {
  const char* type;
  const char* options;  // one "key=value" or empty
  std::vector<std::string> pictures;
  std::size_t alpha_keys, x_keys, y_keys, scale_keys;
  std::vector<std::string> wipes;
  double zoom, turn;
};

SceneTransParams ParamsFor(const char* type, const char* option) {
  SceneTransParams p;
  std::vector<std::string> args{type};
  // An empty option is left out, since an empty argument would be parsed as one.
  if (*option != '\0') args.emplace_back(option);
  std::string error;
  int index = 0;
  EXPECT_TRUE(ParseSceneTransArgs(0, args, SceneTransDefaults(), p, error, index)) << error;
  return p;
}

TEST(BuiltinPatterns, EveryTypeBuildsItsKeysAndWipes) {
  const std::vector<std::string> black{"@fill_000000"};
  const PatternCase cases[] = {
      {"fade", "", black, 2, 0, 0, 0, {}, 1.0, 0},
      {"zoom", "", {"@fill_FFFFFF"}, 2, 0, 0, 0, {}, 1.6, 0},
      {"rotate", "dir=left", {"@fill_FFFFFF"}, 2, 0, 0, 0, {}, 1.65, -20},
      {"lines", "", {"@fill_101A30", "@lines_FFFFFF"}, 2, 0, 0, 2, {}, 1.0, 0},
      {"speed", "dir=right", {"@fill_000000", "@speed_FFFFFF"}, 0, 0, 0, 0, {"@speed_right", "@speed_right"}, 1, 0},
      {"slide", "", black, 0, 2, 0, 0, {}, 1, 0},
      {"vslide", "dir=down", black, 0, 0, 2, 0, {}, 1, 0},
      {"shutter", "", black, 0, 0, 0, 0, {"@shutter", "@shutter_r"}, 1, 0},
      {"hshutter", "", black, 0, 0, 0, 0, {"@hshutter", "@hshutter_r"}, 1, 0},
      {"iris", "color=336699", {"@fill_336699"}, 0, 0, 0, 0, {"@iris", "@iris_r"}, 1, 0},
      {"diamond", "", black, 0, 0, 0, 0, {"@diamond", "@diamond_r"}, 1, 0},
      {"cross", "", black, 0, 0, 0, 0, {"@cross", "@cross"}, 1, 0},
      {"clock", "", black, 0, 0, 0, 0, {"@clock", "@clock"}, 1, 0},
      {"blinds", "", black, 0, 0, 0, 0, {"@blinds_10", "@blinds_10"}, 1, 0},
      {"vblinds", "", black, 0, 0, 0, 0, {"@vblinds_16", "@vblinds_16"}, 1, 0},
      {"shatter", "count=5", black, 0, 0, 0, 0, {"@shatter_5", "@shatter_5"}, 1, 0},
      {"wipe", "dir=up", black, 0, 0, 0, 0, {"@wipe_up", "@wipe_up"}, 1, 0},
      {"rule", "rule=r/a", black, 0, 0, 0, 0, {"r/a", "r/a"}, 1, 0},
  };
  for (const PatternCase& c : cases) {
    SCOPED_TRACE(c.type);
    SceneTransDefinition def;
    std::string error;
    ASSERT_TRUE(BuildBuiltinTransition(ParamsFor(c.type, c.options), false, def, error)) << error;
    const EyecatchDefinition& ec = def.eyecatch;
    std::vector<std::string> pictures;
    for (const auto& part : ec.parts) pictures.push_back(part.picture);
    EXPECT_EQ(pictures, c.pictures);
    EXPECT_EQ(ec.group.alpha.keys.size(), c.alpha_keys);
    EXPECT_EQ(ec.group.x.keys.size(), c.x_keys);
    EXPECT_EQ(ec.group.y.keys.size(), c.y_keys);
    EXPECT_EQ(ec.group.scale.keys.size(), c.scale_keys);
    std::vector<std::string> wipes;
    for (const auto& w : ec.group.wipes) wipes.push_back(w.rule);
    EXPECT_EQ(wipes, c.wipes);
    EXPECT_DOUBLE_EQ(def.camera_zoom, c.zoom);
    EXPECT_DOUBLE_EQ(def.camera_turn, c.turn);
    // The sum is way in, hold and way out: 2200 ms for most types, 1900 for lines, which has
    // shorter default times. The cover time is the end of the way in.
    EXPECT_EQ(ec.length, std::string(c.type) == "lines" ? 300 + 1200 + 400 : 500 + 1200 + 500);
    EXPECT_EQ(def.cover, std::string(c.type) == "lines" ? 300 : 500);
  }
  SceneTransDefinition def;
  std::string error;
  // This type has no picture to fall back on, so leaving out rule= is an error.
  EXPECT_FALSE(BuildBuiltinTransition(ParamsFor("rule", ""), false, def, error));
  EXPECT_EQ(error, "型 rule には rule=ルール画像 が要ります");
  SceneTransParams p;
  p.type = "nope";
  EXPECT_FALSE(BuildBuiltinTransition(p, false, def, error));
  EXPECT_EQ(error, "組み込みの型ではありません: nope");
}

TEST(BuiltinPatterns, TimingEdges) {
  SceneTransDefinition def;
  std::string error;
  // fade with in 0: fully covered from the start.
  ASSERT_TRUE(BuildBuiltinTransition(ParamsFor("fade", "in=0"), false, def, error));
  std::vector<LayerState> states;
  def.Evaluate(0, states);
  EXPECT_DOUBLE_EQ(states[0].alpha, 1.0);
  // slide with in 0 keeps a 0 → 0 key before the out key.
  ASSERT_TRUE(BuildBuiltinTransition(ParamsFor("slide", "in=0"), false, def, error));
  ASSERT_EQ(def.eyecatch.group.x.keys.size(), 2u);
  EXPECT_EQ(def.eyecatch.group.x.keys[0].end_ms, 0);
  // Half: length in + out, caption fades in during the last 200 ms of in.
  ASSERT_TRUE(BuildBuiltinTransition(ParamsFor("fade", "text=Hi"), true, def, error));
  // The half form has no 1200 ms hold: 500 in and 500 out meet at 500.
  EXPECT_EQ(def.eyecatch.length, 1000);
  EXPECT_EQ(def.eyecatch.out, 500);
  // This reference points into def, so it must not be used after the next build refills def.
  const EyecatchTrack& caption = def.eyecatch.parts.back().alpha;
  ASSERT_EQ(caption.keys.size(), 3u);
  EXPECT_EQ(caption.keys[1].start_ms, 300);
  // 166 is 500 / 3 in whole milliseconds, so the caption is gone well before the picture.
  EXPECT_EQ(caption.keys[2].end_ms, 500 + 166);
  // zoom: the base picture starts scaled; the camera factor is 1 during the hold.
  ASSERT_TRUE(BuildBuiltinTransition(ParamsFor("zoom", ""), false, def, error));
  EXPECT_DOUBLE_EQ(def.eyecatch.parts[0].scale.keys[0].start_value, 2.2);
  // The camera tween is global, so it is set to a known state before the test and again at its
  // end.
  GetCameraTween() = CameraTween{};
  def.Apply({}, 1000);
  EXPECT_FLOAT_EQ(GetCameraTween().zoom, 1.0f);
  def.Apply({}, 250);
  // Time 250 is half of the 500 ms way in, and the easing squares it: 0.5 * 0.5 = 0.25 of the
  // extra zoom of 0.6.
  EXPECT_FLOAT_EQ(GetCameraTween().zoom, 1.0f + 0.6f * 0.25f);
  EXPECT_TRUE(RestoreCameraAfterCover());
  EXPECT_FLOAT_EQ(GetCameraTween().zoom, 1.0f);
  // The saved camera is given back once; a second call has nothing to restore and says so.
  EXPECT_FALSE(RestoreCameraAfterCover());
  // A camera still gliding when the cover starts is given back where it was
  // going, not frozen halfway.
  GetCameraTween() = CameraTween{};
  GetCameraTween().active = true;
  GetCameraTween().targetX = 300.0f;
  GetCameraTween().targetZoom = 1.5f;
  def.Apply({}, 250);
  EXPECT_TRUE(RestoreCameraAfterCover());
  EXPECT_FLOAT_EQ(GetCameraTween().x, 300.0f);
  EXPECT_FLOAT_EQ(GetCameraTween().zoom, 1.5f);
  GetCameraTween() = CameraTween{};
}

TEST(BuiltinPatterns, TracksWipesAndApply) {
  // A track without keys gives its base value at any time; once keys exist, the base no longer
  // shows.
  EyecatchTrack track{5.0, {}};
  EXPECT_DOUBLE_EQ(track.ValueAt(10), 5.0);
  track.AddKey(100, 200, 1, 3, 0);
  track.AddKey(300, 400, 7, 9, 0);
  EXPECT_DOUBLE_EQ(track.ValueAt(0), 1.0);    // before the first key: its start value
  // Halfway through the first key, from 1 to 3, the linear curve gives 2.
  EXPECT_DOUBLE_EQ(track.ValueAt(150), 2.0);
  EXPECT_DOUBLE_EQ(track.ValueAt(250), 3.0);  // between keys
  EXPECT_DOUBLE_EQ(track.ValueAt(999), 9.0);
  // Curve 4 starts as a cubic, so a quarter of the time gives only 0.0625 of the way.
  EXPECT_DOUBLE_EQ(Ease(4, 0.25), 4 * 0.25 * 0.25 * 0.25);
  EXPECT_EQ(ColorHex(0x1a2b3c, true), "#1A2B3C");

  std::vector<EyecatchWipe> wipes{{"r", 0, 100, 10, true}, {"r", 200, 300, 10, false}};
  EXPECT_TRUE(EvaluateWipes(wipes, 50).active);
  // Between the wipe in and the wipe out the picture stays fully visible; at the very end of the
  // wipe out it is fully hidden.
  EXPECT_DOUBLE_EQ(EvaluateWipes(wipes, 150).visibility, 1.0);
  EXPECT_DOUBLE_EQ(EvaluateWipes(wipes, 300).visibility, 0.0);
  // Before a first wipe in the picture is already hidden, so it does not flash up ahead of its
  // entrance.
  EXPECT_DOUBLE_EQ(EvaluateWipes({{"r", 100, 200, 0, true}}, 0).visibility, 0.0);

  SceneTransDefinition def;
  std::string error;
  ASSERT_TRUE(BuildBuiltinTransition(ParamsFor("iris", ""), false, def, error));
  // The item goes into a shared list under its name; Apply finds it by that name, and it is
  // removed at the end.
  FxItemCreate("t0", 0, 1280, 720).manual = true;
  def.Apply({"t0"}, 250);
  EXPECT_EQ(FxItemFind("t0")->ruleName, "@iris");
  EXPECT_FLOAT_EQ(FxItemFind("t0")->ruleProgress, 0.5f);
  EXPECT_FALSE(FxItemFind("t0")->ruleInvert);
  // During the hold from 500 to 1700 no wipe runs, so the rule is cleared and the item is opaque.
  // Time 2000 lies in the wipe out, which runs the rule inverted.
  def.Apply({"t0"}, 1000);
  EXPECT_TRUE(FxItemFind("t0")->ruleName.empty());
  EXPECT_FLOAT_EQ(FxItemFind("t0")->manualAlpha, 1.0f);
  def.Apply({"t0"}, 2000);
  EXPECT_TRUE(FxItemFind("t0")->ruleInvert);
  FxItemRemove("t0");
}

}  // namespace
}  // namespace torvex

namespace torvex {
namespace {

TEST(EyecatchPlay, PictureEyecatchTimeLine) {
  // The times are in, show and out, so the end is at 500 + 2000 + 500 = 3000 and the way out
  // starts at 2500.
  EyecatchDefinition def = BuildImageEyecatch("op", 500, 2000, 500, "", 64);
  EXPECT_EQ(def.length, 3000);
  EXPECT_EQ(def.out, 2500);
  EXPECT_EQ(def.hold, 2500);
  ASSERT_EQ(def.group.alpha.keys.size(), 2u);
  EXPECT_EQ(def.group.alpha.keys[0].end_ms, 500);
  EXPECT_EQ(def.group.alpha.keys[1].start_ms, 2500);
  EXPECT_DOUBLE_EQ(def.group.alpha.keys[1].end_value, 0.0);
  def = BuildImageEyecatch("op", 500, 0, 500, "", 64);
  EXPECT_EQ(def.length, 1000);
  EXPECT_EQ(def.out, 500);
  def = BuildImageEyecatch("op", 0, 1000, 0, "", 64);
  EXPECT_TRUE(def.group.alpha.keys.empty());
  // A rule picture replaces the fades: the way in becomes a wipe and no alpha keys are made. An
  // out time of 0 adds no second wipe.
  def = BuildImageEyecatch("op", 300, 1000, 0, "r1", 10);
  ASSERT_EQ(def.group.wipes.size(), 1u);
  EXPECT_EQ(def.group.wipes[0].end_ms, 300);
  EXPECT_TRUE(def.group.alpha.keys.empty());

  EyecatchDefinition loaded;
  loaded.length = 4000;
  loaded.out = 3000;
  loaded.AddImageFades("r1", 64, 500, 0);
  EXPECT_EQ(loaded.group.wipes.size(), 1u);  // out 0: no exit wipe
  loaded.AddImageFades("r1", 64, 500, 1000);
  EXPECT_EQ(loaded.group.wipes.back().start_ms, 3000);
  EXPECT_EQ(loaded.group.wipes.back().end_ms, 4000);
  // The exit wipe starts at the definition's own out time and lasts the given time, so it ends at
  // 3500, before the full length of 4000.
  loaded.AddImageFades("r1", 64, 500, 500);
  EXPECT_EQ(loaded.group.wipes.back().end_ms, 3500);

  // The key is joined from two strings because a hex escape takes every hex digit after it:
  // written as one literal, the e of eyecatch would become part of the number.
  EXPECT_EQ(EyecatchSeenKey(12, "op"), std::string("\x1E") + "eyecatch#12#op");
  EXPECT_EQ(EyecatchTextureName(3), "__eyecatch_3");
  EXPECT_EQ(EyecatchImageCandidates("a\\b.png")[1], "a/b.png");
  SceneTransParams p;
  p.mode = 1;
  p.type = "iris";
  EXPECT_EQ(SceneTransSeenKey(4, p), std::string("\x1E") + "scenetrans#4#in#iris");
}

}  // namespace
}  // namespace torvex
