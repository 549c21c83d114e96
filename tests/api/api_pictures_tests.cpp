// The picture objects of the dispatcher and their host bodies: background
// layers (scroll, zoom, slide wipe), sprites and characters, the event CG and
// the gallery, the whole-screen effects, the drawing helpers and the staff
// roll. Time runs on the host's test clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "api_host_test_util.h"
#include "platform/debug_output.h"
#include "platform/files.h"
#include "platform/pump.h"
#include "render/recording_frame_target.h"
#include "runtime/bind/store_cap.h"
#include "runtime/api/host/background_layers.h"
#include "runtime/api/host/character_layers.h"
#include "runtime/api/host/drawing_helpers.h"
#include "runtime/api/host/hit_alpha.h"
#include "runtime/api/host/host_images.h"
#include "runtime/api/host/screen_camera.h"
#include "runtime/api/host/screen_fade.h"
#include "runtime/api/host/staff_roll.h"
#include "runtime/api/host/title_screen.h"
#include "runtime/screens/screen_definitions.h"
#include "runtime/screens/staff_roll_fit.h"
#include "runtime/api/host/view_and_settings.h"
#include "runtime/core/user_config.h"
#include "runtime/render/cutin_filter_state.h"
#include "runtime/effects/common/whole_screen_effects.h"
#include "runtime/effects/effect_settings.h"
#include "runtime/effects/layers/rule_image_cache.h"
#include "runtime/render/battle_shatter.h"
#include "runtime/render/draw_canvas.h"
#include "runtime/render/image/graphics_manager.h"
#include "runtime/render/render_core.h"
#include "runtime/scenario/scenario_engine.h"
#include "runtime/scenario/simple_script_parse.h"
#include "runtime/screens/character_state.h"
#include "runtime/screens/extras.h"
#include "runtime/screens/gallery_services.h"

namespace torvex::testing {
namespace {

class Pictures : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    UseFrameTarget(&m_target);
    GetFilterState() = FilterSlotState{};
    ResetGallery();
    UserConfig::Instance().gameAnim = true;
  }
  void TearDown() override {
    GetHostScreen().surroundings.staffRollStep = nullptr;
    GetFilterState() = FilterSlotState{};
    SetBgMoveEasing(3);
    SetBgFadeEasing(1, 2);
    SetCurrentBlendMode(0);
    GetSpeakerFocus() = SpeakerFocusState{};
    ResetGallery();
    SetComposedFrameTargetForTest(nullptr);
    HostTest::TearDown();
  }
  // A call that must answer `ok` with exactly `text` after the line prefix.
  void Expect(const std::string& object, const std::string& method, std::vector<ScriptArg> args, bool ok,
              const std::string& text) {
    EXPECT_EQ(Call(object, method, std::move(args)), ok) << object << "." << method;
    EXPECT_EQ(m_result, "[Line 1] " + text) << object << "." << method;
  }
  ImageLayer& Layer(int id) { return GetHostScreen().layers[static_cast<std::size_t>(id)]; }
  RecordingFrameTarget m_target;
};

TEST_F(Pictures, BackgroundObjectTexts) {
  WritePng("room.png", 64, 36);
  WritePng("rule.png", 8, 8);
  Expect("Bg", "showLayer", {Num("25"), Arg("room")}, false, "Bg.showLayer(25) failed");
  Expect("Background", "show", {Arg("")}, false, "Background.set failed");
  Expect("Bg", "showLayerRule", {Num("3"), Arg("room"), Num("0"), Num("0"), Arg("rule"), Num("10")}, true,
         "Bg.showLayerRule(3, rule, 10f) ok");
  EXPECT_FLOAT_EQ(Layer(3).ruleVagueness, 64.0f / 255.0f);
  Expect("Bg", "zoomLayer", {Num("2")}, false, "Bg.zoomLayer requires (id, fromScale, toScale, frames)");
  Expect("Bg", "setFadeEasing", {Num("9"), Num("-1")}, true, "Bg.setFadeEasing(9, -1) ok");
  EXPECT_EQ(GetBgEasing().fadeIn, 1);
  EXPECT_EQ(GetBgEasing().fadeOut, 2);
  Expect("Bg", "setMoveEasing", {}, false, "Bg.setMoveEasing requires (mode)");
  Expect("Bg", "setMoveEasing", {Num("0")}, true, "Bg.setMoveEasing(0) ok");
  Expect("Bg", "setMoveEasing", {Arg("")}, true, "Bg.setMoveEasing(3) ok");
  EXPECT_EQ(GetBgEasing().move, 3);
  Expect("Bg", "fadeOutLayer", {Num("7"), Num("10")}, false, "Bg.fadeOutLayer(7, 10f) failed");  // not shown
  Expect("Bg", "moveLayer", {Num("7"), Num("1"), Num("1"), Num("0")}, false, "Bg.moveLayer(7) failed");
  Expect("Bg", "spin", {}, false, "Unknown Background method: spin");
  Expect("Background", "clear", {}, true, "Background.clear ok");
  Expect("Bg", "hideAll", {}, true, "Bg.hideAll ok");
  EXPECT_FALSE(Layer(3).shown);
}

// zoomLayer(2, x, 2, 30): the unreadable scale takes its default 1.0 and the
// zoom reaches 2.0 exactly at 500 ms with the move easing (smoothstep).
TEST_F(Pictures, ZoomReachesItsEndAtItsTime) {
  Expect("Bg", "zoomLayer", {Num("2"), Arg("x"), Num("2"), Num("30")}, true, "Bg.zoomLayer(2) ok");
  EXPECT_TRUE(Layer(2).zooming);
  EXPECT_FLOAT_EQ(Layer(2).scale, 1.0f);
  TickAnimations(250.0);
  EXPECT_NEAR(Layer(2).scale, 1.5f, 1e-4);
  TickAnimations(249.0);
  EXPECT_LT(Layer(2).scale, 2.0f);
  TickAnimations(1.0);
  EXPECT_EQ(Layer(2).scale, 2.0f);
  EXPECT_FALSE(Layer(2).zooming);

  struct Case {
    float from, to;
    int frames;
    float scale;
    bool zooming;
  } cases[] = {
      {1.5f, 1.5f, 30, 1.5f, false},  // equal scales: at once
      {1.0f, 3.0f, 0, 3.0f, false},   // no frames: at once
      {0.0f, -3.0f, 0, 0.01f, false}, // floors of 0.01
      {0.5f, 2.0f, 6, 0.5f, true},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(ZoomBgLayer(9, c.from, c.to, c.frames));  // layer 9 is hidden: zoomed all the same
    EXPECT_FLOAT_EQ(Layer(9).scale, c.scale) << c.from << " " << c.to;
    EXPECT_EQ(Layer(9).zooming, c.zooming);
  }
  EXPECT_FALSE(ZoomBgLayer(20, 1, 2, 3));
  EXPECT_FALSE(ZoomBgLayer(-1, 1, 2, 3));
}

TEST_F(Pictures, ScrollKeepsTheSamePictureAndRestarts) {
  WritePng("sky.png", 128, 72);
  Expect("Bg", "startScroll", {Num("1"), Arg("sky"), Num("0"), Num("0"), Num("2"), Num("-1")}, true,
         "Bg.startScroll(1) ok");
  const std::int32_t texture = Layer(1).texture;
  TickAnimations(kMsPerFrame * 30);
  EXPECT_NEAR(Layer(1).scrollX, 60.0f, 1e-3);
  EXPECT_NEAR(Layer(1).scrollY, -30.0f, 1e-3);
  const std::size_t tiles = m_target.Drawn().size();
  EXPECT_GT(tiles, 1u);  // repeated over the whole area
  // The same path again: the picture stays, only the place and the offset change.
  ASSERT_TRUE(StartBgScroll(1, "sky", 5, 6, 1.0, 0.0));
  EXPECT_EQ(Layer(1).texture, texture);
  EXPECT_EQ(Layer(1).x, 5);
  EXPECT_EQ(Layer(1).scrollX, 0.0f);
  Expect("Bg", "stopScroll", {Num("1")}, true, "Bg.stopScroll(1) ok");
  TickAnimations(100.0);
  EXPECT_EQ(Layer(1).scrollX, 0.0f);
  EXPECT_TRUE(Layer(1).shown);
  EXPECT_EQ(m_target.Drawn().size(), 1u);
  EXPECT_FALSE(StartBgScroll(1, "missing", 0, 0, 1, 1));
}

TEST_F(Pictures, MoveAndFadeOutFollowTheEasing) {
  WritePng("room.png", 64, 36);
  ASSERT_TRUE(ShowBgLayer(4, "room", 0, 0));
  SetBgMoveEasing(0);
  ASSERT_TRUE(MoveBackgroundLayer(4, 100, -60, 30));
  TickAnimations(250.0);
  // Whole pixels (the floor) with the rest kept apart: 30 frames are
  // 30 x 16.666666 ms, so the half-way point lies just past -30.
  EXPECT_EQ(Layer(4).x, 50);
  EXPECT_NEAR(static_cast<float>(Layer(4).y) + Layer(4).subY, -30.0f, 1e-3f);
  EXPECT_GE(Layer(4).subY, 0.0f);
  TickAnimations(250.0);
  EXPECT_EQ(Layer(4).x, 100);
  EXPECT_EQ(Layer(4).y, -60);
  EXPECT_EQ(Layer(4).subX, 0.0f);
  EXPECT_FALSE(Layer(4).moving);
  ASSERT_TRUE(FadeOutBackgroundLayer(4, 6));  // the fade-out easing: ease-in cubic
  TickAnimations(50.0);
  EXPECT_NEAR(Layer(4).opacity, 0.875f, 1e-3);
  TickAnimations(50.0);
  EXPECT_FALSE(Layer(4).shown);
  EXPECT_TRUE(m_sink.live.empty());
}

// Scenario background commands on the host's layers, timed by the frame hub
// under the test clock.
class ScenarioBackgrounds : public Pictures {
 protected:
  void SetUp() override {
    Pictures::SetUp();
    WritePng("room.png", 64, 36);
    TickScreenAnimations();  // the hub's first step is a fixed 16 ms
  }
  bool Run(const std::string& line) {
    SimpleScript::ParseResult parsed = SimpleScript::Parse(line);
    EXPECT_EQ(parsed.calls.size(), 1u) << line;
    return !parsed.calls.empty() && m_engine.HandleCommand(parsed.calls[0], m_result);
  }
  void Advance(double ms) {
    for (; ms > 0; ms -= 50.0) {
      m_now += std::min(ms, 50.0);
      TickScreenAnimations();
    }
  }
  ScenarioScriptEngine m_engine;
};

TEST_F(ScenarioBackgrounds, FadeOutCommandFadesTheLayerOverItsFrames) {
  ASSERT_TRUE(ShowBgLayer(2, "room", 0, 0));
  const std::int32_t texture = Layer(2).texture;
  ASSERT_TRUE(Run("bg 2 x 0 0 fadeout 60"));
  EXPECT_EQ(m_result, "[Line 1] bg ok: x");
  Advance(500.0);  // half of 60 frames, ease-in cubic
  EXPECT_NEAR(Layer(2).opacity, 0.875f, 1e-3);
  ASSERT_EQ(m_target.Drawn().size(), 1u);
  EXPECT_NEAR(m_target.Drawn()[0].opacity, 0.875f, 1e-3);
  Advance(450.0);
  EXPECT_TRUE(Layer(2).shown);
  Advance(50.0);
  EXPECT_FALSE(Layer(2).shown);
  EXPECT_EQ(m_sink.live.count(texture), 0u);
  EXPECT_TRUE(m_target.Drawn().empty());
  // Nothing left to fade; 0 frames hides at once.
  EXPECT_FALSE(Run("bg 2 x 0 0 fadeout 60"));
  ASSERT_TRUE(ShowBgLayer(2, "room", 0, 0));
  EXPECT_TRUE(Run("bg 2 x 0 0 fadeout 0"));
  EXPECT_FALSE(Layer(2).shown);
}

TEST_F(ScenarioBackgrounds, MoveReportsItsTargetUntilItLands) {
  ASSERT_TRUE(ShowBgLayer(3, "room", 0, 0));
  EXPECT_FALSE(GetBackgroundMoveTarget(3).moving);
  SetBgMoveEasing(0);
  ASSERT_TRUE(Run("move 3 100 50 30"));
  EXPECT_EQ(m_result, "[Line 1] move ok");
  Advance(250.0);
  EXPECT_EQ(Layer(3).x, 50);
  EXPECT_EQ(Layer(3).y, 25);
  const BackgroundMoveTarget target = GetBackgroundMoveTarget(3);
  EXPECT_TRUE(target.moving);
  EXPECT_EQ(target.x, 100);
  EXPECT_EQ(target.y, 50);
  EXPECT_EQ(target.image, "room");
  Advance(250.0);
  EXPECT_EQ(Layer(3).x, 100);
  EXPECT_FALSE(GetBackgroundMoveTarget(3).moving);
  EXPECT_FALSE(Run("move 4 1 1 30"));  // an empty layer does not move
  EXPECT_FALSE(GetBackgroundMoveTarget(20).moving);
  EXPECT_FALSE(GetBackgroundMoveTarget(-1).moving);
}

// move_finish lands the layer at its target at once, or dissolves the same
// picture from the old place into the new one; the picture is the layer's
// own, so the end of the dissolve must not release it.
TEST_F(ScenarioBackgrounds, FinishingAMoveLandsAtItsTarget) {
  WritePng("wipe_rule.png", 16, 16);
  struct Case {
    std::string line;
    int transition;
  } cases[] = {
      {"move_finish 3 fade=0", 0},
      {"move_finish 3 300 nowait", 1},
      {"move_finish 3 300 rule=wipe_rule nowait", 3},
      {"move_finish 3 300 rule=no_such_rule nowait", 1},  // the missing rule turns into a fade
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(ShowBgLayer(3, "room", 0, 0));
    const std::int32_t texture = Layer(3).texture;
    ASSERT_TRUE(MoveBackgroundLayer(3, 100, 50, 60));
    Advance(100.0);
    const std::int32_t old_x = Layer(3).x;
    ASSERT_GT(old_x, 0);
    ASSERT_TRUE(Run(c.line)) << c.line << " " << m_result;
    EXPECT_EQ(m_result, "[Line 1] move_finish ok") << c.line;
    EXPECT_EQ(Layer(3).x, 100) << c.line;
    EXPECT_EQ(Layer(3).y, 50) << c.line;
    EXPECT_FALSE(Layer(3).moving) << c.line;
    EXPECT_EQ(Layer(3).transition, c.transition) << c.line;
    if (c.transition != 0) {
      EXPECT_EQ(Layer(3).outgoingTexture, texture) << c.line;
      EXPECT_EQ(Layer(3).outgoingX, old_x) << c.line;
      EXPECT_EQ(m_target.Drawn().size(), 2u) << c.line;  // both places while it dissolves
    }
    Advance(300.0);
    EXPECT_EQ(Layer(3).transition, 0) << c.line;
    EXPECT_EQ(Layer(3).texture, texture) << c.line;
    EXPECT_EQ(m_sink.live.count(texture), 1u) << c.line;
    ASSERT_EQ(m_target.Drawn().size(), 1u) << c.line;
  }
  EXPECT_TRUE(Run("move_finish 3"));
  EXPECT_EQ(m_result, "[Line 1] move_finish: 流していない（何もしない）");
  // A layer still fading in jumps to the target without a dissolve.
  ASSERT_TRUE(ShowBgLayerFadeIn(3, "room", 0, 0, 60));
  ASSERT_TRUE(MoveBackgroundLayer(3, 10, 10, 60));
  const std::int32_t fading_from = Layer(3).outgoingTexture;
  EXPECT_TRUE(FinishBackgroundMove(3, 18, "", 64));
  EXPECT_EQ(Layer(3).x, 10);
  EXPECT_EQ(Layer(3).transition, 1);
  EXPECT_EQ(Layer(3).outgoingTexture, fading_from);
  EXPECT_FALSE(FinishBackgroundMove(20, 18, "", 64));
}

TEST_F(ScenarioBackgrounds, ClearsEmptyTheLayers) {
  ASSERT_TRUE(SetScenarioBackground("room"));
  for (int id : {1, 5, 19}) ASSERT_TRUE(ShowBgLayer(id, "room", 4, 4));
  ASSERT_TRUE(ZoomBgLayer(5, 2, 2, 0));
  EXPECT_TRUE(HideBackground());
  EXPECT_FALSE(Layer(0).shown);
  EXPECT_TRUE(Layer(0).name.empty());
  EXPECT_TRUE(HideBackgroundLayer(5));  // hidden at once, its zoom kept
  EXPECT_FALSE(Layer(5).shown);
  EXPECT_EQ(Layer(5).x, 0);
  EXPECT_EQ(Layer(5).scale, 2.0f);
  EXPECT_FALSE(HideBackgroundLayer(20));
  EXPECT_FALSE(HideBackgroundLayer(-1));
  EXPECT_EQ(m_target.Drawn().size(), 2u);
  HideAllBackgroundLayers();
  for (const ImageLayer& l : GetHostScreen().layers) {
    EXPECT_FALSE(l.shown);
    EXPECT_EQ(l.texture, 0);
    EXPECT_EQ(l.scale, 1.0f);
  }
  EXPECT_TRUE(m_sink.live.empty());
  EXPECT_TRUE(m_target.Drawn().empty());
}

// A slide wipe under the test clock (every read moves it on 100 ms): the
// outgoing picture leaves by the smoothstep of the time, 0.156, 0.5 and
// 0.844 of the width at a quarter, half and three quarters of 400 ms; the
// loop may read the clock more than once per pass, so only those values
// may be seen, and always the half-way one.
// The scenario's character commands act on the shown characters.
TEST_F(ScenarioBackgrounds, CharacterCommandsChangeHideAndPlanFaces) {
  WritePng("guide.png", 20, 40);
  WritePng("guide_smile.png", 20, 40);
  ASSERT_TRUE(Run("chara_show 1 guide center 0"));
  ASSERT_TRUE(GetHostScreen().characters[1].shown);
  ASSERT_TRUE(Run("chara_change 1 guide_smile 0"));
  EXPECT_EQ(GetHostScreen().characters[1].spec, "guide_smile");
  EXPECT_FALSE(Run("chara_change 2 guide_smile 0"));  // nobody there
  ASSERT_TRUE(Run("chara_frame_sync 1 30 guide"));
  ASSERT_EQ(GetHostScreen().characters[1].timedFaces.size(), 1u);
  EXPECT_EQ(GetHostScreen().characters[1].timedFaces[0].kind, 1);
  EXPECT_FALSE(Run("chara_voice_sync 4 500 guide"));
  ASSERT_TRUE(Run("chara_voice_sync_clear 1"));
  EXPECT_TRUE(GetHostScreen().characters[1].timedFaces.empty());
  ASSERT_TRUE(Run("chara_hide 1 0"));
  EXPECT_FALSE(GetHostScreen().characters[1].shown);
}

// The positions the reference gives chara_show (the `code` words of its row
// in docs/scenario-commands.md) are the ones the command takes; a word it
// does not take fails and the log names it, the scenario's file and line,
// and the positions it takes.
TEST_F(ScenarioBackgrounds, CharaShowTakesEveryPositionItsReferenceGives) {
  std::string reference;
  ASSERT_TRUE(ReadWholeFileText(std::string(TORVEX_SAMPLE_GAME_DIR) + "/../../docs/scenario-commands.md", &reference));
  const std::size_t row = reference.find("| `chara_show` |");
  ASSERT_NE(row, std::string::npos);
  std::string does = reference.substr(row, reference.find('\n', row) - row);
  does = does.substr(does.rfind(" | ", does.size() - 3));
  std::vector<std::string> positions;
  for (std::size_t at = does.find('`'); at != std::string::npos; at = does.find('`', at + 1)) {
    const std::size_t end = does.find('`', at + 1);
    ASSERT_NE(end, std::string::npos) << does;
    positions.push_back(does.substr(at + 1, end - at - 1));
    at = end;
  }
  ASSERT_GE(positions.size(), 6u) << does;  // the five words and an x,y
  WritePng("guide.png", 20, 40);
  for (const std::string& position : positions) {
    SCOPED_TRACE(position);
    EXPECT_TRUE(Run("chara_show 1 guide " + position + " 0"));
    EXPECT_EQ(m_result, "[Line 1] chara_show ok");
    EXPECT_TRUE(GetHostScreen().characters[1].shown);
    ASSERT_TRUE(Run("chara_hide 1 0"));
  }
  m_engine.scriptPath = "scenario/start.txt";
  for (const char* wrong : {"middle", "top"}) {
    DebugCapture log;
    EXPECT_FALSE(Run(std::string("chara_show 1 guide ") + wrong + " 0"));
    EXPECT_NE(log.Text().find(std::string("[Character] Show: invalid position: ") + wrong +
                              "（scenario/start.txt 1 行目）\n"
                              "[Character] Show: a position is center, left, right, middleleft, middleright or x,y\n"),
              std::string::npos)
        << log.Text();
  }
}

TEST_F(Pictures, SlideWipeReachesItsEndValuesAtItsTimes) {
  WritePng("old.png", 64, 36);
  WritePng("new.png", 64, 36);
  ASSERT_TRUE(SetScenarioBackground("old"));
  const std::int32_t old_texture = Layer(0).texture;
  std::vector<int> offsets, drawn_x;
  GetHostScreen().surroundings.UseClock([&] {
    const SlideWipeState& w = GetSlideWipeState();
    if (w.active && (offsets.empty() || offsets.back() != w.offsetX)) {
      offsets.push_back(w.offsetX);
      for (const SystemUiSprite& s : m_target.Drawn()) {
        if (s.textureId == old_texture) drawn_x.push_back(s.x);
      }
    }
    return m_now += 100.0;
  });
  Expect("Transition", "wipe", {Arg("new"), Num("400")}, true, "Transition.wipe ok");
  const std::vector<int> allowed = {0, -200, -640, -1080};
  for (int x : offsets) EXPECT_NE(std::find(allowed.begin(), allowed.end(), x), allowed.end()) << x;
  EXPECT_TRUE(std::is_sorted(offsets.rbegin(), offsets.rend()));
  EXPECT_NE(std::find(offsets.begin(), offsets.end(), -640), offsets.end());
  ASSERT_FALSE(drawn_x.empty());  // drawn over the new background, shifted
  for (int x : drawn_x) EXPECT_NE(std::find(allowed.begin(), allowed.end(), x), allowed.end()) << x;
  EXPECT_FALSE(GetSlideWipeState().active);
  EXPECT_EQ(m_sink.live.count(old_texture), 0u);  // the old picture was released
  EXPECT_EQ(Layer(0).name, "new");
}

TEST_F(Pictures, SlideWipeShortCuts) {
  WritePng("old.png", 64, 36);
  WritePng("new.png", 64, 36);
  ASSERT_TRUE(SetScenarioBackground("old"));
  // Game animations off: the background changes at once.
  UserConfig::Instance().gameAnim = false;
  EXPECT_TRUE(WipeBackground("new", 5000, 1));
  EXPECT_EQ(Layer(0).name, "new");
  UserConfig::Instance().gameAnim = true;
  // A picture that cannot be loaded: true, and the old one stays.
  const std::int32_t texture = Layer(0).texture;
  EXPECT_TRUE(WipeBackground("missing", 5000, 2));
  EXPECT_EQ(Layer(0).texture, texture);
  EXPECT_EQ(m_sink.live.count(texture), 1u);
  // A quit ends the loop at once; the old picture is still released and the
  // quit stays for the outer loop.
  PostQuit(3);
  EXPECT_TRUE(WipeBackground("old", 100000, 3));
  EXPECT_EQ(m_sink.live.count(texture), 0u);
  EXPECT_TRUE(IsQuitPending());
  ClearQuit();
}

TEST_F(Pictures, SpriteAndCharaEdgeCases) {
  WritePng("s.png", 40, 20);
  WritePng("c.png", 100, 200);
  Expect("Sprite", "show", {Num("8"), Arg("s")}, false, "Sprite.show failed");
  Expect("Sprite", "show", {Num("1"), Arg("s")}, true, "Sprite.show ok");
  EXPECT_EQ(GetHostScreen().sprites[1].x, -1);
  EXPECT_EQ(GetHostScreen().sprites[1].y, 0);
  EXPECT_EQ(m_target.Drawn().back().x, (1280 - 40) / 2);
  struct AlphaCase {
    const char* percent;
    float stored;
  } alphas[] = {{"150", 1.0f}, {"-5", 0.0f}, {"40", 0.4f}};
  for (const AlphaCase& a : alphas) {
    EXPECT_TRUE(Call("Sprite", "setAlpha", {Num("1"), Num(a.percent)}));
    EXPECT_FLOAT_EQ(GetHostScreen().sprites[1].alpha, a.stored) << a.percent;
  }
  Expect("Sprite", "setAlpha", {Num("1")}, false, "Sprite.setAlpha requires 2 arguments (layer, alpha 0-100)");
  Expect("Sprite", "moveTo", {Num("1"), Num("0"), Num("0")}, false,
         "Sprite.moveTo requires 4 arguments (layer, x, y, durationMs)");
  Expect("Sprite", "setTextureFilter", {Num("1"), Num("7")}, true, "Sprite.setTextureFilter ok");
  EXPECT_EQ(GetHostScreen().sprites[1].textureFilter, -1);
  Expect("Sprite", "setTextureFilter", {Num("2"), Num("1")}, false, "Sprite.setTextureFilter failed");

  Expect("Chara", "hide", {Num("4")}, true, "Chara.hide ok");  // not shown
  Expect("Character", "hide", {Num("10")}, false, "Chara.hide failed");
  Expect("Chara", "isAnimating", {Num("12")}, true, "Chara.isAnimating: false");
  Expect("Character", "wave", {}, false, "Unknown Chara method: wave");
  Expect("Chara", "change", {Num("2"), Arg("c")}, false, "Chara.change failed");  // not shown
  ASSERT_TRUE(ShowCharacter(2, "c", "left", 0));
  Expect("Chara", "change", {Num("2"), Arg("c"), Num("6")}, true, "Chara.change ok");
  Expect("Chara", "isAnimating", {Num("2")}, true, "Chara.isAnimating: true");
  EXPECT_EQ(GetHostScreen().characters[2].positionKind, 2);  // stays left
  Expect("Chara", "hide", {Num("2"), Num("6")}, true, "Chara.hide ok");
  TickAnimations(200.0);
  EXPECT_FALSE(GetHostScreen().characters[2].shown);

  GetSpeakerFocus().narration = true;
  Expect("Character", "setSpeakerFocus", {Num("1"), Num("150"), Num("5000")}, true,
         "Character.setSpeakerFocus 1 100% fade=2000 narration=1");
  Expect("Character", "setSpeakerFocus", {Num("0"), Arg("x"), Arg("y"), Num("1")}, true,
         "Character.setSpeakerFocus 0 100% fade=200 narration=1");
  Expect("Character", "setFitPercent", {Arg("Hero"), Num("150")}, true, "Character.setFitPercent ok");
  EXPECT_EQ(GetHostScreen().fitPercent["hero"], 100);
  Expect("Character", "setStandOffsetY", {Num("9999")}, true, "Character.setStandOffsetY ok");
  EXPECT_EQ(GetHostScreen().standOffsetY, 2160);
}

TEST_F(Pictures, BlendModeAppliesToPicturesShownAfterIt) {
  WritePng("s.png", 40, 20);
  ASSERT_TRUE(ShowSprite(0, "s", 0, 0));
  struct Case {
    const char* mode;
    int stored;
  } cases[] = {{"9", 0}, {"3", 4}, {"1", 2}};
  for (const Case& c : cases) {
    Expect("BlendMode", "set", {Num(c.mode)}, true, "BlendMode.set ok");
    EXPECT_EQ(GetHostScreen().blendMode, c.stored) << c.mode;
  }
  ASSERT_TRUE(ShowSprite(1, "s", 0, 0));
  EXPECT_EQ(GetHostScreen().sprites[0].blend, 0);
  EXPECT_EQ(GetHostScreen().sprites[1].blend, 2);
  EXPECT_EQ(m_target.Drawn().back().blendMode, 2);
  Expect("BlendMode", "reset", {}, true, "BlendMode.reset ok");
  EXPECT_EQ(GetHostScreen().blendMode, 0);
}

TEST_F(Pictures, EffectAndCameraSettings) {
  struct GammaCase {
    std::vector<ScriptArg> args;
    double stored;
  } gammas[] = {{{}, 0.5}, {{Num("-2")}, 1.0}, {{Num("9")}, 4.0}, {{Num("0.05")}, 0.1}};
  for (const GammaCase& g : gammas) {
    Expect("Effect", "setGamma", g.args, true, "Effect.setGamma ok");
    EXPECT_FLOAT_EQ(GetRenderCore().GetColorAdjust().gamma, static_cast<float>(g.stored));
  }
  Expect("Effect", "setSharpness", {Num("5")}, true, "Effect.setSharpness ok");
  EXPECT_DOUBLE_EQ(GetEffectSettings().sharpness, 2.0);
  Expect("Effect", "quake", {Num("0")}, true, "Effect.quake ok");
  Expect("Effect", "flash", {}, false, "Effect.flash requires at least 1 argument (durationMs)");
  Expect("Camera", "setClampToBackground", {}, true, "Camera.setClampToBackground 0");
  Expect("Camera", "setClampToBackground", {Num("2")}, true, "Camera.setClampToBackground 1");
  Expect("Transition", "runSnapshot", {Arg("rule"), Num("100")}, false, "Transition.runSnapshot failed");
  Expect("Transition", "isSnapshotHeld", {}, true, "0");
  Expect("Transition", "rule", {Arg("a"), Num("1")}, false,
         "Transition.rule requires 3 args (bgPath, durationMs, ruleName [, vague])");
  // The frame's gamma and sharpening go back to unchanged for the tests after this one.
  Expect("Effect", "setGamma", {Num("1")}, true, "Effect.setGamma ok");
  Expect("Effect", "setSharpness", {Num("0")}, true, "Effect.setSharpness ok");
  EXPECT_FLOAT_EQ(GetRenderCore().GetColorAdjust().gamma, 1.0f);
}

// A camera move: the tween reaches its target at its end time.
TEST_F(Pictures, CameraMoveReachesItsTargetAtItsTime) {
  Expect("Camera", "set", {Num("10"), Num("20"), Num("1.5")}, true, "Camera.set ok");
  CameraTween& cam = GetCameraTween();
  cam.Start(110, -80, 2.0f, 0, 400);
  m_now += 200.0;
  TickAnimations(0);
  EXPECT_GT(cam.x, 10.0f);
  EXPECT_LT(cam.x, 110.0f);
  m_now += 200.0;
  TickAnimations(0);
  EXPECT_EQ(cam.x, 110.0f);
  EXPECT_EQ(cam.y, -80.0f);
  EXPECT_EQ(cam.zoom, 2.0f);
  Expect("Camera", "reset", {}, true, "Camera.reset ok");
  EXPECT_EQ(cam.zoom, 1.0f);
  EXPECT_EQ(cam.x, 0.0f);
}

// Transition.rule runs over its length; the rule file stays in the rule
// cache for the next transition. A generated rule released while a layer
// still reveals through it keeps its texture until the reveal is over.
TEST_F(Pictures, RuleTransitionKeepsCachedRuleAndPinsHeldOnes) {
  WritePng("old.png", 64, 36);
  WritePng("new.png", 64, 36);
  WritePng("wipe_rule.png", 16, 16);
  ASSERT_TRUE(SetScenarioBackground("old"));
  GetHostScreen().surroundings.UseClock([this] { return m_now += 5.0; });  // the transition waits on this clock
  const std::int32_t rule = RuleImageCache::Instance().GetTexture("wipe_rule");
  ASSERT_NE(rule, 0);
  Expect("Transition", "rule", {Arg("new"), Num("40"), Arg("wipe_rule")}, true, "Transition.rule ok");
  EXPECT_EQ(Layer(0).name, "new");
  EXPECT_EQ(Layer(0).transition, 0);
  EXPECT_EQ(m_sink.live.count(rule), 1u);
  EXPECT_EQ(RuleImageCache::Instance().GetTexture("wipe_rule"), rule);

  const std::vector<std::uint8_t> grey(16 * 16 * 4, 128);
  ASSERT_TRUE(RegisterGeneratedRuleImage("@held", grey.data(), 16, 16));
  const std::int32_t held = RuleImageCache::Instance().GetTexture("@held");
  ASSERT_TRUE(ShowBgLayerRule(5, "old", 0, 0, "@held", 30, 64));
  ReleaseRuleImage("@held");
  EXPECT_EQ(RuleImageCache::Instance().GetTexture("@held"), 0);
  EXPECT_EQ(m_sink.live.count(held), 1u);  // still drawn by layer 5
  TickAnimations(600.0);
  EXPECT_EQ(Layer(5).transition, 0);
  EXPECT_EQ(m_sink.live.count(held), 0u);
  ReleaseRuleImage("no_such_rule");
}

TEST_F(Pictures, ScreenFadeSkipsItsFadeInWhenAlreadyCovered) {
  EXPECT_EQ(ShowScreenFade(0, 0, 0, 300, 0, 200), 300);  // with a fade-out the fade-in is kept
  GetRenderCore().ClearScreenFade();
  EXPECT_EQ(ShowScreenFade(0, 0, 0, 0, 100000, 0), 0);
  EXPECT_EQ(ShowScreenFade(0, 0, 0, 500, 0, 0), 0);  // already black: no flash back to clear
  GetRenderCore().ClearScreenFade();
  EXPECT_EQ(ShowScreenFade(0, 0, 0, 500, 0, 0), 500);
  GetRenderCore().ClearScreenFade();
}

TEST_F(Pictures, ShatterScreenCopy) {
  // No copy of the screen: false, and nothing is left behind.
  GetHostScreen().surroundings.shatterSnapshot = [] { return 0; };
  EXPECT_FALSE(CaptureShatterScreen("hit", 640, 360, 12, 7, 800, false, 0xFFFFFF, 0));
  EXPECT_FALSE(GetBattleFxScreenState().active);
  EXPECT_EQ(GetBattleFxScreenState().snapshotTexture, 0);
  ClearShatterScreen();  // nothing running: nothing happens
  struct Case {
    int duration;
    float stored;
  } cases[] = {{50, 200.0f}, {9000, 5000.0f}, {800, 800.0f}};
  std::vector<int> copies;
  for (const Case& c : cases) {
    const int copy = m_target.CreateSystemUiTextureFromBgra32(nullptr, 1, 1, 4);
    copies.push_back(copy);
    GetHostScreen().surroundings.shatterSnapshot = [copy] { return copy; };
    ASSERT_TRUE(CaptureShatterScreen("hit", 640, 360, 99, 7, c.duration, true, 0x12345678, 0));
    const BattleFxScreenState& state = GetBattleFxScreenState();
    EXPECT_EQ(state.shardDurationMs, c.stored);
    EXPECT_EQ(state.snapshotTexture, copy);
    EXPECT_EQ(state.shards.size(), 3u * 24u + 4u);  // the count is clamped; one more per screen corner
    EXPECT_EQ(state.flashColour, 0x345678u);
    EXPECT_TRUE(state.active);
    EXPECT_GE(state.endMs, state.startMs + c.stored * 0.8 + 16.0);
  }
  // Each capture dropped the copy before it; the clear drops the last one.
  EXPECT_EQ(m_target.live.count(copies[0]) + m_target.live.count(copies[1]), 0u);
  EXPECT_EQ(m_target.live.count(copies[2]), 1u);
  ClearShatterScreen();
  EXPECT_EQ(m_target.live.count(copies[2]), 0u);
  EXPECT_FALSE(GetBattleFxScreenState().active);
  GetHostScreen().surroundings.shatterSnapshot = nullptr;
}

TEST_F(Pictures, GalleryAnswers) {
  Expect("Gallery", "cgGetList", {}, true, "");
  Expect("Gallery", "cgGetMask", {Arg("never")}, true, "0");
  for (const char* variant : {"-1", "31"}) {
    Expect("Gallery", "cgUnlock", {Arg("ev01"), Num(variant)}, true, "Gallery.cgUnlock ok");
  }
  EXPECT_TRUE(GetCgList().empty());
  Expect("Gallery", "cgUnlock", {Arg("ev01"), Num("2")}, true, "Gallery.cgUnlock ok");
  Expect("Gallery", "cgUnlockGroup", {Arg("ev02")}, true, "Gallery.cgUnlockGroup ok");
  // An id longer than a file name is refused and not kept.
  Expect("Gallery", "cgUnlock", {Arg(std::string(200000, 'x'))}, false, "Gallery.cgUnlock failed");
  Expect("Gallery", "cgUnlockGroup", {Arg(std::string(261, 'y'))}, false, "Gallery.cgUnlockGroup failed");
  Expect("Gallery", "cgGetList", {}, true, "ev01,ev02");
  Expect("Gallery", "cgGetMask", {Arg("ev01")}, true, "4");
  Expect("Gallery", "cgUnlockAll", {}, true, "Gallery.cgUnlockAll ok");
  Expect("Gallery", "cgIsUnlocked", {Arg("never"), Num("0")}, true, "1");
  Expect("Gallery", "cgIsUnlocked", {Arg("ev01"), Num("31")}, true, "0");
  Expect("Gallery", "cgGetMask", {Arg("never")}, true, "2147483647");
  Expect("Gallery", "cgGetList", {}, true, "ev01,ev02");  // all-unlock adds no ids
  Expect("Gallery", "cgLockAll", {}, true, "Gallery.cgLockAll ok");
  Expect("Gallery", "cgIsUnlocked", {Arg("ev01"), Num("1")}, true, "0");
  Expect("Gallery", "sceneUnlock", {Arg("s9")}, true, "Gallery.sceneUnlock ok");
  Expect("Gallery", "sceneIsUnlocked", {Arg("s9")}, true, "1");
  Expect("Gallery", "sceneRegister", {Arg("s1")}, false,
         "Gallery.sceneRegister requires at least 2 arguments (sceneId, title)");
  Expect("Gallery", "open", {}, false, "Unknown Gallery method: open");
  Expect("EventCG", "change", {Arg("d1"), Num("100")}, false, "EventCG.change failed");  // no base CG
  Expect("EventCG", "layer", {Arg("b"), Arg("d"), Num("4"), Num("255"), Num("0")}, false, "EventCG.layer failed");
  Expect("EventCG", "hide", {}, true, "EventCG.hide ok");
  Expect("EventCG", "isAnimating", {}, true, "0");
  Expect("Gallery", "cgUnlock", {Arg(std::string(260, 'z')), Num("0")}, true, "Gallery.cgUnlock ok");
  Expect("Gallery", "cgGetMask", {Arg(std::string(260, 'z'))}, true, "1");
}

// An event CG shown and unlocked is still unlocked after a restart: the
// tables go through the system save.
TEST_F(Pictures, EventCgUnlockSurvivesARestart) {
  WritePng("cg/ev_sunset.png", 64, 36);
  Expect("EventCG", "show", {Arg("cg/ev_sunset"), Num("6")}, true, "EventCG.show ok");
  Expect("EventCG", "isAnimating", {}, true, "1");
  ASSERT_TRUE(Call("Gallery", "cgUnlock", {Arg("ev_sunset")}));
  ASSERT_TRUE(Call("Gallery", "sceneRegister", {Arg("s1"), Arg("Sunset"), Arg("*s1")}));
  ASSERT_TRUE(Call("Gallery", "sceneUnlock", {Arg("s1")}));
  EXPECT_TRUE(IsGalleryDirty());
  SaveExtrasWhenDue(GalleryChangeTimeMs() + 799);
  EXPECT_TRUE(IsGalleryDirty());
  SaveExtrasWhenDue(GalleryChangeTimeMs() + 800);
  EXPECT_FALSE(IsGalleryDirty());
  ResetGallery();  // the process ends
  EXPECT_FALSE(IsCgUnlocked("ev_sunset", 0));
  ASSERT_TRUE(LoadExtras());
  EXPECT_TRUE(IsCgUnlocked("ev_sunset", 0));
  EXPECT_TRUE(IsReplaySceneUnlocked("s1"));
  EXPECT_FALSE(IsGalleryDirty());
}

// Past the gallery's cap a new CG or scene is refused with the store's
// answer and line; what was kept (the unlock made before the flood too)
// comes back after a save and a restart, within what the blob's reader
// takes.
TEST_F(Pictures, GalleryPastItsCapRefusesAndWhatItKeptSurvivesARestart) {
  TellStoreRefusalCounts();  // what earlier tests refused: the store's first refusal here is told in full
  DebugCapture log;
  ASSERT_TRUE(Call("Gallery", "cgUnlock", {Arg("ev_first"), Num("3")}));
  const std::string title(65536, 't');
  std::size_t scenes = 0;
  while (Call("Gallery", "sceneRegister", {Arg("s" + std::to_string(scenes)), Arg(title)})) ++scenes;
  EXPECT_EQ(scenes, kGalleryCap.bytes / 65546);
  Expect("Gallery", "sceneRegister", {Arg("s0"), Arg("short")}, true, "Gallery.sceneRegister ok");
  std::size_t cgs = 0;
  while (Call("Gallery", "cgUnlock", {Arg("cg" + std::to_string(cgs))}) && cgs < kGalleryCap.entries) ++cgs;
  Expect("Gallery", "cgUnlock", {Arg("one_more")}, false, "Gallery.cgUnlock: Gallery is full");
  EXPECT_NE(log.Text().find("Gallery の上限（20000 件・262144 バイト）を超えます"), std::string::npos);
  EXPECT_LE(BuildGalleryBlob().size(), kGalleryCap.bytes);
  Expect("Gallery", "save", {}, true, "Gallery.save ok");
  EXPECT_FALSE(IsGalleryDirty());
  ResetGallery();  // the process ends
  ASSERT_TRUE(LoadExtras());
  EXPECT_EQ(GetCgMask("ev_first"), 8);
  EXPECT_TRUE(IsCgUnlocked("cg" + std::to_string(cgs - 1), 0));
  EXPECT_EQ(GetCgList().size(), cgs + 1);
  EXPECT_EQ(ReplaySceneCount(), scenes);
}

// A save that fails still answers "ok" (the failure is logged) and leaves
// the unlock to be written by a later save.
TEST_F(Pictures, GallerySaveAnswersOkWhenTheWriteFails) {
  ASSERT_TRUE(Call("Gallery", "cgUnlock", {Arg("ev_sunset")}));
  SetFileFaultHook([](FileStep step, std::string_view path) {
    return !(step == FileStep::kRename && path.find("systemdata") != std::string_view::npos);
  });
  DebugCapture log;
  Expect("Gallery", "save", {}, true, "Gallery.save ok");
  SetFileFaultHook(nullptr);
  EXPECT_NE(log.Text().find("[エクストラ] 保存に失敗しました"), std::string::npos);
  EXPECT_TRUE(IsGalleryDirty());
  Expect("Gallery", "save", {}, true, "Gallery.save ok");
  EXPECT_FALSE(IsGalleryDirty());
}

TEST_F(Pictures, CurrentSceneEndsWithItsSceneEndEvenWhenSeenBefore) {
  EXPECT_EQ(CurrentSceneId(), "");
  RegisterReplayScene("", "t", "l", "p");
  EXPECT_EQ(CurrentSceneId(), "") << "an empty id starts no scene";
  for (int pass = 0; pass < 2; ++pass) {
    RegisterReplayScene("s", "t", "l", "p");
    EXPECT_EQ(CurrentSceneId(), "s");
    UnlockReplayScene("other");
    EXPECT_EQ(CurrentSceneId(), "s");
    UnlockReplayScene("s");
    EXPECT_EQ(CurrentSceneId(), "") << "pass " << pass;
  }
}

TEST_F(Pictures, GalleryBlobReaderKeepsWhatFits) {
  UnlockCg("a", 0);
  UnlockCg("b", 3);
  RegisterReplayScene("s", "t", "l", "p");
  std::vector<std::uint8_t> blob = BuildGalleryBlob();
  EXPECT_TRUE(ReadGalleryBlob(blob));
  EXPECT_EQ(GetCgMask("b"), 8);
  EXPECT_EQ(ReplaySceneCount(), 1u);
  // Cut inside the second CG record: the first stays, nothing after it.
  blob.resize(9 + 2 + 1 + 4 + 3);
  EXPECT_TRUE(ReadGalleryBlob(blob));
  EXPECT_EQ(GetCgList(), std::vector<std::string>{"a"});
  EXPECT_EQ(ReplaySceneCount(), 0u);
  const std::vector<std::uint8_t> empty = {'G', 'A', 'L', '1', 0, 0, 0, 0, 0};
  EXPECT_TRUE(ReadGalleryBlob(empty));
  EXPECT_TRUE(GetCgList().empty());
  EXPECT_FALSE(ReadGalleryBlob({'G', 'A', 'L', '2', 0, 0, 0, 0, 0}));
}

TEST_F(Pictures, DrawingHelperObjects) {
  struct EaseCase {
    const char* method;
    const char* t;
    const char* text;
  } eases[] = {
      {"easeOutBack", "0.5", "1.087698"}, {"linear", "2", "1.000000"},     {"easeOutBounce", "1", "1.000000"},
      {"easeInOutQuad", "0.25", "0.125000"}, {"easeOutElastic", "0", "0.000000"}, {"easeInCubic", "-3", "0.000000"},
  };
  for (const EaseCase& e : eases) Expect("Easing", e.method, {Num(e.t)}, true, e.text);
  Expect("Easing", "easeInSine", {}, false, "Unknown Easing method: easeInSine");
  Expect("TextureFilter", "set", {Num("7")}, true, "TextureFilter.set ok");
  EXPECT_EQ(GraphicsManager::Instance().FilterMode(), 1);
  ASSERT_TRUE(Call("TextureFilter", "set", {Num("2")}));
  EXPECT_EQ(GraphicsManager::Instance().FilterMode(), 2);
  Expect("Scissor", "set", {Num("1")}, true, "Scissor.set ok");

  WritePng("sheet.png", 64, 32);
  auto sheet = [](std::vector<const char*> values) {
    std::vector<ScriptArg> args = {Num("0"), Arg("sheet.png")};
    for (const char* v : values) args.push_back(Num(v));
    return args;
  };
  // The sheet is asked of the graphics manager, which nothing starts: a
  // sheet that resolves gets no texture, and nothing is uploaded.
  ASSERT_FALSE(GraphicsManager::Instance().IsInitialized());
  Expect("SpriteSheet", "draw", sheet({"16", "8", "16", "8", "0", "0", "32"}), false, "SpriteSheet.draw failed");
  EXPECT_TRUE(m_sink.live.empty());
  Expect("SpriteSheet", "draw", sheet({"0", "0", "0", "8", "0", "0", "32"}), false, "SpriteSheet.draw failed");
  Expect("SpriteSheet", "draw", {Num("0"), Arg("nothing.png")}, false,
         "SpriteSheet.draw requires 9+ args (layer,path,srcX,srcY,srcW,srcH,dstX,dstY,dstW,dstH)");

  GetDrawCanvas() = DrawCanvas{};
  ASSERT_TRUE(Call("Draw", "clear", {Num("255")}));
  const CanvasShape& clear = GetDrawCanvas().shapes.back();
  EXPECT_EQ(clear.r, 255);
  EXPECT_EQ(clear.g, 0);
  EXPECT_EQ(clear.a, 255);
  Expect("Draw", "line", {Arg("nan"), Num("0")}, true, "Draw.line ok");
  EXPECT_EQ(GetDrawCanvas().shapes.size(), 1u);
  Expect("RenderTarget", "create", {Num("4096"), Num("4096")}, false, "0");
  for (int i = 1; i <= 64; ++i) ASSERT_TRUE(Call("RenderTarget", "create", {Num("8"), Num("8")})) << i;
  Expect("RenderTarget", "create", {Num("8"), Num("8")}, false, "0");
  Expect("RenderTarget", "getTexture", {Num("3")}, true, "1073741827");
  Expect("RenderTarget", "getTexture", {Num("0")}, false, "0");
  ASSERT_TRUE(Call("RenderTarget", "setActive", {Num("3")}));
  ASSERT_TRUE(Call("RenderTarget", "destroy", {Num("3")}));
  ASSERT_TRUE(Call("RenderTarget", "setActive", {Num("3")}));
  ASSERT_TRUE(Call("Draw", "fillRect"));
  EXPECT_EQ(GetDrawCanvas().shapes.size(), 2u);  // the main canvas
  GetDrawCanvas() = DrawCanvas{};
  GetCanvasTextureCache() = CanvasTextureCache{};
}

TEST_F(Pictures, StaffRollSettings) {
  StartDiagLog();
  Expect("StaffRoll", "run", {}, true, "StaffRoll.run skipped");
  // A roll without a strip says so in the diagnostic log.
  EXPECT_NE(ReadDiagLog().find("[StaffRoll] pages=0 petals=0 bg=0 ending=0 speed="), std::string::npos);
  EXPECT_NE(ReadDiagLog().find("[StaffRoll] 帯が 1 枚も読めなかったので流さない"), std::string::npos);
  EXPECT_EQ(m_engine->intVars["staffroll.completed"], 0);
  Expect("StaffRoll", "setPetalCount", {}, true, "StaffRoll.setPetalCount ok");
  EXPECT_EQ(GetStaffRollPetalCount(), 0);
  ASSERT_TRUE(Call("StaffRoll", "setPetalCount", {Arg("many")}));
  EXPECT_EQ(GetStaffRollPetalCount(), 24);
  ASSERT_TRUE(Call("StaffRoll", "setMode", {Num("7")}));
  EXPECT_EQ(GetStaffRollLayout().mode, 0);
  ASSERT_TRUE(Call("StaffRoll", "setMode", {Num("2")}));
  ASSERT_TRUE(Call("StaffRoll", "setSpeed", {Num("0")}));
  EXPECT_EQ(GetStaffRollSpeed(), 1);
  ASSERT_TRUE(Call("StaffRoll", "setCutTiming", {Num("10"), Num("10")}));
  Expect("StaffRoll", "setSceneVisible", {Num("0")}, true, "StaffRoll.setSceneVisible ok");
  Expect("StaffRoll", "clear", {}, true, "StaffRoll.clear ok");
  EXPECT_EQ(GetStaffRollLayout().mode, 2);
  EXPECT_EQ(GetStaffRollLayout().cut_fade_ms, 100);
  EXPECT_EQ(GetStaffRollLayout().cut_hold_ms, 100);
  EXPECT_EQ(GetStaffRollSpeed(), 1);
  Expect("StaffRoll", "addPage", {}, false, "StaffRoll.addPage requires path");
  Expect("StaffRoll", "rewind", {}, false, "StaffRoll: unknown method rewind");
  SetStaffRollSpeed(70);
  SetStaffRollMode(0);
  SetStaffRollCutTiming(900, 2200);
}

// Scroll items measure the content once their pictures load: a picture
// that fails leaves its item without size and out of the extent, and
// clearing the buttons keeps the extent they made.
TEST_F(Pictures, ScrollItemsMeasureTheContentOnceTheirPicturesLoad) {
  WritePng("row.png", 240, 60);
  ClearScreenRegistry();
  ASSERT_TRUE(Call("Screen", "setScrollArea", {Arg("log"), Num("0"), Num("100"), Num("1280"), Num("500")}));
  Expect("Screen", "addScrollImage", {Arg("log"), Arg("a"), Num("0"), Num("100"), Arg("row")}, true,
         "Screen.addScrollImage ok");
  ASSERT_TRUE(Call("Screen", "addScrollButton", {Arg("log"), Arg("b"), Num("0"), Num("840"), Arg("row")}));
  Expect("Screen", "addScrollButton", {Arg("log"), Arg("c"), Num("0"), Num("3000"), Arg("missing")}, true,
         "Screen.addScrollButton ok");
  Expect("Screen", "addScrollButton", {Arg("log"), Arg("d"), Num("0"), Num("0"), Arg("")}, true,
         "Screen.addScrollButton failed");
  const ScreenDef* s = FindScreen("log");
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->buttons.size(), 3u);
  EXPECT_EQ(s->buttons[0].inactiveTexture, s->buttons[0].normalTexture);  // a decoration keeps its picture
  EXPECT_FALSE(s->buttons[0].enabled);
  EXPECT_EQ(s->buttons[2].width, 0);
  EXPECT_EQ(s->scroll.MaxOffsetY(), 316);  // 900 + 16 - 600
  ASSERT_TRUE(Call("Screen", "clearButtons", {Arg("log")}));
  EXPECT_TRUE(s->buttons.empty());
  EXPECT_EQ(s->scroll.MaxOffsetY(), 316);
  ClearScreenRegistry();
}

// The speed that makes a roll last a given time counts the strips loaded so
// far and the fixed times of the cuts and the ending.
TEST_F(Pictures, StaffRollSpeedFitsTheLoadedStrips) {
  WritePng("roll/tall.png", 8, 1000);
  WritePng("roll/end.png", 8, 8);
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(Call("StaffRoll", "addPage", {Arg("roll/tall")}));
  EXPECT_EQ(FitStaffRollSpeed(GetStaffRollLayout(), 57200), 100);  // (5000 + 720) px in 57.2 s
  SetStaffRollMode(1);  // all cuts: only the 720 px run out
  EXPECT_EQ(FitStaffRollSpeed(GetStaffRollLayout(), 5 * 4000 + 7200), 100);
  ASSERT_TRUE(Call("StaffRoll", "setEnding", {Arg("roll/end"), Num("1000")}));
  EXPECT_EQ(FitStaffRollSpeed(GetStaffRollLayout(), 5 * 4000 + 1800 + 7200), 100);
  ASSERT_TRUE(Call("StaffRoll", "clear", {}));
  EXPECT_EQ(FitStaffRollSpeed(GetStaffRollLayout(), 57200), 0);  // no strips
  SetStaffRollMode(0);
  GetStaffRollLayout().ending_ms = 3000;
}

// Two pages (300 and 200 high) scroll at 100 px/s from below the screen
// until the last one has left it (500 + 720 px); then the ending image fades
// in and holds. The test clock moves on a fixed step per frame.
TEST_F(Pictures, StaffRollScrollsAndEndsAtItsPositions) {
  WritePng("roll/p1.png", 1280, 300);
  WritePng("roll/p2.png", 1280, 200);
  WritePng("roll/end.png", 400, 100);
  ASSERT_TRUE(Call("StaffRoll", "addPage", {Arg("roll/p1")}));
  ASSERT_TRUE(Call("StaffRoll", "addPage", {Arg("roll/p2")}));
  ASSERT_TRUE(Call("StaffRoll", "setEnding", {Arg("roll/end"), Num("500")}));
  ASSERT_TRUE(Call("StaffRoll", "setSpeed", {Num("100")}));
  GetHostScreen().surroundings.UseClock([this] { return m_now; });
  std::vector<float> offsets, ending;
  std::vector<int> second_page_y;
  GetHostScreen().surroundings.staffRollStep = [&](const StaffRollState& s) {
    m_now += 25.0;  // each frame takes 25 ms
    offsets.push_back(s.scrollOffset);
    ending.push_back(s.endingAlpha);
    int y = -1;
    for (const SystemUiSprite& sprite : m_target.Drawn()) {
      if (sprite.textureId == s.pages[1].texture) y = sprite.y;
    }
    second_page_y.push_back(y);
  };
  Expect("StaffRoll", "run", {}, true, "StaffRoll.run completed");
  EXPECT_EQ(m_engine->intVars["staffroll.completed"], 1);
  ASSERT_FALSE(offsets.empty());
  EXPECT_EQ(offsets.front(), 0.0f);
  EXPECT_TRUE(std::is_sorted(offsets.begin(), offsets.end()));
  EXPECT_EQ(offsets.back(), 1220.0f);  // scrolled out completely
  const auto at_300 = std::find(offsets.begin(), offsets.end(), 300.0f);
  ASSERT_NE(at_300, offsets.end());
  EXPECT_EQ(second_page_y[static_cast<std::size_t>(at_300 - offsets.begin())], 720 - 300 + 300);
  // Drawn only once its top is above 760.
  for (std::size_t i = 0; i < offsets.size(); ++i) {
    if (offsets[i] <= 260.0f) {
      EXPECT_EQ(second_page_y[i], -1) << offsets[i];
    }
  }
  const auto scrolled = std::find(offsets.begin(), offsets.end(), 1220.0f);
  EXPECT_EQ(ending[static_cast<std::size_t>(scrolled - offsets.begin())], 0.0f);
  EXPECT_TRUE(std::is_sorted(ending.begin(), ending.end()));
  EXPECT_EQ(ending.back(), 1.0f);
  EXPECT_FALSE(GetStaffRollState().running);
  RebuildSystemUiSprites();
  EXPECT_TRUE(m_target.Drawn().empty());
}

// The title comes up in a neutral view: a tint and a quake the story left
// running are gone from the frame the title is drawn in (the scaler takes the
// render core's colour values for the whole frame, the title included).
TEST_F(Pictures, TheTitleComesUpWithoutTheStorysTintOrQuake) {
  WritePng("title_bg.png", 1280, 720);
  GetHostScreen().surroundings.hasMainWindow = [] { return true; };
  ASSERT_TRUE(TitleSetBackground("title_bg"));
  ASSERT_TRUE(Call("Effect", "setColorAdjust", {Num("0.25"), Num("1.5"), Num("0.2")}));
  ColorAdjustTo(0.25, 1.5, 0.2, 0.8, 0);
  StartScreenQuake(60000, 12, 0, 1);
  TickAnimations(0.0);
  ASSERT_FLOAT_EQ(GetRenderCore().GetColorAdjust().sepia, 0.8f);
  ASSERT_TRUE(GetScreenCameraExtras().shake.on);

  ASSERT_TRUE(ShowTitle());
  const ColorAdjustSettings shown = GetRenderCore().GetColorAdjust();
  EXPECT_FLOAT_EQ(shown.brightness, 0.0f);
  EXPECT_FLOAT_EQ(shown.contrast, 1.0f);
  EXPECT_FLOAT_EQ(shown.saturation, 1.0f);
  EXPECT_FLOAT_EQ(shown.sepia, 0.0f);
  EXPECT_FALSE(GetScreenCameraExtras().shake.on);
  TitleHide();
  GetHostScreen().surroundings.hasMainWindow = nullptr;
}

// A roll started from a title button (the title still shown) draws above
// the title, not under it.
TEST_F(Pictures, StaffRollFromTheTitleIsDrawnAboveIt) {
  WritePng("title_bg.png", 1280, 720);
  WritePng("roll/strip.png", 1280, 200);
  GetHostScreen().surroundings.hasMainWindow = [] { return true; };
  ASSERT_TRUE(TitleSetBackground("title_bg"));
  ASSERT_TRUE(ShowTitle());
  ASSERT_TRUE(Call("StaffRoll", "addPage", {Arg("roll/strip")}));
  ASSERT_TRUE(Call("StaffRoll", "setSpeed", {Num("2000")}));
  GetHostScreen().surroundings.UseClock([this] { return m_now; });
  int frames_with_strip_over_title = 0;
  GetHostScreen().surroundings.staffRollStep = [&](const StaffRollState& s) {
    m_now += 25.0;
    const std::vector<SystemUiSprite>& drawn = m_target.Drawn();
    int title = -1, strip = -1;
    for (std::size_t i = 0; i < drawn.size(); ++i) {
      if (drawn[i].textureId == GetTitleState().backgroundTexture) title = static_cast<int>(i);
      if (drawn[i].textureId == s.pages[0].texture) strip = static_cast<int>(i);
    }
    if (title >= 0 && strip > title) ++frames_with_strip_over_title;
  };
  Expect("StaffRoll", "run", {}, true, "StaffRoll.run completed");
  EXPECT_GT(frames_with_strip_over_title, 5);
  EXPECT_TRUE(GetTitleState().showing);
  TitleHide();
  GetHostScreen().surroundings.hasMainWindow = nullptr;
  SetStaffRollSpeed(70);
}

// The sample game's ending: its pages (400 and 300 high) scroll out
// completely, the ending image fades in, and the event picture that the
// story unlocked is kept for the gallery.
TEST_F(Pictures, SampleGameEndingStaffRoll) {
  std::error_code ec;
  std::filesystem::copy(TORVEX_SAMPLE_GAME_DIR, m_dir,
                        std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing,
                        ec);
  ASSERT_FALSE(ec) << ec.message();
  StorageResolver::Instance().Reset();
  std::string result;
  ASSERT_TRUE(m_engine->ExecFile("system/Config", result)) << result;
  GetHostScreen().surroundings.UseClock([this] { return m_now += 25.0; });
  float last_offset = -1, last_ending = -1;
  int petals = 0;
  GetHostScreen().surroundings.staffRollStep = [&](const StaffRollState& s) {
    EXPECT_GE(s.scrollOffset, last_offset);
    last_offset = s.scrollOffset;
    last_ending = s.endingAlpha;
    petals = static_cast<int>(s.petalInstances.size());
  };
  UnlockCg("ev_sunset", 0);
  ASSERT_TRUE(m_engine->ExecFile("system/StaffRoll", result)) << result;
  EXPECT_EQ(last_offset, 400.0f + 300.0f + 720.0f);
  EXPECT_EQ(last_ending, 1.0f);
  EXPECT_EQ(petals, 30);
  ResetGallery();
  ASSERT_TRUE(LoadExtras());
  EXPECT_TRUE(IsCgUnlocked("ev_sunset", 0));
}

// An event picture shown by the story is still unlocked after a restart:
// the scenario unlocks it and the shutdown saves the extras.
TEST_F(Pictures, StoryEventCgIsUnlockedAfterARestart) {
  WritePng("cg/ev_sea.png", 64, 36);
  Write("script/scenario/sea.txt", "evcg_show cg/ev_sea 0\ncg_flag ev_sea 1\n");
  EXPECT_TRUE(Call("System", "loadScenario", {Arg("scenario/sea")})) << m_result;
  // The story's end went back to the title, which takes the picture away.
  EXPECT_FALSE(GetHostScreen().eventCg.shown);
  EXPECT_TRUE(IsCgUnlocked("ev_sea", 1));
  ASSERT_TRUE(SaveExtrasIfDirty());  // what the shutdown does
  ResetGallery();
  EXPECT_FALSE(IsCgUnlocked("ev_sea", 1));
  ASSERT_TRUE(LoadExtras());
  EXPECT_TRUE(IsCgUnlocked("ev_sea", 1));
  EXPECT_FALSE(IsCgUnlocked("ev_sea", 0));
}

TEST_F(Pictures, StaffRollCompositionCullsPagesButKeepsTheirHeight) {
  StaffRollState& s = GetStaffRollState();
  s.pages = {{11, 640, 100}, {12, 640, 0}, {13, 640, 50}, {14, 640, 500}};
  s.running = true;
  s.cutPage = -1;
  s.firstScrolledPage = 0;
  s.scrollOffset = 720 + 150;  // page 0 spans -150..-50, page 2 -50..0
  std::vector<SystemUiSprite> list;
  ComposeStaffRoll(&list, 1280, 720);
  ASSERT_EQ(list.size(), 2u);  // page 0 is above -40; the empty page is a gap of 0
  EXPECT_EQ(list[0].textureId, 13);
  EXPECT_EQ(list[0].y, -50);
  EXPECT_EQ(list[1].textureId, 14);
  EXPECT_EQ(list[1].y, 0);
  // In a 640x360 area everything is halved.
  list.clear();
  s.scrollOffset = 10.5f;
  ComposeStaffRoll(&list, 640, 360);
  ASSERT_FALSE(list.empty());
  EXPECT_EQ(list[0].y, 354);
  EXPECT_FLOAT_EQ(list[0].offsetY, 0.75f);
  EXPECT_EQ(list[0].height, 50);
  // A cut: centred with its zoom, hidden while its alpha is near 0.
  list.clear();
  s.cutPage = 0;
  s.cutZoom = 1.0f;
  s.cutAlpha = 0.5f;
  ComposeStaffRoll(&list, 1280, 720);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].x, 320);
  EXPECT_EQ(list[0].y, 310);
  s.cutAlpha = 0.003f;
  list.clear();
  ComposeStaffRoll(&list, 1280, 720);
  EXPECT_TRUE(list.empty());
  // The ending image is centred in the design area of a 1920x1080 frame.
  s.cutPage = -1;
  s.firstScrolledPage = 4;
  s.ending = {21, 400, 100};
  s.endingAlpha = 1.0f;
  list.clear();
  ComposeStaffRoll(&list, 1920, 1080);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].x, 660);
  EXPECT_EQ(list[0].y, 465);
  EXPECT_EQ(list[0].width, 600);
  s.running = false;
  list.clear();
  ComposeStaffRoll(&list, 1280, 720);
  EXPECT_TRUE(list.empty());
  s = StaffRollState{};
}

TEST_F(Pictures, FilterSlotChoice) {
  auto enable = [](int slot, int kind, int index) {
    FilterState& f = GetFilterState().slots[static_cast<std::size_t>(slot - 1)];
    f.enabled = 1;
    f.targetKind = kind;
    f.targetIndex = index;
    f.to[0] = 2.0f;
  };
  enable(1, 3, -1);
  enable(3, 3, 2);
  EXPECT_EQ(FindFilterSlot(3, 2), 3);
  EXPECT_EQ(FindFilterSlot(3, 5), 1);
  EXPECT_EQ(FindFilterSlot(4, 2), 0);
  // Faded to nothing: sprite 2 gets no filter rather than slot 1.
  GetFilterState().slots[2].to = NeutralFilterParams();
  EXPECT_EQ(FindFilterSlot(3, 2), 0);
  // A switched-off slot does not take part.
  GetFilterState().slots[2].enabled = 0;
  EXPECT_EQ(FindFilterSlot(3, 2), 1);
}

TEST_F(Pictures, HitAlpha) {
  GetHostScreen().surroundings.alphaMapLoader = [](const std::string&, AlphaMap* map) {
    map->width = 2;
    map->height = 1;
    map->alpha = {0, 255};  // left half transparent
    return true;
  };
  GetHitAlphaTable().thresholds["start"] = 128;
  struct Case {
    const char* name;
    const char* image;
    int right, x;
    bool hit;
  } cases[] = {
      {"start", "b.png", 100, 10, false},  // transparent pixel
      {"start", "b.png", 100, 60, true},
      {"start", "b.png", 100, 100, false},  // right edge is outside
      {"start", "b.png", 0, 0, false},      // no width
      {"start", "", 100, 10, true},         // no image
      {"other", "b.png", 100, 10, true},    // no threshold for the button
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TestHitAlpha(c.name, c.image, 0, 0, c.right, 50, c.x, 20), c.hit) << c.name << " " << c.x;
  }
  GetHostScreen().surroundings.alphaMapLoader = nullptr;
  GetHitAlphaTable() = HitAlphaTable{};
}

}  // namespace
}  // namespace torvex::testing
